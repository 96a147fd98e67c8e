#include <OrbRibbonStyle.h>

#include <RibbonBar.h>
#include <RibbonTitleButton.h>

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
    void metrics();
    void ribbonTipsSuppressedOthersNot();

private:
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
    const int enabled = paint(true);
    const int disabled = paint(false);
    QVERIFY2(enabled < 60, qPrintable(QString::number(enabled)));
    // At 40 % opacity black on white is no darker than about 60 % grey.
    QVERIFY2(disabled > 140, qPrintable(QString::number(disabled)));
}

void tst_OrbRibbonStyle::metrics()
{
    QCOMPARE(m_style.pixelMetric(QStyle::PM_SmallIconSize), 20);
    QCOMPARE(m_style.pixelMetric(QStyle::PixelMetric(0xF0000002)), 72);
    QCOMPARE(m_style.pixelMetric(QStyle::PixelMetric(0xF0000003)), 12);
    QCOMPARE(m_style.pixelMetric(QStyle::PixelMetric(0xF0000006)), 2);
}

void tst_OrbRibbonStyle::ribbonTipsSuppressedOthersNot()
{
    GridRibbon::RibbonBar bar;
    QToolButton inRibbon(&bar);
    QVERIFY(m_style.toolTipHook(QPoint(), &inRibbon));
    QWidget plain;
    QToolButton outside(&plain);
    QCOMPARE(m_style.toolTipHook(QPoint(), &outside),
             static_cast<const GridRibbon::RibbonStyle &>(m_style).GridRibbon::RibbonStyle::toolTipHook(QPoint(), &outside));
}

QTEST_MAIN(tst_OrbRibbonStyle)
#include "tst_orbribbonstyle.moc"
