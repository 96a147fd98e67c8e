#pragma once

#include "RibbonKitExport.h"

#include <QPointer>
#include <QToolButton>

namespace GridRibbon {

class RibbonBackstageView;

// The application button at the left of the tab row. It opens its backstage view when it
// has one, otherwise the menu of its default action.
class RIBBONKIT_EXPORT RibbonSystemButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RibbonSystemButton(QWidget *parent = nullptr);
    ~RibbonSystemButton() override;

    RibbonBackstageView *backstage() const;
    // The button does not own the view; the view's parent does.
    void setBackstage(RibbonBackstageView *backstage);
    QSize sizeHint() const override;

public slots:
    // What a click does: the backstage opens (or closes), else the default action's menu.
    void popup();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void actionEvent(QActionEvent *e) override;

private:
    QPointer<RibbonBackstageView> m_backstage;
};

} // namespace GridRibbon
