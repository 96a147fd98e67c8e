#pragma once

#include "RibbonKitExport.h"

#include <QStyle>
#include <QToolButton>

namespace GridRibbon {

// A window button of the ribbon's title bar; it is drawn through the style's
// drawPanelButtonTool with its title-bar sub-control in the option.
class RIBBONKIT_EXPORT RibbonTitleButton : public QToolButton
{
    Q_OBJECT
public:
    RibbonTitleButton(QStyle::SubControl subControl, QWidget *parent = nullptr);

    QStyle::SubControl subControl() const { return m_subControl; }
    void setSubControl(QStyle::SubControl subControl);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QStyle::SubControl m_subControl;
};

} // namespace GridRibbon
