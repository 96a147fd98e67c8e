#pragma once

#include "RibbonKitExport.h"

#include <QToolButton>

namespace GridRibbon {

// A command button of the ribbon. With Qt::ToolButtonTextUnderIcon it is a large button
// (icon over a two-line caption, the full height of a group); otherwise a small one, a
// third of that height, that may be drawn small by a group that has to save width.
class RIBBONKIT_EXPORT RibbonButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RibbonButton(QWidget *parent = nullptr);

    // Large while the style asks for it and no group has made the button small.
    bool isLarge() const;
    void setForcedSmall(bool small);
    bool isForcedSmall() const { return m_forcedSmall; }
    // Draws a drop-down arrow although the button has no menu (a reduced group's button).
    void setMenuArrowVisible(bool visible);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QSize sizeHintFor(bool large) const;
    void initStyleOption(QStyleOptionToolButton *option) const;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void actionEvent(QActionEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void invalidateHints();
    QRect largeMenuRect() const;

    bool m_forcedSmall = false;
    bool m_menuArrow = false;
    mutable QSize m_hint[2];
};

} // namespace GridRibbon
