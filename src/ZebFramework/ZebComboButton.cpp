/*
 * Implements a tool button whose menu entries can take over as its default action. A mapped
 * entry's trigger passes through the signal mapper, keyed by the entry's text, to
 * doChangeNameIcon(), which switches the default action and may ask the enclosing ribbon group for
 * a new layout. Because QToolButton overwrites the button's text whenever it adopts a default
 * action, several methods save the caption first and put it back unless popupFlags bit 1 is set.
 * sizeHint() derives the size from the style's large button height, the icon and the caption.
 */
#include "ZebComboButton.h"

#include "ZebLog_p.h"

#include <CommonStyle.h>
#include <RibbonGroup.h>
#include <RibbonPage.h>

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalMapper>
#include <QStyleOptionToolButton>

using GridRibbon::RibbonGroup;
using GridRibbon::RibbonPage;

ZebComboButton::ZebComboButton(QWidget *parent)
    : QToolButton(parent)
{
    ZEB_LOGGER("src\\ZebComboButton", 22).debug("ZebComboButton ctor: %llx",
                                                 static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    mapper = new QSignalMapper(this);
    // The parent widget owns the menu, so it may be deleted before the button; the QPointer is
    // null then and the delete in the destructor does nothing.
    menu = new QMenu(parentWidget());
    menu->setContextMenuPolicy(Qt::CustomContextMenu);
    // A context menu request on the menu is passed on as the parent's own signal; the position
    // stays in the menu's coordinates.
    if (parentWidget())
        connect(menu, &QWidget::customContextMenuRequested, parentWidget(), &QWidget::customContextMenuRequested);
    setPopupMode(QToolButton::MenuButtonPopup);
    setAutoRepeat(true);
    setUpdatesEnabled(true);
    setMenu(menu);
    connect(mapper, SIGNAL(mapped(const QString &)), this, SLOT(doChangeNameIcon(const QString &)));
}

ZebComboButton::~ZebComboButton()
{
    ZEB_LOGGER("src\\ZebComboButton", 40).debug("ZebComboButton dtor: %llx",
                                                 static_cast<unsigned long long>(reinterpret_cast<quintptr>(this)));
    // The menu belongs to the parent widget; it goes with the button that shows it.
    delete menu;
}

void ZebComboButton::addAction(QAction *action, QIcon icon, bool mapped)
{
    if (!action)
        return;
    action->setCheckable(checkableActions);
    // Reparenting hands the action to the menu, so it is destroyed together with the menu.
    action->setParent(menu);
    action->setIcon(icon);
    menu->addAction(action);
    if (mapped) {
        actions.append(action);
        connect(action, SIGNAL(triggered()), mapper, SLOT(map()));
        // The key is the text at this moment, while doChangeNameIcon() compares it with the
        // current texts. An action renamed later no longer matches its key, and among equal texts
        // the first one wins.
        mapper->setMapping(action, action->text());
        if (actions.size() == 1) {
            currentIndex = 0;
            // Read before setDefaultAction() replaces it. With bit 1 clear and a caption "Paste",
            // adding a first action "Paste Special" leaves "Paste" on the button; with bit 1 set
            // the action's text stays.
            const QString remembered = text();
            if (popupFlags & 1)
                setIcon(action->icon());
            setDefaultAction(action);
            if (!(popupFlags & 2) && !remembered.isEmpty())
                setText(remembered);
            // A click runs the default action already; a clicked() -> triggered()
            // connection on top would run the command twice.
        }
    }
    // The search starts above the direct parent and stops at the nearest RibbonPage. The result is
    // kept, so later calls search again only while none has been found.
    if (!page) {
        for (QWidget *w = parentWidget() ? parentWidget()->parentWidget() : nullptr; w; w = w->parentWidget()) {
            if (auto *p = qobject_cast<RibbonPage *>(w)) {
                page = p;
                break;
            }
        }
    }
}

void ZebComboButton::doChangeNameIcon(QString strName)
{
    int found = -1;
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i)->text() == strName) {
            found = i;
            break;
        }
    }
    // An unknown text or the entry that is already current changes nothing.
    if (found < 0 || found == currentIndex)
        return;
    currentIndex = found;
    QAction *action = actions.at(found);
    const QString remembered = text();
    setToolTip(action->text());
    action->setCheckable(true);
    setDefaultAction(action);
    for (int i = 0; i < found; ++i)
        actions.at(i)->setCheckable(false);
    const QString newText = (popupFlags & 2) ? action->text() : remembered;
    setText(newText);
    // Character counts are compared, not pixel widths: going from "Copy" to "Cut" (4 and 3) posts
    // a layout event, "Copy" to "Move" (4 and 4) does not.
    if (remembered.length() != action->text().length()) {
        for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (auto *group = qobject_cast<RibbonGroup *>(w)) {
                // A placeholder action: the group only needs to lay out again.
                if (!layoutPing)
                    layoutPing = new QAction(this);
                // The event queue takes ownership of the event. Posting instead of sending lets
                // this slot finish before the group reacts.
                QCoreApplication::postEvent(group, new QActionEvent(QEvent::ActionChanged, layoutPing),
                                            Qt::HighEventPriority);
                break;
            }
        }
    }
}

