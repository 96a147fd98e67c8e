#pragma once

#include "ZebFrameworkExport.h"
#include "ZebGroup.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class ZebGroupOptionButton;
class ZebReduedGroupWidget;
namespace GridRibbon { class RibbonGroup; class RibbonPage; }

// The pop-up of a group that has items meant only for its pop-up: a second ribbon group
// holding those items, opened from a title strip on the source group. When the source
// group is reduced, a ZebReduedGroupWidget stacking both is shown instead. Unpinned
// pop-ups hide 500 ms after the pointer has left them.
class ZEBFRAMEWORK_EXPORT ZebPopupGroup : public QObject, public ZebGroup
{
    Q_OBJECT
public:
    explicit ZebPopupGroup(ZebGroup *owner);
    ~ZebPopupGroup() override;

    void lockPopup(bool lock);
    bool isLocked() const { return locked; }
    GridRibbon::RibbonGroup *getSourceGroup() const { return sourceGroup; }
    ZebReduedGroupWidget *getReducedWidget() const { return reducedWidget; }
    ZebGroupOptionButton *getOptionButton() const { return optionButton; }
    int getOptionButtonHeight() const { return optionButtonHeight; }
    int getOptionButtonDecreaseWidth() const { return optionButtonDecreaseWidth; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onReducedChanged(bool bisReduced);
    void onMinimizationChanged(bool minimized);
    void popupGroup();
    void lockGroup();
    void timeOut();
    void currentPageChanged(GridRibbon::RibbonPage *page);
    void hidePopupGroup();

private:
    GridRibbon::RibbonPage *sourcePage() const;
    void setLocked(bool on);
    void layoutStrip(int width);

    GridRibbon::RibbonGroup *sourceGroup = nullptr;
    bool locked = false;
    QTimer hideTimer;
    QPointer<QWidget> previousActiveWindow;
    ZebReduedGroupWidget *reducedWidget = nullptr;
    ZebGroupOptionButton *optionButton = nullptr;
    int optionButtonHeight = 0;
    int optionButtonDecreaseWidth = 0;
};
