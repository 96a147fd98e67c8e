#pragma once

#include "RibbonKitExport.h"

#include <QList>
#include <QWidget>

class QAction;
class QActionEvent;

namespace GridRibbon {

class RibbonBar;
class RibbonTab;

// The tab row of a ribbon bar: one tab per offered page, and at the right end the option
// area, whose buttons (RibbonButtons for the bar's actions) are children of this widget.
class RIBBONKIT_EXPORT RibbonTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonTabBar(RibbonBar *bar);
    ~RibbonTabBar() override;

    RibbonBar *ribbonBar() const { return m_bar; }
    int count() const { return m_tabs.size(); }
    RibbonTab *tab(int index) const;
    // The controls of the option area, in the order of the bar's actions.
    QList<QWidget *> optionControls() const;
    QWidget *optionControl(QAction *action) const;
    // Left edge where the tabs start (right of the system button and quick-access bar).
    void setTabsIndent(int indent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    friend class RibbonBar;
    struct OptionEntry
    {
        QAction *action;
        QWidget *control;
        bool ownsControl;
    };

    void insertTab(int index, RibbonTab *tab);
    void removeTab(RibbonTab *tab);
    void moveTab(int from, int to);
    void optionActionEvent(QActionEvent *e, Qt::ToolButtonStyle style);
    void relayout();

    RibbonBar *m_bar;
    QList<RibbonTab *> m_tabs;
    QList<OptionEntry> m_options;
    int m_indent = 0;
};

} // namespace GridRibbon
