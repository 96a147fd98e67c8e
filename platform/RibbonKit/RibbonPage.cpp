/*
 * Lays out a row of groups and narrows them step by step as room runs out. Each group is paired
 * with a hidden button that takes its place once it is fully reduced; insertGroup creates the pair
 * and removeGroup undoes it. Changes in a group arrive through groupChanged and are gathered into
 * one posted relayout, while inserting, moving, removing and resizing lay out at once. The page
 * lives either inside the bar or as a pop-up window of its own, and isWindow tells the two apart
 * in painting, closing and input. The kitVisibility flags separate the kit's own showing and
 * hiding from the owner's.
 */
#include "RibbonPage.h"
#include "RibbonPage_p.h"

#include "RibbonBar.h"
#include "RibbonButton.h"
#include "RibbonGroup.h"
#include "RibbonGroup_p.h"
#include "RibbonGroupLayout_p.h"
#include "RibbonKitUtil_p.h"
#include "RibbonStyle.h"

#include <QApplication>
#include <array>
#include <QDateTime>
#include <QHash>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace GridRibbon {

namespace {

constexpr int pageMargin = 3; // around the row of groups
// A click on a page button right after its pop-up closed is the click that closed it.
constexpr qint64 reopenGuardMs = 250;

} // namespace


RibbonPage::RibbonPage(QWidget *parent)
    : RibbonPage(QString(), parent)
{
}

RibbonPage::RibbonPage(const QString &title, QWidget *parent)
    : QWidget(parent)
    , d(new Private)
{
    d->title = title;
    setAccessibleName(plainText(title));
    setAutoFillBackground(false);
}

RibbonPage::~RibbonPage()
{
    // Groups must not call back into a page that is going away.
    for (RibbonGroup *group : qAsConst(d->groups))
        group->setPage(nullptr);
    d->groups.clear();
}

QString RibbonPage::title() const
{
    return d->title;
}

void RibbonPage::setTitle(const QString &title)
{
    if (d->title == title)
        return;
    d->title = title;
    setAccessibleName(plainText(title));
    if (d->bar)
        d->bar->pageChanged(this);
    emit titleChanged(title);
}

RibbonBar *RibbonPage::ribbonBar() const
{
    return d->bar;
}

int RibbonPage::groupCount() const
{
    return d->groups.size();
}

// An index out of range gives null.
RibbonGroup *RibbonPage::getGroup(int index) const
{
    return d->groups.value(index);
}

QList<RibbonGroup *> RibbonPage::groups() const
{
    return d->groups;
}

// Titles are compared as set, mnemonic ampersands included; the first match wins and an empty
// title finds nothing.
RibbonGroup *RibbonPage::findGroup(const QString &title) const
{
    if (title.isEmpty())
        return nullptr;
    for (RibbonGroup *group : d->groups)
        if (group->title() == title)
            return group;
    return nullptr;
}

int RibbonPage::groupIndex(const RibbonGroup *group) const
{
    return d->groups.indexOf(const_cast<RibbonGroup *>(group));
}

RibbonGroup *RibbonPage::addGroup(const QString &title)
{
    return insertGroup(d->groups.size(), title);
}

RibbonGroup *RibbonPage::insertGroup(int index, const QString &title)
{
    auto *group = new RibbonGroup(title, this);
    insertGroup(index, group);
    return group;
}

void RibbonPage::addGroup(RibbonGroup *group)
{
    insertGroup(d->groups.size(), group);
}

