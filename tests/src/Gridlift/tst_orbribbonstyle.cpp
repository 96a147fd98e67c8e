/*
 * Paints single elements of the style into small in-memory pictures and compares chosen pixels
 * with expected colours, so no reference images are needed. The paint methods are mostly called
 * directly, with option structs filled by hand and widgets that serve as context for the style's
 * decisions. Pictures start out in a known colour, usually black or white, so that an element left
 * unpainted shows up as that colour. Functions ending in _data supply rows that the test of the
 * same name fetches before it paints. One style object is shared by all the tests.
 */
#include <OrbRibbonStyle.h>

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonStyleOptions.h>
#include <RibbonTitleButton.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QtTest>

// The host's ribbon style, painted into pictures: what a user sees of each override.
class tst_OrbRibbonStyle : public QObject
{
    Q_OBJECT

private slots:
    void tabCaptionsInUpperCase();
    void closeButtonFills_data();
    void closeButtonFills();
    void disabledToolButtonIsFaint();
    void metrics_data();
    void metrics();
    void ribbonTipsSuppressedOthersNot();
    void ribbonTipParts();
    void buttonPanelFills_data();
    void buttonPanelFills();
    void titleBarFollowsBackstage_data();
    void titleBarFollowsBackstage();
    void ribbonBackgroundFollowsBackstage();
    void tallTipsGetAFrame();
    void backstageMenuItems_data();
    void backstageMenuItems();
    void windowFrameBandsAreBlue();
    void captionColoursByWidget_data();
    void captionColoursByWidget();
    void popupGroupsPaintNoFrame();
    void largeButtonIconTenPixelsDown();

private:
    // Handed to widgets by setStyle in captionColoursByWidget, which does not transfer ownership.
    // As a member it outlives the widgets local to a test.
    OrbRibbonStyle m_style;
};

static QImage tabLabel(const OrbRibbonStyle &style, const QString &text)
{
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(QColor("#0A69B8"));
    QPainter p(&image);
    QStyleOptionHeader opt;
    opt.rect = image.rect();
    opt.text = text;
    opt.state = QStyle::State_Enabled;
    opt.fontMetrics = QFontMetrics(QApplication::font());
    style.paintTabLabel(&opt, &p, nullptr);
    return image;
}

void tst_OrbRibbonStyle::tabCaptionsInUpperCase()
{
    // Equality holds only if the style raises the case before it draws. The second check gives the
    // first its meaning: if no text were drawn at all, the pictures would be the same plain blue
    // and HOME would also equal HELP.
    QCOMPARE(tabLabel(m_style, "Home"), tabLabel(m_style, "HOME"));
    QVERIFY(tabLabel(m_style, "Home") != tabLabel(m_style, "HELP"));
}

void tst_OrbRibbonStyle::closeButtonFills_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("hover") << int(QStyle::State_Enabled | QStyle::State_MouseOver) << QColor("#CB0101");
    QTest::newRow("pressed") << int(QStyle::State_Enabled | QStyle::State_Sunken) << QColor("#FF8D8D");
}

