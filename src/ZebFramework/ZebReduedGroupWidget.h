#pragma once

#include "ZebFrameworkExport.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QAction;
namespace GridRibbon { class RibbonGroup; }

// A frameless window that stands for a reduced group with a pop-up group: the source
// group's commands above the pop-up items, with a pin on the lower group. Unpinned, it
// hides 500 ms after the pointer has left it, or when one of its commands runs.
class ZEBFRAMEWORK_EXPORT ZebReduedGroupWidget : public QWidget
{
    Q_OBJECT
public:
    ZebReduedGroupWidget(GridRibbon::RibbonGroup *sourceGroup, GridRibbon::RibbonGroup *popupRibbonGroup);
    ~ZebReduedGroupWidget() override;

    void rebuild();
    void clearContent();
    void lockPopup(bool lock);
    bool isLocked() const { return locked; }
    QAbstractButton *getReducedButton() const { return reducedButton; }
    GridRibbon::RibbonGroup *getTopGroup() const { return topGroup; }
    GridRibbon::RibbonGroup *getBottomGroup() const { return bottomGroup; }
    void setPinVisible(bool visible);

protected slots:
    void timeOut();
    void hidePopupMode(QAction *action);
    void delayHide();

private slots:
    void onLockGroup();
    void onHideReduedGroupWidget();

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    GridRibbon::RibbonGroup *makeGroup();
    void copyButtons(GridRibbon::RibbonGroup *from, GridRibbon::RibbonGroup *to, bool popupItems);

    GridRibbon::RibbonGroup *sourceGroup;
    GridRibbon::RibbonGroup *popupRibbonGroup;
    GridRibbon::RibbonGroup *topGroup = nullptr;
    GridRibbon::RibbonGroup *bottomGroup = nullptr;
    QTimer showTimer;
    QTimer hideTimer;
    bool locked = false;
    QPointer<QAbstractButton> reducedButton;
    bool addSeparator = true;
    bool controlsGrouping = true;
    bool controlsCentering = true;
    bool filterInstalled = false;
};
