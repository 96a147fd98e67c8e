// The kit's styles: themes, caption splitting, the image cache, kit metrics, and that the
// kit's painting reaches each overridable operation for the elements it stands for.

#include <RibbonBackstageView.h>
#include <RibbonBar.h>
#include <RibbonButton.h>
#include <RibbonGroup.h>
#include <RibbonMainWindow.h>
#include <RibbonPage.h>
#include <RibbonQuickAccessBar.h>
#include <RibbonStyle.h>
#include <RibbonStyleOptions.h>
#include <RibbonSystemButton.h>
#include <RibbonTitleButton.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace GridRibbon;

namespace {

// Notes every overridable operation the kit calls, with the widget class it was called for.
class RecordingStyle : public RibbonStyle
{
public:
    // Keys have the form operation@class, so painting the same kind of widget many times leaves
    // one entry. It is mutable because the style's paint operations are const.
    mutable QSet<QString> calls;
    // Holds the whole subControls value of each title button paint as one int, so a button painted
    // with two flags at once would show up as a value of its own.
    mutable QSet<int> titleSubControls;

    // Builds the key from the run-time class name, namespace included, for example
    // "drawGroup@GridRibbon::RibbonGroup". A call without a widget is filed under "-".
    void note(const char *what, const QWidget *w) const
    {
        calls.insert(QString::fromLatin1(what) + '@' + (w ? w->metaObject()->className() : "-"));
    }
    // This operation gets no widget, so the painter's device stands in for it. Text drawn on
    // something other than a widget, such as a pixmap, is passed on but not noted.
    void drawItemText(QPainter *p, const QRect &r, int flags, const QPalette &pal, bool enabled, const QString &text,
                      QPalette::ColorRole role) const override
    {
        if (auto *w = dynamic_cast<QWidget *>(p->device()))
            note("drawItemText", w);
        RibbonStyle::drawItemText(p, r, flags, pal, enabled, text, role);
    }
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override
    {
        // The kit's own elements are compared as quint32 values, while the arrow is one of Qt's
        // enumerators and is compared directly. Other elements go to the base style without an
        // entry.
        if (quint32(pe) == PE_RibbonBackstageFrame)
            note("backstageFrame", w);
        else if (quint32(pe) == PE_RibbonBackstageButton)
            note("backstageButton", w);
        else if (pe == PE_IndicatorArrowDown)
            note("arrowDown", w);
        RibbonStyle::drawPrimitive(pe, opt, p, w);
    }
    // The base result is handed back unchanged, so recording does not alter what the caller does
    // next.
    bool paintWindowFrame(QPainter *p, const QWidget *w, const QMargins &m) const override
    {
        note("paintWindowFrame", w);
        return RibbonStyle::paintWindowFrame(p, w, m);
    }
    void drawMenuItem(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("drawMenuItem", w);
        RibbonStyle::drawMenuItem(o, p, w);
    }
    void drawToolButtonLabel(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("drawToolButtonLabel", w);
        RibbonStyle::drawToolButtonLabel(o, p, w);
    }
    void drawPanelButtonTool(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("drawPanelButtonTool", w);
        // Both conditions must hold: the widget is a title button and the option really is a tool
        // button option. Other panel buttons are noted above but add no sub-control.
        if (qobject_cast<const RibbonTitleButton *>(w))
            if (auto *tb = qstyleoption_cast<const QStyleOptionToolButton *>(o))
                titleSubControls.insert(int(tb->subControls));
        RibbonStyle::drawPanelButtonTool(o, p, w);
    }
    void drawTitleBar(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        // Noted only when the option has the kit's title bar type. A call with another option type
        // still paints but leaves no entry, so the test's expected key also proves the option
        // type.
        if (qstyleoption_cast<const RibbonTitleBarOption *>(o))
            note("drawTitleBar", w);
        RibbonStyle::drawTitleBar(o, p, w);
    }
    void paintRibbonBackground(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("paintRibbonBackground", w);
        RibbonStyle::paintRibbonBackground(o, p, w);
    }
    void paintGroupBackground(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("paintGroupBackground", w);
        RibbonStyle::paintGroupBackground(o, p, w);
    }
    void drawGroup(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("drawGroup", w);
        RibbonStyle::drawGroup(o, p, w);
    }
    void paintLargeButtonLabel(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("paintLargeButtonLabel", w);
        RibbonStyle::paintLargeButtonLabel(o, p, w);
    }
    void drawOptionButton(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("drawOptionButton", w);
        RibbonStyle::drawOptionButton(o, p, w);
    }
    void paintQuickAccessButton(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        note("paintQuickAccessButton", w);
        RibbonStyle::paintQuickAccessButton(o, p, w);
    }
    void paintTabLabel(const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        // As with the title bar, the entry proves that a header option was passed and not just
        // that the operation was reached.
        if (qstyleoption_cast<const QStyleOptionHeader *>(o))
            note("paintTabLabel", w);
        RibbonStyle::paintTabLabel(o, p, w);
    }
    int pixelMetric(PixelMetric m, const QStyleOption *o, const QWidget *w) const override
    {
        // A fixed height makes button sizes predictable: kitMetrics expects 72 for a large button
        // and 72 / 3 = 24 for a small one.
        if (quint32(m) == PM_RibbonLargeButtonHeight)
            return 72;
        return RibbonStyle::pixelMetric(m, o, w);
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here, and splitString_data is not a test
// but supplies the rows for splitString. A new test must be a private slot to be run.
class TestRibbonStyle : public QObject
{
    Q_OBJECT
private slots:
    void themes();
    void splitString_data();
    void splitString();
    void imageCache();
    void kitMetrics();
    void kitPaintsThroughTheVirtuals();
    void metaObjectNames();
};

void TestRibbonStyle::themes()
{
    OfficeStyle style;
    // The loop ends on theme 8, so the title colour read after it belongs to that theme and is
    // then compared with the one of theme 5.
    for (int theme : {5, 6, 8}) {
        style.setTheme(theme);
        QCOMPARE(style.getTheme(), theme);
    }
    const QColor flatTitle = style.themeColors().titleBar;
    style.setTheme(5);
    QVERIFY(style.themeColors().titleBar != flatTitle);
    // The expected warning must be registered before the call that causes it. The test also fails
    // if the message does not arrive, so its wording is part of the check.
    QTest::ignoreMessage(QtWarningMsg, "OfficeStyle: unknown theme 42 ignored");
    style.setTheme(42);
    // The rejected number leaves the theme set last, 5, in force.
    QCOMPARE(style.getTheme(), 5);
}

void TestRibbonStyle::splitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("one word") << "Paste" << "Paste" << "";
    QTest::newRow("two words") << "Format Painter" << "Format" << "Painter";
    // Of the three possible breaks this one gives the most even lines: 8 and 9 characters, against
    // 6 and 11 or 12 and 5.
    QTest::newRow("balanced") << "Insert a new table" << "Insert a" << "new table";
    QTest::newRow("explicit break") << "Page\nNumber" << "Page" << "Number";
    QTest::newRow("empty") << "" << "" << "";
    // The blank at the end is dropped and does not count as a break followed by a word.
    QTest::newRow("trailing blank") << "Zoom " << "Zoom" << "";
}

void TestRibbonStyle::splitString()
{
    QFETCH(QString, text);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The result has two entries even for an empty caption or a single word, so lines.at(1) can be
    // read without a check. The second is then an empty string.
    const QStringList lines = CommonStyle::splitString(text, QFontMetrics(QFont("DejaVu Sans", 9)));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), first);
    QCOMPARE(lines.at(1), second);
}