void tst_OrbRibbonStyle::closeButtonFills()
{
    QFETCH(int, state);
    QFETCH(QColor, fill);
    GridRibbon::RibbonTitleButton button(QStyle::SC_TitleBarCloseButton);
    QImage image(46, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QStyleOptionToolButton opt;
    opt.rect = image.rect();
    opt.state = QStyle::State(state);
    m_style.drawPanelButtonTool(&opt, &p, &button);
    p.end();
    // A corner is the fill; the centre carries the close image.
    QCOMPARE(image.pixelColor(1, 1), fill);
}

void tst_OrbRibbonStyle::disabledToolButtonIsFaint()
{
    QToolButton button;
    button.setText("Apply");
    auto paint = [&](bool enabled) {
        QImage image(80, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QStyleOptionToolButton opt;
        opt.rect = image.rect();
        opt.text = "Apply";
        opt.toolButtonStyle = Qt::ToolButtonTextOnly;
        // Both palette groups get the same black, so a paler disabled caption can come only from
        // how the style paints it, not from the palette's own disabled colour.
        opt.palette.setColor(QPalette::ButtonText, Qt::black);
        opt.palette.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::black);
        opt.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        opt.fontMetrics = QFontMetrics(QApplication::font());
        m_style.drawToolButtonLabel(&opt, &p, &button);
        p.end();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        return darkest;
    };
    // Full-strength text need not reach 0, as thin antialiased strokes may not cover a whole
    // pixel; hence the limit of 60. For the disabled case black at 0.4 over white gives 255 * 0.6
    // = 153, and the limit of 140 leaves 13 levels of slack.
    const int enabled = paint(true);
    const int disabled = paint(false);
    QVERIFY2(enabled < 60, qPrintable(QString::number(enabled)));
    // At 40 % opacity black on white is no darker than about 60 % grey.
    QVERIFY2(disabled > 140, qPrintable(QString::number(disabled)));
}

void tst_OrbRibbonStyle::metrics_data()
{
    QTest::addColumn<int>("metric");
    QTest::addColumn<int>("features"); // -1: no option
    QTest::addColumn<int>("expected");
    QTest::newRow("small icon") << int(QStyle::PM_SmallIconSize) << -1 << 20;
    // Values from 0xF0000001 up lie above QStyle::PM_CustomBase, the range Qt leaves to custom
    // styles. They are converted to int for the column and back to PixelMetric in metrics().
    QTest::newRow("reduced group raised") << int(0xF0000001) << -1 << 60;
    QTest::newRow("large button") << int(0xF0000002) << -1 << 72;
    QTest::newRow("option button") << int(0xF0000003) << -1 << 12;
    QTest::newRow("control spacing") << int(0xF0000006) << -1 << 2;
    // The last four rows ask for one metric with different options: a split button or one with a
    // menu gets 52, ten pixels more than a plain one's 42, and a call without an option falls to
    // 16.
    QTest::newRow("large min, split") << int(0xF0000007) << int(QStyleOptionToolButton::MenuButtonPopup) << 52;
    QTest::newRow("large min, menu") << int(0xF0000007) << int(QStyleOptionToolButton::HasMenu) << 52;
    QTest::newRow("large min, plain") << int(0xF0000007) << int(QStyleOptionToolButton::None) << 42;
    QTest::newRow("large min, no option") << int(0xF0000007) << -1 << 16;
}

void tst_OrbRibbonStyle::metrics()
{
    QFETCH(int, metric);
    QFETCH(int, features);
    QFETCH(int, expected);
    QStyleOptionToolButton opt;
    opt.features = QStyleOptionToolButton::ToolButtonFeatures(qMax(0, features));
    QCOMPARE(m_style.pixelMetric(QStyle::PixelMetric(metric), features < 0 ? nullptr : &opt), expected);
}

void tst_OrbRibbonStyle::ribbonTipsSuppressedOthersNot()
{
    // Parents on the stack are declared before their children. The child is then destroyed first
    // and leaves its parent, whereas the reverse order would make the parent delete a stack
    // object.
    GridRibbon::RibbonBar bar;
    QToolButton inRibbon(&bar);
    QVERIFY(m_style.toolTipHook(QPoint(), &inRibbon));
    QWidget plain;
    QToolButton outside(&plain);
    // The qualified name bypasses virtual dispatch and runs the base class's hook. Outside a
    // ribbon the override must answer exactly as the base does, whatever that answer is.
    QCOMPARE(m_style.toolTipHook(QPoint(), &outside),
             static_cast<const GridRibbon::RibbonStyle &>(m_style).GridRibbon::RibbonStyle::toolTipHook(QPoint(), &outside));
}

void tst_OrbRibbonStyle::ribbonTipParts()
{
    GridRibbon::RibbonBar bar;
    GridRibbon::RibbonButton button(&bar);
    QAction action("Convert", &button);
    action.setShortcut(QKeySequence("Ctrl+R"));
    button.setDefaultAction(&action);
    // Bars divide the tip into title, text and icon file. It is set after the default action
    // because QToolButton::setDefaultAction replaces the tool tip with the action's own; the
    // action still supplies the shortcut that ribbonTip puts in brackets after the title.
    button.setToolTip("Convert|Turns the area into a workbook|convert.png");
    const OrbRibbonStyle::RibbonTip tip = m_style.ribbonTip(QPoint(40, 50), &button);
    QCOMPARE(tip.title, QString("Convert (Ctrl+R)"));
    QCOMPARE(tip.text, QString("Turns the area into a workbook"));
    // Only the end of the path is compared; the folder in front of it is left open. Of the
    // position just x is fixed: the 40 passed in must come back unchanged.
    QVERIFY2(tip.iconFile.endsWith("images/style/ToolTip/convert.png"), qPrintable(tip.iconFile));
    QCOMPARE(tip.position.x(), 40);
    // In the backstage no tip either.
    GridRibbon::RibbonBackstageView backstage;
    QToolButton inBackstage(&backstage);
    QVERIFY(m_style.toolTipHook(QPoint(), &inBackstage));
}

// Paints a tool-button panel for `w` into a black picture.
static QImage panel(const OrbRibbonStyle &style, const QWidget *w, QStyle::State state,
                    QStyleOptionToolButton::ToolButtonFeatures features = QStyleOptionToolButton::None,
                    QStyle::SubControls active = QStyle::SC_None)
{
    QImage image(60, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QStyleOptionToolButton opt;
    opt.rect = image.rect();
    opt.state = state;
    opt.features = features;
    opt.activeSubControls = active;
    style.drawPanelButtonTool(&opt, &p, w);
    return image;
}

void tst_OrbRibbonStyle::buttonPanelFills_data()
{
    QTest::addColumn<bool>("ribbonButton");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("features");
    QTest::addColumn<int>("active");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    const int on = int(QStyle::State_Enabled);
    const int hover = on | int(QStyle::State_MouseOver);
    const int pressed = on | int(QStyle::State_Sunken);
    const int split = int(QStyleOptionToolButton::MenuButtonPopup);
    const int menu = int(QStyle::SC_ToolButtonMenu);
    QTest::newRow("ribbon hover") << true << "" << hover << 0 << 0 << QColor("#C5C5C5") << QColor("#C5C5C5");
    QTest::newRow("ribbon pressed") << true << "" << pressed << 0 << 0 << QColor("#AEAEAE") << QColor("#AEAEAE");
    QTest::newRow("ribbon toggled") << true << "" << (on | int(QStyle::State_On)) << 0 << 0 << QColor("#AEAEAE")
                                    << QColor("#AEAEAE");
    QTest::newRow("ribbon disabled hover") << true << "" << int(QStyle::State_MouseOver) << 0 << 0 << QColor(Qt::black)
                                           << QColor(Qt::black);
    // The active subcontrol decides which part looks pressed: the menu at the right takes #AEAEAE
    // here while the command part gets the light #F9FDFF, and the next row swaps the two.
    QTest::newRow("split, menu pressed") << true << "" << pressed << split << menu << QColor("#F9FDFF")
                                         << QColor("#AEAEAE");
    QTest::newRow("split, command pressed") << true << "" << pressed << split << int(QStyle::SC_ToolButton)
                                            << QColor("#AEAEAE") << QColor("#F9FDFF");
    QTest::newRow("plain hover") << false << "" << hover << 0 << 0 << QColor("#A4D3FF") << QColor("#A4D3FF");
    QTest::newRow("plain pressed") << false << "" << pressed << 0 << 0 << QColor("#114C74") << QColor("#114C74");
    QTest::newRow("plain with arrow") << false << "btnOpenWithArrow" << hover << 0 << 0 << QColor("#A4D3FF")
                                      << QColor("#0A69B8");
}

void tst_OrbRibbonStyle::buttonPanelFills()
{
    QFETCH(bool, ribbonButton);
    QFETCH(QString, name);
    QFETCH(int, state);
    QFETCH(int, features);
    QFETCH(int, active);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QWidget page;
    GridRibbon::RibbonButton ribbon(&page);
    QToolButton plain(&page);
    plain.setObjectName(name);
    QWidget *w = ribbonButton ? static_cast<QWidget *>(&ribbon) : &plain;
    // The widget is given the size of the picture panel() paints, 60 by 24, so the style finds the
    // same geometry in widget and option. The samples at x = 2 and x = 57 then lie near the two
    // ends, at half height.
    w->resize(60, 24);
    const QImage image = panel(m_style, w, QStyle::State(state), QStyleOptionToolButton::ToolButtonFeatures(features),
                               QStyle::SubControls(active));
    QCOMPARE(image.pixelColor(2, 12), left);
    QCOMPARE(image.pixelColor(57, 12), right);
}

void tst_OrbRibbonStyle::titleBarFollowsBackstage_data()
{
    QTest::addColumn<bool>("backstage");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");
    QTest::newRow("ribbon") << false << QColor("#0A69B8") << QColor("#FFFFFF");
    QTest::newRow("backstage") << true << QColor(247, 247, 247) << QColor("#333333");
}

void tst_OrbRibbonStyle::titleBarFollowsBackstage()
{
    QFETCH(bool, backstage);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);
    QImage image(400, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    GridRibbon::RibbonTitleBarOption opt;
    opt.rect = image.rect();
    opt.captionRect = QRect(150, 0, 100, 30);
    opt.text = "Navim Gridlift";
    opt.backstageVisible = backstage;
    opt.fontMetrics = QFontMetrics(QApplication::font());
    m_style.drawTitleBar(&opt, &p, nullptr);
    p.end();
    QCOMPARE(image.pixelColor(5, 25), fill);
    // The caption's strongest pixel is the text colour itself.
    int best = -1;
    QColor strongest;
    for (int x = 140; x < 260; ++x)
        for (int y = 0; y < 30; ++y) {
            const QColor c = image.pixelColor(x, y);
            // Distance is the sum of the channel differences, which is largest where a glyph
            // covers the pixel fully. White on #0A69B8 gives 245 + 150 + 71 = 466, and a
            // half-covered edge pixel about half of that.
            const int distance = qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue());
            if (distance > best) {
                best = distance;
                strongest = c;
            }
        }
    QCOMPARE(strongest, text);
}

void tst_OrbRibbonStyle::ribbonBackgroundFollowsBackstage()
{
    QWidget window;
    window.resize(600, 400);
    GridRibbon::RibbonBar bar(&window);
    bar.resize(600, 150);
    window.show();
    // Paints afresh at each call, so the colour follows the state the bar has at that moment. The
    // plain QStyleOption has no field for the backstage, which leaves the bar as the source.
    auto background = [&] {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        QStyleOption opt;
        opt.rect = image.rect();
        m_style.paintRibbonBackground(&opt, &p, &bar);
        p.end();
        return image.pixelColor(10, 10);
    };
    QCOMPARE(background(), QColor("#0A69B8"));
    GridRibbon::RibbonBackstageView backstage(&window);
    // Opening must turn the ground grey and closing must bring the blue back, which a value
    // remembered from the first painting would fail.
    backstage.open(&bar);
    QVERIFY(bar.isBackstageVisible());
    QCOMPARE(background(), QColor(247, 247, 247));
    backstage.closeBackstage();
    QCOMPARE(background(), QColor("#0A69B8"));
}

void tst_OrbRibbonStyle::tallTipsGetAFrame()
{
    auto tip = [&](int height) {
        QImage image(100, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        QStyleOption opt;
        opt.rect = image.rect();
        m_style.drawPrimitive(QStyle::PE_PanelTipLabel, &opt, &p, nullptr);
        return image;
    };
    const QImage tall = tip(60);
    // Outer ring: #BEBEBE at alpha 70 over white.
    QCOMPARE(tall.pixelColor(0, 30), QColor(237, 237, 237));
    // Sampled at half height, going inwards from the left edge: translucent ring at 0, solid line
    // at 3, lighter line at 4, then white in the middle. The ring value follows from 255 - (255 -
    // 190) * 70 / 255, about 237.
    QCOMPARE(tall.pixelColor(3, 30), QColor("#BEBEBE"));
    QCOMPARE(tall.pixelColor(4, 30), QColor("#E3E3E3"));
    QCOMPARE(tall.pixelColor(50, 30), QColor(Qt::white));
    QVERIFY(tip(40).pixelColor(3, 20) != QColor("#BEBEBE"));
}

void tst_OrbRibbonStyle::backstageMenuItems_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("fill");
    const int on = int(QStyle::State_Enabled);
    QTest::newRow("plain") << on << QColor(Qt::black);
    QTest::newRow("selected") << (on | int(QStyle::State_Selected)) << QColor(121, 194, 243);
    QTest::newRow("focused") << (on | int(QStyle::State_HasFocus)) << QColor(66, 151, 209);
    QTest::newRow("disabled selected") << int(QStyle::State_Selected) << QColor(Qt::black);
}

void tst_OrbRibbonStyle::backstageMenuItems()
{
    QFETCH(int, state);
    QFETCH(QColor, fill);
    GridRibbon::RibbonBackstageView backstage;
    QImage image(160, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QStyleOptionMenuItem opt;
    opt.rect = image.rect();
    opt.text = "Save As";
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.state = QStyle::State(state);
    opt.fontMetrics = QFontMetrics(QApplication::font());
    m_style.drawMenuItem(&opt, &p, &backstage);
    p.end();
    QCOMPARE(image.pixelColor(2, 2), fill);
    // The text is white, or light grey when disabled, and starts 15 pixels in.
    int first = -1, brightest = 0;
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 40; ++y)
            if (image.pixelColor(x, y) != fill) {
                // Columns are the outer loop, so the first pixel that differs from the fill lies
                // in the leftmost column of the text.
                if (first < 0)
                    first = x;
                brightest = qMax(brightest, qGray(image.pixel(x, y)));
            }
    QVERIFY2(first >= 15 && first <= 17, qPrintable(QString::number(first)));
    // Thin strokes reach their colour only where they cover whole pixels.
    const int text = (state & QStyle::State_Enabled) ? 255 : 210;
    // Enabled text must peak between 206 and 255, disabled text between 161 and 210.
    QVERIFY2(brightest <= text && brightest > text - 50, qPrintable(QString::number(brightest)));
}

void tst_OrbRibbonStyle::windowFrameBandsAreBlue()
{
    GridRibbon::RibbonMainWindow window;
    window.resize(200, 100);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // The return value says whether the style painted the frame: yes for a ribbon main window, no
    // for a plain QWidget, even with the same margins.
    QVERIFY(m_style.paintWindowFrame(&p, &window, QMargins(4, 4, 4, 4)));
    QWidget other;
    QVERIFY(!m_style.paintWindowFrame(&p, &other, QMargins(4, 4, 4, 4)));
    p.end();
    // With margins of 4 the bands cover 0 to 3 and, at the far sides, 196 to 199 across and 96 to
    // 99 down. One point is taken in each band, and the centre must still be black.
    for (const QPoint &at : {QPoint(100, 1), QPoint(1, 50), QPoint(198, 50), QPoint(100, 98)})
        QCOMPARE(image.pixelColor(at), QColor("#0A69B8"));
    QCOMPARE(image.pixelColor(100, 50), QColor(Qt::black));
}

// The darkest pixel of a widget painted on white.
static QColor darkest(QWidget &w, const QRect &area)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps Qt from filling in the window background, so
    // the white ground stays beneath whatever the widget paints itself.
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor best(Qt::white);
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < qGray(best.rgb()))
                best = image.pixelColor(x, y);
    return best;
}

