#pragma once

#include "ZebFrameworkExport.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QToolButton;
class ZebGroup;
namespace GridRibbon { class RibbonGroup; class RibbonPage; }

// Follows a ribbon group's reduced state through an application-wide event filter and
// announces changes. With the application property "ZebDuxRibbonStyle" (read once, at
// construction) a reduced group pops up as a frameless window with a pin and hides
// 500 ms after the pointer has left it.
class ZEBFRAMEWORK_EXPORT ZebGroupReduceMgr : public QObject
{
    Q_OBJECT
public:
    ZebGroupReduceMgr(ZebGroup *group, bool reduced);
    ~ZebGroupReduceMgr() override;

    void lockPopup(bool lock);
    bool isReduced() const { return reduced; }
    bool isFloatingMode() const { return floatingMode; }
    QAbstractButton *getReducedButton() const { return reducedButton; }

    // The page button standing for the reduced group: the page's child tool button
    // whose text equals the group's title.
    static QAbstractButton *findReducedButton(GridRibbon::RibbonGroup *group);
    // Whether the ribbon page holding the group drops down as a pop-up window.
    static bool pageIsPopup(GridRibbon::RibbonPage *page);
    // Whether pinned pop-ups survive a page change (the builder's group lock).
    static bool lockEnabledFor(QWidget *widget);

signals:
    void reducedGroupShow();
    void reducedGroupHide();
    void reducedChanged(bool bisReduced);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onClickLockedOptionButton();
    void onTimeOut();
    void onCurrentPageChanged(GridRibbon::RibbonPage *page);
    void onAfterResize();

private:
    GridRibbon::RibbonGroup *ribbonGroup() const;
    GridRibbon::RibbonPage *page() const;
    void pin(bool on);

    bool reduced;
    bool floatingMode = false;
    ZebGroup *group;
    QTimer hideTimer;
    QToolButton *optionButton = nullptr;
    QPointer<QAbstractButton> reducedButton;
};