void TestRibbonStyle::imageCache()
{
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath("BackstageTopBorder.png")));
    RibbonStyle style;
    // The search path must be set before the first lookup, since the image exists only in this
    // temporary folder.
    style.setImageSearchPaths({dir.path()});
    const QPixmap first = style.cached("BackstageTopBorder.png");
    QCOMPARE(first.size(), QSize(4, 3));
    // With the file gone, a second lookup cannot read it again. An equal cacheKey then shows that
    // the same pixmap came back, not merely an equal picture.
    QFile::remove(dir.filePath("BackstageTopBorder.png"));
    QCOMPARE(style.cached("BackstageTopBorder.png").cacheKey(), first.cacheKey()); // loaded once
    QVERIFY(style.cached("BackstageMenuBackground.png").isNull()); // missing: empty, no crash
}

void TestRibbonStyle::kitMetrics()
{
    RibbonStyle style;
    const int large = style.pixelMetric(kitMetric(PM_RibbonLargeButtonHeight));
    QVERIFY(large >= 60);
    QVERIFY(style.pixelMetric(kitMetric(PM_RibbonReducedGroupWidth)) > 0);
    QVERIFY(style.pixelMetric(kitMetric(PM_RibbonOptionButtonSize)) > 0);
    QStyleOptionToolButton plain, withMenu;
    // The two options differ only in this flag, so the extra minimum width asked for below can
    // come only from the menu part of the button.
    withMenu.features = QStyleOptionToolButton::MenuButtonPopup;
    QVERIFY(style.pixelMetric(kitMetric(PM_RibbonLargeButtonMinWidth), &withMenu)
            > style.pixelMetric(kitMetric(PM_RibbonLargeButtonMinWidth), &plain));

    // A style that raises metric 2 makes large buttons taller and small ones a third of it.
    auto *recording = new RecordingStyle;
    RibbonGroup group("G");
    group.setStyle(recording);
    auto *big = new QAction("Big", &group);
    auto *small = new QAction("Small", &group);
    group.addAction(big, Qt::ToolButtonTextUnderIcon);
    group.addAction(small, Qt::ToolButtonTextBesideIcon);
    // QWidget::setStyle does not reach child widgets, so each one is given the style by hand. This
    // has to follow the addAction calls, which create the buttons.
    for (QWidget *w : group.findChildren<QWidget *>())
        w->setStyle(recording);
    // The large button takes the metric as it is, 72. The small one on the next line takes a third
    // of it, 24.
    QCOMPARE(qobject_cast<RibbonButton *>(group.widgetForAction(big))->sizeHint().height(), 72);
    QCOMPARE(qobject_cast<RibbonButton *>(group.widgetForAction(small))->sizeHint().height(), 24);
    // QWidget::setStyle does not take ownership, so the test deletes the style itself.
    delete recording;
}