void tst_OrbRibbonStyle::captionColoursByWidget_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("group caption") << true << QColor("#555555");
    QTest::newRow("button caption") << false << QColor("#383838");
}

void tst_OrbRibbonStyle::captionColoursByWidget()
{
    QFETCH(bool, group);
    QFETCH(QColor, colour);
    QWidget page;
    page.setStyle(&m_style);
    page.resize(200, 100);
    GridRibbon::RibbonGroup box("Convert", &page);
    GridRibbon::RibbonButton button(&page);
    QWidget *w = group ? static_cast<QWidget *>(&box) : &button;
    // QWidget::setStyle does not reach child widgets, so the widget under test needs the style
    // itself, not just its page.
    w->setStyle(&m_style);
    if (!group) {
        button.setText("Options");
        button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    w->setGeometry(0, 0, 120, group ? 100 : 24);
    // The group's caption is its bottom row; its frame stays out of the measured area.
    const QRect area = group ? QRect(10, 75, 100, 24) : QRect(0, 0, 120, 24);
    const QColor seen = darkest(*w, area);
    // Two levels of tolerance per channel absorb antialiasing. The ranges, 83 to 87 for #555555
    // and 54 to 58 for #383838, stay apart, so swapped colours still fail.
    QVERIFY2(qAbs(seen.red() - colour.red()) <= 2 && qAbs(seen.green() - colour.green()) <= 2
                 && qAbs(seen.blue() - colour.blue()) <= 2,
             qPrintable(seen.name()));
}

void tst_OrbRibbonStyle::popupGroupsPaintNoFrame()
{
    QWidget page;
    GridRibbon::RibbonGroup docked("View", &page);
    // Having no parent makes this group a top-level widget, while the other sits on a page.
    // frame() gives both the same option, so only the widget can cause a difference.
    GridRibbon::RibbonGroup popup("View");
    auto frame = [&](const QWidget &w) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        QStyleOption opt;
        opt.rect = image.rect();
        m_style.drawGroup(&opt, &p, &w);
        p.end();
        return image;
    };
    QImage blank(80, 60, QImage::Format_RGB32);
    blank.fill(Qt::black);
    QCOMPARE(frame(popup), blank);
    QVERIFY(frame(docked) != blank);
}

void tst_OrbRibbonStyle::largeButtonIconTenPixelsDown()
{
    GridRibbon::RibbonGroup group("Convert");
    GridRibbon::RibbonButton button(&group);
    button.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QImage image(60, 72, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionToolButton opt;
    opt.rect = image.rect();
    opt.state = QStyle::State_Enabled;
    opt.icon = QIcon(red);
    opt.iconSize = QSize(32, 32);
    opt.text = "Convert to Excel";
    opt.fontMetrics = QFontMetrics(QApplication::font());
    m_style.drawToolButtonLabel(&opt, &p, &button);
    p.end();
    // Column 30 runs through an icon of 32 pixels centred in 60, which covers 14 to 45. The loop
    // stops at the first red row, and top stays -1 if the icon is missing.
    int top = -1;
    for (int y = 0; y < 72 && top < 0; ++y)
        if (image.pixelColor(30, y) == QColor(Qt::red))
            top = y;
    QCOMPARE(top, 10);
}

QTEST_MAIN(tst_OrbRibbonStyle)
#include "tst_orbribbonstyle.moc"
