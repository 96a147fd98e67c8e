#pragma once

#include <RibbonStyle.h>

#include <QPixmap>

// The host's flat blue look on the kit's theme 8: image-based window buttons, upper-case
// tab captions, white groups, the pin images of pop-up groups, fills of small buttons
// and no ribbon tool tips (their rich form is prepared but not shown). Everything else
// is the kit's painting. Images come from the style image folder; a missing image
// leaves its element without it.
class OrbRibbonStyle : public GridRibbon::RibbonStyle
{
    Q_OBJECT
public:
    OrbRibbonStyle();
    ~OrbRibbonStyle() override;

    int pixelMetric(PixelMetric metric, const QStyleOption *opt = nullptr,
                    const QWidget *w = nullptr) const override;
    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    void drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    bool toolTipHook(const QPoint &globalPos, QWidget *widget) const override;
    void paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintQuickAccessButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;

private:
    // Default, under the mouse, pressed.
    struct StateImages
    {
        QPixmap normal, hover, pressed;
        const QPixmap &forState(QStyle::State state) const;
    };
    static StateImages load(const QString &folder, const QString &normal, const QString &hover, const QString &pressed);

    StateImages m_close, m_minimise, m_maximise, m_restore, m_pin, m_unpin;
    QPixmap m_quickAccessSetting, m_quickAccessArrow, m_buttonArrow;
};