void TestRibbonStyle::kitPaintsThroughTheVirtuals()
{
    auto *style = new RecordingStyle;
    // The application takes ownership of the style. It is installed before the window is built so
    // that the widgets are created under it.
    QApplication::setStyle(style);
    RibbonMainWindow window;
    window.setCentralWidget(new QTextEdit);
    window.setWindowTitle("Styled");
    RibbonBar *bar = window.ribbonBar();
    bar->setTitleBarVisible(true);
    bar->setFrameThemeEnabled(true);
    bar->addSystemButton(QIcon(), "File");
    RibbonPage *page = bar->addPage("Home");
    RibbonGroup *group = page->addGroup("Clipboard");
    auto *menu = new QMenu(&window);
    menu->addAction("Special");
    // The popup menu gives this button a separate menu part, which the arrow entry for
    // RibbonButton below depends on.
    group->addAction(new QAction("Paste", group), Qt::ToolButtonTextUnderIcon, menu, QToolButton::MenuButtonPopup);
    group->addAction(new QAction("Copy", group), Qt::ToolButtonTextBesideIcon);
    group->setOptionButtonVisible(true);
    bar->getQuickAccessBar()->addAction(new QAction("Save", bar));
    bar->addAction(new QAction("Help", bar), Qt::ToolButtonIconOnly);
    window.resize(900, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // grab() renders the window and its children before it returns, so the calls are recorded at
    // this point without waiting for a paint event.
    window.grab();

    auto *backstage = new RibbonBackstageView(&window);
    backstage->addAction(new QAction("Open", backstage));
    bar->getSystemButton()->setBackstage(backstage);
    // The backstage has to be open to be painted, hence a second grab after this. Entries from
    // both grabs add up in the same set.
    backstage->open(bar);
    window.grab();

    // The QToolButton entries stand for plain Qt buttons in the quick access bar and the
    // backstage. The other entries name the kit's own classes.
    const QStringList expected{
        "paintRibbonBackground@GridRibbon::RibbonBar",
        "drawTitleBar@GridRibbon::RibbonBar",
        "paintWindowFrame@GridRibbon::RibbonMainWindow",
        "paintTabLabel@GridRibbon::RibbonTab",
        "drawItemText@GridRibbon::RibbonTab",
        "drawItemText@GridRibbon::RibbonSystemButton",
        "drawItemText@GridRibbon::RibbonGroup",
        "drawItemText@GridRibbon::RibbonButton",
        "paintGroupBackground@GridRibbon::RibbonGroup",
        "paintGroupBackground@GridRibbon::RibbonPage",
        "drawGroup@GridRibbon::RibbonGroup",
        "paintLargeButtonLabel@GridRibbon::RibbonButton",
        "drawToolButtonLabel@GridRibbon::RibbonButton",
        "drawPanelButtonTool@GridRibbon::RibbonButton",
        "drawPanelButtonTool@GridRibbon::RibbonTitleButton",
        "arrowDown@GridRibbon::RibbonButton",
        "drawOptionButton@GridRibbon::RibbonGroupOptionButton",
        "paintQuickAccessButton@QToolButton",
        "arrowDown@QToolButton",
        "backstageFrame@GridRibbon::RibbonBackstageView",
        "backstageButton@QToolButton",
        "drawMenuItem@GridRibbon::RibbonBackstageView",
    };
    // Only missing entries fail, and extra calls are allowed. The message lists what was recorded,
    // which helps when a class was renamed or a call moved to another widget.
    for (const QString &call : expected)
        QVERIFY2(style->calls.contains(call), qPrintable(call + " not called; got " + style->calls.values().join(' ')));
    // This comparison is exact, unlike the one above: each of the three buttons must be painted
    // with its single flag, and any other value fails.
    QCOMPARE(style->titleSubControls, (QSet<int>{QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarMaxButton,
                                                 QStyle::SC_TitleBarCloseButton}));
    // Replacing the application style deletes the recording one, so style must not be used after
    // this line. Later tests run under a plain RibbonStyle.
    QApplication::setStyle(new RibbonStyle);
}

// Renaming a class or moving it to another namespace changes these strings without a compile
// error, which is why they are pinned here. The keys built by RecordingStyle::note depend on them
// too.
void TestRibbonStyle::metaObjectNames()
{
    // The style tells the kit's widgets apart by these names.
    QCOMPARE(QString(RibbonGroup::staticMetaObject.className()), QString("GridRibbon::RibbonGroup"));
    QCOMPARE(QString(RibbonButton::staticMetaObject.className()), QString("GridRibbon::RibbonButton"));
    QCOMPARE(QString(RibbonSystemButton::staticMetaObject.className()), QString("GridRibbon::RibbonSystemButton"));
    QCOMPARE(QString(RibbonQuickAccessBar::staticMetaObject.className()), QString("GridRibbon::RibbonQuickAccessBar"));
    QCOMPARE(QString(RibbonTitleButton::staticMetaObject.className()), QString("GridRibbon::RibbonTitleButton"));
    QVERIFY(qobject_cast<RibbonStyle *>(static_cast<QObject *>(new RibbonStyle)));
}

// QTEST_MAIN creates the QApplication that the widgets and pixmaps need. The moc file is included
// after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestRibbonStyle)
#include "tst_ribbonstyle.moc"
