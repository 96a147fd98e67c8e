#pragma once

#include "RibbonKitExport.h"

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringList>

class QFontMetrics;

namespace GridRibbon {

// Primitive elements the kit asks its style for, above Qt's own range.
enum KitPrimitive : quint32 {
    PE_RibbonOptionButton = 0xff000003,       // a group's option (pin) button
    PE_RibbonBackstageFrame = 0xFF00000C,     // the backstage's menu column
    PE_RibbonBackstageButton = 0xFF00000D,    // the backstage's back button
    PE_RibbonReducedGroupWidget = 0xff00000f, // background of a widget standing for a reduced group
};

// Pixel metrics of the kit, in device-independent pixels.
enum KitMetric : quint32 {
    PM_RibbonReducedGroupWidth = 0xF0000001,  // narrowest button of a reduced group
    PM_RibbonLargeButtonHeight = 0xF0000002,  // a large button; a small one is a third of it
    PM_RibbonOptionButtonSize = 0xF0000003,   // side of a group's option button
    PM_RibbonGroupSpacing = 0xF0000004,       // gap between two groups of a page
    PM_RibbonGroupMargin = 0xF0000005,        // inner margin of a group
    PM_RibbonControlSpacing = 0xF0000006,     // gap between two controls of a group
    PM_RibbonLargeButtonMinWidth = 0xF0000007, // narrowest large button (asked with its option)
};

inline QStyle::PrimitiveElement kitPrimitive(KitPrimitive e) { return QStyle::PrimitiveElement(int(e)); }
inline QStyle::PixelMetric kitMetric(KitMetric m) { return QStyle::PixelMetric(int(m)); }

// Base of the kit's styles: a proxy over a stock style that routes the tool-button panel and
// label to overridable operations, splits captions and keeps an image cache.
class RIBBONKIT_EXPORT CommonStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit CommonStyle(QStyle *base = nullptr);
    ~CommonStyle() override;

    // Two lines of a large-button caption: the split at a blank that makes the wider line
    // narrowest; the second line is empty for a caption without blanks.
    static QStringList splitString(const QString &text, const QFontMetrics &metrics);

    // An image by file name, loaded once (with its @2x variant on high-density screens);
    // relative names are looked up in imageSearchPaths(). Null when not found.
    QPixmap cached(const QString &name) const;
    QStringList imageSearchPaths() const { return m_searchPaths; }
    void setImageSearchPaths(const QStringList &paths);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p,
                       const QWidget *w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p,
                     const QWidget *w = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *opt = nullptr,
                    const QWidget *w = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *opt = nullptr, const QWidget *w = nullptr,
                  QStyleHintReturn *ret = nullptr) const override;

    // Paints the bands of a frameless main window; false leaves them to the kit.
    virtual bool paintWindowFrame(QPainter *painter, const QWidget *window, const QMargins &frameWidths) const;
    virtual void drawMenuItem(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    virtual void drawToolButtonLabel(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    virtual void drawPanelButtonTool(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    virtual void drawTitleBar(const QStyleOption *opt, QPainter *p, const QWidget *w) const;
    // Asked before the kit shows a tool tip for a ribbon widget; true means handled (no kit tip).
    virtual bool toolTipHook(const QPoint &globalPos, QWidget *widget) const;

private:
    QStringList m_searchPaths;
    mutable QHash<QString, QPixmap> m_cache;
};

} // namespace GridRibbon
