/*
 * Keeps one small button for each action attached to the widget. Qt reports added, removed and
 * changed actions to actionEvent, which keeps m_buttons in the order of actions() and then calls
 * rebuildLayout. The customise menu's toggles end in the same rebuild, but they only edit
 * m_hidden, so a hidden entry keeps its button and its place. The rebuild refills the layout,
 * resizes the widget and posts a resize event to the enclosing ribbon bar.
 */
#include "RibbonQuickAccessBar.h"

#include "RibbonBar.h"
#include "RibbonKitUtil_p.h"
#include "RibbonStyle.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QToolTip>

namespace GridRibbon {

namespace {

constexpr int buttonSide = 24;

// The quick-access entry button; ribbon tips go through the style's hook.
class QuickAccessButton : public QToolButton
{
public:
    explicit QuickAccessButton(QWidget *parent)
        : QToolButton(parent)
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setFixedSize(buttonSide, buttonSide);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(e);
            // A true result means the hook has dealt with the tip, so QToolButton must not show
            // its plain one as well.
            if (RibbonStyle::of(this)->toolTipHook(help->globalPos(), this))
                return true;
        }
        return QToolButton::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        RibbonStyle *rs = RibbonStyle::of(this);
        rs->drawPanelButtonTool(&opt, &p, this);
        const int s = rs->pixelMetric(QStyle::PM_SmallIconSize, &opt, this);
        // The icon keeps a margin of 2 pixels on each side: a small-icon metric of 16 stays 16,
        // while 32 is cut to 24 - 4 = 20.
        opt.iconSize = QSize(qMin(s, buttonSide - 4), qMin(s, buttonSide - 4));
        rs->drawToolButtonLabel(&opt, &p, this);
    }
};

// The customise button at the end of the bar.
class CustomizeButton : public QToolButton
{
public:
    explicit CustomizeButton(QWidget *parent)
        : QToolButton(parent)
    {
        setObjectName(QStringLiteral("RibbonQuickAccessCustomizeButton"));
        setAccessibleName(QStringLiteral("Customize Quick Access Toolbar"));
        setToolTip(QStringLiteral("Customize Quick Access Toolbar"));
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(16, buttonSide);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        RibbonStyle *rs = RibbonStyle::of(this);
        rs->paintQuickAccessButton(&opt, &p, this);
        // The copy takes over state and palette, so only the rectangle needs setting: on a button
        // of 16 by 24 it is 12 wide and 8 high, starting at (2, 9).
        QStyleOption arrow(opt);
        arrow.rect = QRect(2, height() / 2 - 3, width() - 4, 8);
        rs->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
    }
};

// The search starts at the parent and gives null when the widget sits outside a ribbon bar, so
// callers must test the result.
RibbonBar *barOf(const QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *bar = qobject_cast<RibbonBar *>(p))
            return bar;
    return nullptr;
}

} // namespace