void ZebComboButton::actionEvent(QActionEvent *e)
{
    // The base class adopts the default action's text again when that action changes, which would
    // wipe out a fixed caption.
    const QString remembered = text();
    QToolButton::actionEvent(e);
    if (!remembered.isEmpty() && !(popupFlags & 2))
        setText(remembered);
}

QSize ZebComboButton::sizeHint() const
{
    ensurePolished();
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    const QFontMetrics fm = fontMetrics();
    const int large = style()->pixelMetric(GridRibbon::kitMetric(GridRibbon::PM_RibbonLargeButtonHeight), &opt, this);
    const Qt::ToolButtonStyle buttonStyle = toolButtonStyle();
    const bool menuPopup = popupMode() == QToolButton::MenuButtonPopup || popupMode() == QToolButton::InstantPopup;

    QSize iconSize;
    if (buttonStyle != Qt::ToolButtonTextOnly) {
        QAction *def = defaultAction();
        // actualSize() treats 32x32 as an upper bound, so an icon with only smaller pixmaps
        // reports its smaller size.
        if (def && !def->icon().isNull())
            iconSize = def->icon().actualSize(QSize(32, 32), QIcon::Normal, QIcon::On);
        else
            iconSize = opt.iconSize;
    }
    QSize size;
    bool secondLineEmpty = false;
    const QString caption = text();
    switch (buttonStyle) {
    case Qt::ToolButtonIconOnly:
        // Small buttons are a third of the large height: 90 gives 30.
        size = QSize(large / 3, large / 3);
        break;
    case Qt::ToolButtonTextUnderIcon: {
        const QStringList lines = GridRibbon::CommonStyle::splitString(caption, fm);
        int textWidth = 0;
        for (const QString &line : lines)
            textWidth = qMax(textWidth, fm.size(Qt::TextShowMnemonic, line).width());
        secondLineEmpty = lines.size() < 2 || lines.at(1).isEmpty();
        // The wider of icon and longest line decides. Icon 32 and text 40 give 44 with a popup
        // menu, before the indicator is added below, and 50 without one.
        size = QSize(qMax(iconSize.width(), textWidth) + (menuPopup ? 4 : 10), large);
        break;
    }
    case Qt::ToolButtonTextBesideIcon: {
        const int w = fm.size(Qt::TextShowMnemonic, caption).width() + 2 * fm.horizontalAdvance(QLatin1Char(' '));
        // Icon 16 and caption plus two spaces 60 give 79, or 82 when the popup mode is not
        // InstantPopup.
        int width = iconSize.width() + w + 3;
        if (popupMode() != QToolButton::InstantPopup)
            width += 3;
        size = QSize(width, qMax(large / 3, iconSize.height()));
        break;
    }
    default: {
        const int w = fm.size(Qt::TextShowMnemonic, caption).width() + 2 * fm.horizontalAdvance(QLatin1Char(' '));
        size = QSize(w + 3, large / 3);
        break;
    }
    }
    // Popup buttons get extra width for the menu indicator, except when a caption under the icon
    // leaves its second line empty and the button has a menu.
    if (menuPopup && !(buttonStyle == Qt::ToolButtonTextUnderIcon && secondLineEmpty
                       && (opt.features & QStyleOptionToolButton::HasMenu)))
        size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, this);
    return size.expandedTo(QApplication::globalStrut());
}
