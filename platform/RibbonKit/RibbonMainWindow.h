#pragma once

#include "RibbonKitExport.h"

#include <QMainWindow>
#include <QPointer>

namespace GridRibbon {

class RibbonBar;

// A main window whose menu widget is a ribbon bar. While the bar's frame theme is on the
// window has no window-manager frame: it paints its own frame bands through the style's
// paintWindowFrame and resizes from them with the platform's system resize.
class RIBBONKIT_EXPORT RibbonMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit RibbonMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~RibbonMainWindow() override;

    // The window's ribbon bar, created on first use.
    RibbonBar *ribbonBar() const;
    void setRibbonBar(RibbonBar *bar);
    // Widths of the painted frame bands (none without frame theme or when maximised).
    QMargins frameWidths() const;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    friend class RibbonBar;
    void setFrameThemeActive(bool active);
    Qt::Edges edgesAt(const QPoint &pos) const;

    mutable QPointer<RibbonBar> m_bar;
    bool m_frameTheme = false;
    Qt::Edges m_resizeEdges;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
};

} // namespace GridRibbon
