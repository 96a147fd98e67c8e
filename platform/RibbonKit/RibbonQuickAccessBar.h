#pragma once

#include "RibbonKitExport.h"

#include <QList>
#include <QSet>
#include <QWidget>

class QMenu;
class QToolButton;

namespace GridRibbon {

// Small icon buttons for the bar's actions, followed by a customise button whose menu lets
// the user hide and show each entry.
class RIBBONKIT_EXPORT RibbonQuickAccessBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonQuickAccessBar(QWidget *parent = nullptr);
    ~RibbonQuickAccessBar() override;

    // Takes the action off the bar and out of the customise menu; the action is not destroyed.
    void deleteAction(QAction *action);
    // Entries the user has hidden stay in the customise menu, unchecked.
    void setActionVisible(QAction *action, bool visible);
    bool isActionVisible(QAction *action) const;
    QToolButton *customizeButton() const { return m_customize; }
    QWidget *widgetForAction(QAction *action) const;
    QSize sizeHint() const override;

signals:
    // Emitted with the customise menu just before it opens, so that it can be adjusted.
    void showCustomizeMenu(QMenu *menu);

protected:
    void actionEvent(QActionEvent *e) override;

private:
    void rebuildLayout();
    void openCustomizeMenu();

    QToolButton *m_customize;
    QList<QPair<QAction *, QToolButton *>> m_buttons;
    QSet<QAction *> m_hidden;
};

} // namespace GridRibbon
