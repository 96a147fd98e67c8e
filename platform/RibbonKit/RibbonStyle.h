#pragma once

#include "OfficeStyle.h"

namespace GridRibbon {

// The ribbon's style: kit metrics and the painting of the ribbon's own elements. The kit's
// widgets paint through the application style when it is a RibbonStyle, otherwise through a
// shared default instance, so overrides in a subclass reach every element named below.
class RIBBONKIT_EXPORT RibbonStyle : public OfficeStyle
{
    Q_OBJECT
public:
    explicit RibbonStyle(QStyle *base = nullptr);
    ~RibbonStyle() override;

    // The style that paints a kit widget (never null).
    static RibbonStyle *of(const QWidget *widget);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *opt = nullptr,
                    const QWidget *w = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                         const QWidget *w = nullptr) const override;
    bool paintWindowFrame(QPainter *painter, const QWidget *window, const QMargins &frameWidths) const override;
    void drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;
    void drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const override;

    virtual void paintRibbonBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    virtual void paintGroupBackground(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    // A group's frame; its caption follows through drawItemText.
    virtual void drawGroup(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    // Icon, two-line caption and drop-down arrow of a large button (a QStyleOptionToolButton);
    // the kit's drawToolButtonLabel hands large RibbonButtons on to it.
    virtual void paintLargeButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    virtual void drawOptionButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    // The quick-access bar's customise button (its arrow follows as PE_IndicatorArrowDown).
    virtual void paintQuickAccessButton(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    // A page tab's caption (a QStyleOptionHeader; State_Selected for the current page).
    virtual void paintTabLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
};

} // namespace GridRibbon