// Null and a group already on this page are ignored. A group on another page is taken off it
// first, so it is never listed by two pages.
void RibbonPage::insertGroup(int index, RibbonGroup *group)
{
    if (!group || d->groups.contains(group))
        return;
    if (group->page() && group->page() != this)
        group->page()->removeGroup(group);
    // Reparenting hides a widget; the flag marks that as the kit's doing, so it isn't taken for
    // the owner hiding the group.
    group->d->kitVisibility = true;
    if (group->parentWidget() != this || group->isWindow())
        group->setParent(this, Qt::Widget);
    group->d->kitVisibility = false;
    group->setPage(this);
    // The index is clamped: -1 inserts at the front, a too large one at the end.
    d->groups.insert(qBound(0, index, d->groups.size()), group);
    connect(group, SIGNAL(actionTriggered(QAction*)), this, SLOT(actionTriggered(QAction*)));
    connect(group, SIGNAL(released()), this, SLOT(released()));
    // Made at once even if it is never shown, because relayout uses the button of each shown group
    // without a null check.
    auto *button = new RibbonButton(this);
    button->setObjectName(QStringLiteral("RibbonReducedGroupButton"));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMenuArrowVisible(true);
    button->setText(group->title());
    button->setIcon(group->icon());
    button->setAccessibleName(plainText(group->title()));
    button->hide();
    // The group is the connection's context, so the connection ends with the group.
    connect(button, &QToolButton::clicked, group, [this, group, button] {
        // If the pop-up closed at 1000 ms, a click at 1100 ms with the pointer on the button is
        // dropped, while one at 1300 ms opens it again. A click made from the keyboard with the
        // pointer elsewhere isn't held back.
        if (QDateTime::currentMSecsSinceEpoch() - group->d->popupClosedAt < reopenGuardMs
            && button->rect().contains(button->mapFromGlobal(QCursor::pos())))
            return;
        group->showPopup();
    });
    d->reducedButtons.insert(group, button);
    relayout();
}

// Both indexes must exist; the group ends up at position "to" as counted after the move.
void RibbonPage::moveGroup(int from, int to)
{
    if (from < 0 || from >= d->groups.size() || to < 0 || to >= d->groups.size() || from == to)
        return;
    d->groups.move(from, to);
    relayout();
}

// Takes the group off the page without deleting it: it stays behind as a hidden child of this
// page. The overload taking an index deletes it as well.
void RibbonPage::removeGroup(RibbonGroup *group)
{
    const int index = d->groups.indexOf(group);
    if (index < 0)
        return;
    d->groups.removeAt(index);
    disconnect(group, SIGNAL(actionTriggered(QAction*)), this, SLOT(actionTriggered(QAction*)));
    disconnect(group, SIGNAL(released()), this, SLOT(released()));
    delete d->reducedButtons.take(group);
    const bool reduced = group->isReduced();
    group->setPage(nullptr);
    group->d->kitVisibility = true;
    // A reduced or popped-up group may be outside the page's widget tree, so it is made an
    // ordinary child again.
    if (reduced || group->isWindow())
        group->setParent(this, Qt::Widget);
    group->hide();
    group->d->kitVisibility = false;
    relayout();
}

void RibbonPage::removeGroup(int index)
{
    if (RibbonGroup *group = d->groups.value(index)) {
        removeGroup(group);
        delete group;
    }
}

void RibbonPage::clearGroups()
{
    // Each pass shortens the list by one, which ends the loop.
    while (!d->groups.isEmpty())
        removeGroup(0);
}

RibbonButton *RibbonPage::reducedButton(const RibbonGroup *group) const
{
    return d->reducedButtons.value(group);
}

bool RibbonPage::isPageVisible() const
{
    return d->userVisible;
}

// hide() and show() come through here too. For a page in a bar the owner's call only records the
// wish and tells the bar. Calls made by the kit, and those on a page without a bar or on a pop-up,
// act directly.
void RibbonPage::setVisible(bool visible)
{
    if (d->kitVisibility || !d->bar || isWindow()) {
        QWidget::setVisible(visible);
        return;
    }
    if (d->userVisible == visible)
        return;
    d->userVisible = visible;
    d->bar->pageChanged(this);
}

void RibbonPage::setShownByBar(bool shown)
{
    // Both states are compared, because a page under a hidden parent is not visible and yet not
    // hidden itself; it must still be hidden explicitly or it would come back with its parent.
    if (isVisible() == shown && !isHidden() == shown)
        return;
    d->kitVisibility = true;
    QWidget::setVisible(shown);
    d->kitVisibility = false;
}