RibbonQuickAccessBar::RibbonQuickAccessBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RibbonQuickAccessBar"));
    setAccessibleName(QStringLiteral("Quick Access Toolbar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_customize = new CustomizeButton(this);
    layout->addWidget(m_customize);
    connect(m_customize, &QToolButton::clicked, this, &RibbonQuickAccessBar::openCustomizeMenu);
}

RibbonQuickAccessBar::~RibbonQuickAccessBar() = default;

// removeAction reaches actionEvent, which drops the button. Clearing m_hidden as well means that
// the action starts out visible if it is added again.
void RibbonQuickAccessBar::deleteAction(QAction *action)
{
    if (actions().contains(action))
        removeAction(action);
    m_hidden.remove(action);
}

void RibbonQuickAccessBar::setActionVisible(QAction *action, bool visible)
{
    if (visible)
        m_hidden.remove(action);
    else
        m_hidden.insert(action);
    rebuildLayout();
}

bool RibbonQuickAccessBar::isActionVisible(QAction *action) const
{
    // The action is looked up before it is used, so null or an action that is not on the bar gives
    // false without being dereferenced.
    return actions().contains(action) && !m_hidden.contains(action) && action->isVisible();
}

QWidget *RibbonQuickAccessBar::widgetForAction(QAction *action) const
{
    for (const auto &entry : m_buttons)
        if (entry.first == action)
            return entry.second;
    return nullptr;
}

QSize RibbonQuickAccessBar::sizeHint() const
{
    int width = m_customize->width();
    // isHidden is asked rather than isVisible, which is false for every button until the bar
    // itself is on screen. With three buttons, one of them hidden, the width is 16 + 2 * 24 = 64.
    for (const auto &entry : m_buttons)
        if (!entry.second->isHidden())
            width += buttonSide;
    return QSize(width, buttonSide);
}

void RibbonQuickAccessBar::actionEvent(QActionEvent *e)
{
    QAction *action = e->action();
    switch (e->type()) {
    case QEvent::ActionAdded: {
        auto *button = new QuickAccessButton(this);
        button->setDefaultAction(action);
        button->setAccessibleName(plainText(action->text()));
        // Qt has already put the action into actions(), so its index there is also the button's
        // place, even when it was inserted before another action.
        const int index = actions().indexOf(action);
        m_buttons.insert(qBound(0, index, m_buttons.size()), {action, button});
        break;
    }
    case QEvent::ActionRemoved:
        for (int i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i].first == action) {
                QToolButton *button = m_buttons.takeAt(i).second;
                button->hide();
                // Deletion waits for the event loop, since the removal may have been started by a
                // click on this very button.
                button->deleteLater();
                break;
            }
        }
        break;
    default:
        break;
    }
    rebuildLayout();
}

void RibbonQuickAccessBar::rebuildLayout()
{
    auto *box = static_cast<QHBoxLayout *>(layout());
    // Only the layout items are deleted; the buttons belong to the bar and are added again below.
    while (box->count() > 0)
        delete box->takeAt(0);
    for (const auto &entry : qAsConst(m_buttons)) {
        entry.second->setVisible(entry.first->isVisible() && !m_hidden.contains(entry.first));
        box->addWidget(entry.second);
    }
    box->addWidget(m_customize);
    updateGeometry();
    adjustSize();
    if (parentWidget())
        QMetaObject::invokeMethod(parentWidget(), "update");
    // The size is unchanged; the event only makes the bar handle a resize again. It is posted, so
    // it arrives after the current change is complete.
    if (RibbonBar *bar = barOf(this))
        QCoreApplication::postEvent(bar, new QResizeEvent(bar->size(), bar->size()));
}

void RibbonQuickAccessBar::openCustomizeMenu()
{
    QMenu menu(this);
    QAction *title = menu.addAction(QStringLiteral("Customize Quick Access Toolbar"));
    title->setEnabled(false);
    for (QAction *action : actions()) {
        if (action->isSeparator())
            continue;
        QAction *entry = menu.addAction(plainText(action->text()));
        entry->setCheckable(true);
        entry->setChecked(!m_hidden.contains(action));
        // Connected after setChecked, so that filling the menu does not itself fire toggled and
        // rebuild the bar.
        connect(entry, &QAction::toggled, this, [this, action](bool on) { setActionVisible(action, on); });
    }
    if (RibbonBar *bar = barOf(this)) {
        menu.addSeparator();
        QAction *minimize = menu.addAction(QStringLiteral("Minimize the Ribbon"));
        minimize->setCheckable(true);
        minimize->setChecked(bar->isMinimized());
        connect(minimize, &QAction::toggled, bar, &RibbonBar::setMinimized);
    }
    // The menu lives on the stack until exec returns, so receivers must not keep the pointer.
    emit showCustomizeMenu(&menu);
    menu.exec(m_customize->mapToGlobal(QPoint(0, m_customize->height())));
}

} // namespace GridRibbon
