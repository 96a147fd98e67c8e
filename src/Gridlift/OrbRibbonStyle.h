#pragma once

#include <RibbonStyle.h>

#include <QPixmap>
#include <QPoint>
#include <QString>

// The host's flat blue look on the kit's theme 8: blue title bar, ribbon and window frame,
// white groups, upper-case tab captions, image-based window and tab-row buttons, the pin
// images of pop-up groups, fills of small and ribbon buttons, a light backstage and no
// ribbon tool tips (their rich form is prepared but not shown). Everything else is the
// kit's painting. Images come from the style image folder; a missing image leaves its
// element without it.
class OrbRibbonStyle : public GridRibbon::RibbonStyle
{
    Q_OBJECT
public:
    // The rich tip of a ribbon command: "title|text|icon" from its tool tip.
    struct RibbonTip
    {
        QString title;
        QString text;
        QString iconFile; // style image folder + "ToolTip/" + the third part; empty without one
        QPoint position;  // global; on the bottom edge of the ribbon page
    };

    OrbRibbonStyle();
    ~OrbRibbonStyle() override;

    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *opt = nullptr,
                    const QWidget *w = nullptr) const override;
    bool paintWindowFrame(QPainter *painter, const QWidget *window, const QMargins &frameWidths) const override;
    void drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    bool toolTipHook(const QPoint &globalPos, QWidget *widget) const override;
    void paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawGroup(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintLargeButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintQuickAccessButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;

    // What toolTipHook works out for a widget inside a ribbon bar.
    RibbonTip ribbonTip(const QPoint &globalPos, const QWidget *widget) const;

private:
    // Default, under the mouse, pressed.
    struct StateImages
    {
        QPixmap normal, hover, pressed;
        const QPixmap &forState(QStyle::State state) const;
    };
    static StateImages load(const QString &folder, const QString &normal, const QString &hover, const QString &pressed);

    void drawTitleButton(const QStyleOption *opt, QPainter *p, int subControl) const;
    void drawTabRowButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    void drawRibbonButtonPanel(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    void drawTipPanel(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    void drawBackstageFrame(const QStyleOption *opt, QPainter *p) const;
    void drawBackstageButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const;

    QString m_imageDir;
    StateImages m_close, m_minimise, m_maximise, m_restore, m_help, m_newFeature, m_pin, m_unpin;
    QPixmap m_quickAccessSetting, m_quickAccessArrow, m_buttonArrow;
};