int RibbonPage::pageHeight(const QWidget *widget)
{
    return ribbonGroupHeight(widget) + 2 * pageMargin;
}

// Always the width with large controls, whatever the present reduction, so the hint doesn't shrink
// along with the page.
QSize RibbonPage::sizeHint() const
{
    RibbonStyle *rs = RibbonStyle::of(this);
    const int spacing = rs->pixelMetric(kitMetric(PM_RibbonGroupSpacing), nullptr, this);
    int width = 2 * pageMargin;
    for (RibbonGroup *group : d->groups)
        if (!group->d->userHidden)
            width += group->widthForLevel(RibbonGroup::LevelLarge) + spacing;
    return QSize(width, pageHeight(this));
}

// No minimum width: the page may get narrower than its groups, and relayout then reduces them.
QSize RibbonPage::minimumSizeHint() const
{
    return QSize(0, pageHeight(this));
}

void RibbonPage::groupChanged(RibbonGroup *group)
{
    if (RibbonButton *button = d->reducedButtons.value(group)) {
        if (button->text() != group->title()) {
            button->setText(group->title());
            button->setAccessibleName(plainText(group->title()));
        }
        button->setIcon(group->icon());
    }
    scheduleRelayout();
}

void RibbonPage::scheduleRelayout()
{
    // Several changes in a row post one event. Changes that relayout itself causes are dropped, or
    // it would keep asking for another round.
    if (d->relayoutPending || d->inRelayout)
        return;
    d->relayoutPending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Picks a level for each shown group (0 large, 1 small, 2 page button), then places them from left
// to right. There must be no return between setting inRelayout and clearing it at the end, or all
// later layouts would be skipped.
void RibbonPage::relayout()
{
    if (d->inRelayout)
        return;
    d->inRelayout = true;
    d->relayoutPending = false;
    RibbonStyle *rs = RibbonStyle::of(this);
    const int spacing = rs->pixelMetric(kitMetric(PM_RibbonGroupSpacing), nullptr, this);
    const int minReduced = rs->pixelMetric(kitMetric(PM_RibbonReducedGroupWidth), nullptr, this);
    const int height = ribbonGroupHeight(this);

    QList<RibbonGroup *> shown;
    for (RibbonGroup *group : qAsConst(d->groups)) {
        if (group->d->userHidden) {
            if (!group->isReduced()) {
                group->d->kitVisibility = true;
                group->hide();
                group->d->kitVisibility = false;
            }
            if (RibbonButton *b = d->reducedButtons.value(group))
                b->hide();
        } else {
            shown.append(group);
        }
    }

    const int n = shown.size();
    QVector<std::array<int, 3>> widths(n);
    for (int i = 0; i < n; ++i) {
        RibbonGroup *g = shown[i];
        widths[i][0] = g->widthForLevel(RibbonGroup::LevelLarge);
        widths[i][1] = g->widthForLevel(RibbonGroup::LevelSmall);
        // A page button is never narrower than the style's reduced-group width.
        widths[i][2] = qMax(minReduced, d->reducedButtons.value(g)->sizeHintFor(true).width());
    }
    QVector<int> level(n, 0);
    const int available = width() - 2 * pageMargin;
    auto total = [&] {
        int sum = n > 0 ? (n - 1) * spacing : 0;
        for (int i = 0; i < n; ++i)
            sum += widths[i][level[i]];
        return sum;
    };
    // Narrowing: first the rightmost group that still has large buttons is drawn small, then,
    // when all are small, the rightmost group is reduced to its button.
    int need = total();
    // Each pass raises one group by a level, so the loop ends. Take three groups of 150 large, 90
    // small and 50 reduced, spacing 2 and 300 available: 454 drops to 394, 334 and then 274, with
    // all three small. With 250 available the rightmost group also becomes a button, giving 234.
    while (need > available) {
        int pick = -1;
        // A group that is no narrower when small is passed over here and may go straight from
        // large to its button.
        for (int i = n - 1; i >= 0 && pick < 0; --i)
            if (level[i] == 0 && widths[i][1] < widths[i][0])
                pick = i;
        if (pick >= 0) {
            level[pick] = 1;
        } else {
            for (int i = n - 1; i >= 0 && pick < 0; --i)
                if (level[i] < 2 && widths[i][2] < widths[i][level[i]])
                    pick = i;
            // No step saves any more width.
            if (pick < 0)
                break;
            level[pick] = 2;
        }
        need = total();
    }

    if (need > available) {
        // Still too wide with every group reduced: the page buttons share the room equally,
        // down to the narrowest reduced-group button, their captions elided.
        int fixed = n > 0 ? (n - 1) * spacing : 0, reducedCount = 0;
        for (int i = 0; i < n; ++i) {
            if (level[i] == 2)
                ++reducedCount;
            else
                fixed += widths[i][level[i]];
        }
        if (reducedCount > 0) {
            // With 100 available, three buttons and spacing 2, the share is (100 - 4) / 3 = 32. It
            // never widens a button, and if it falls below the minimum, even below zero, the
            // minimum applies and the row overflows.
            const int share = (available - fixed) / reducedCount;
            for (int i = 0; i < n; ++i)
                if (level[i] == 2)
                    widths[i][2] = qMax(minReduced, qMin(widths[i][2], share));
        }
    }

    int x = pageMargin;
    for (int i = 0; i < n; ++i) {
        RibbonGroup *g = shown[i];
        RibbonButton *button = d->reducedButtons.value(g);
        const int w = widths[i][level[i]];
        if (level[i] == 2) {
            g->setReductionLevel(RibbonGroup::LevelPopup);
            button->setGeometry(x, pageMargin, w, height);
            button->show();
        } else {
            button->hide();
            g->setReductionLevel(level[i] == 1 ? RibbonGroup::LevelSmall : RibbonGroup::LevelLarge);
            // The geometry below is in page coordinates, so the group has to be docked first.
            g->dockIntoPage();
            g->setGeometry(x, pageMargin, w, height);
            g->d->kitVisibility = true;
            g->show();
            g->d->kitVisibility = false;
        }
        x += w + spacing;
    }
    d->inRelayout = false;
}

bool RibbonPage::event(QEvent *e)
{
    if (e->type() == QEvent::LayoutRequest) {
        // A direct relayout since the posting has already cleared the flag, and the event then
        // does nothing.
        if (d->relayoutPending)
            relayout();
        return true;
    }
    return QWidget::event(e);
}

void RibbonPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    relayout();
}

void RibbonPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    RibbonStyle::of(this)->paintGroupBackground(&opt, &p, this);
    // A pop-up has no bar around it, so it draws its own outline.
    if (isWindow()) {
        p.setPen(RibbonStyle::of(this)->themeColors().groupBorder);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void RibbonPage::hideEvent(QHideEvent *e)
{
    // Only the closing of a pop-up is timed and reported to the bar; a page hidden inside the bar
    // just goes.
    if (isWindow()) {
        d->popupClosedAt = QDateTime::currentMSecsSinceEpoch();
        if (d->bar)
            d->bar->pagePopupHidden(this);
    }
    QWidget::hideEvent(e);
}

void RibbonPage::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && isWindow()) {
        setShownByBar(false);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void RibbonPage::mousePressEvent(QMouseEvent *e)
{
    // An open pop-up also receives presses outside its area. Such a press closes it and is handed
    // to the bar with its global position, so that it can still reach what was clicked.
    if (isWindow() && !rect().contains(e->pos())) {
        const QPoint global = e->globalPos();
        setShownByBar(false);
        if (d->bar)
            d->bar->replayPress(global);
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void RibbonPage::actionTriggered(QAction *)
{
    commandExecuted();
}

void RibbonPage::released()
{
}

// A command run from a pop-up page closes it; a page inside the bar stays as it is.
void RibbonPage::commandExecuted()
{
    if (isWindow() && isVisible())
        setShownByBar(false);
}

} // namespace GridRibbon
