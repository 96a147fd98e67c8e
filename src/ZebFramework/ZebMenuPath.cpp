/*
 * Walks a path from a widget down through its actions, one name per level, and finds or builds the
 * chain of menus. A separate lookup finds a single action by its text.
 */
#include "ZebMenuPath_p.h"

#include <ZebCommon.h>

#include <QAction>
#include <QMenu>

namespace ZebMenuPath {

namespace {

bool same(const QString &a, const QString &b, Match match)
{
    return match == Match::Exact ? a == b : sameStr(a, b);
}

QMenu *newMenu(const QString &title, QWidget *parent, QWidget *forwardTo)
{
    auto *menu = new QMenu(title, parent);
    menu->setContextMenuPolicy(Qt::CustomContextMenu);
    // forwardTo is the widget the walk started from, so one handler there hears requests from
    // menus at any depth.
    QObject::connect(menu, &QWidget::customContextMenuRequested, forwardTo, &QWidget::customContextMenuRequested);
    return menu;
}

} // namespace

QMenu *resolve(QWidget *widget, const QString &path, bool create, Match match)
{
    if (!widget || path.isEmpty())
        return nullptr;
    // For "File|Recent", the first round searches the widget's actions for "File", the second
    // searches that menu's actions for "Recent".
    const QStringList names = path.split(QLatin1Char('|'));
    QWidget *current = widget;
    QMenu *result = nullptr;
    for (const QString &name : names) {
        QAction *found = nullptr;
        const QList<QAction *> actions = current->actions();
        for (QAction *a : actions) {
            if (same(a->objectName(), name, match)) {
                found = a;
                break;
            }
        }
        // Texts are tried only after all object names have failed, so an object name on a later
        // action beats a matching text on an earlier one.
        if (!found) {
            for (QAction *a : actions) {
                if (same(a->text(), name, match)) {
                    found = a;
                    break;
                }
            }
        }
        QMenu *menu = nullptr;
        if (found) {
            menu = found->menu();
            // A plain action on the path becomes a sub-menu. It keeps its own text, so the menu
            // needs no title.
            if (!menu && create) {
                menu = newMenu(QString(), current, widget);
                found->setMenu(menu);
            }
        } else if (create) {
            if (auto *parentMenu = qobject_cast<QMenu *>(current)) {
                menu = newMenu(name, parentMenu, widget);
                parentMenu->addMenu(menu);
            } else {
                menu = newMenu(name, current, widget);
                current->addAction(menu->menuAction());
            }
        }
        // Without create, the first missing level ends the walk.
        if (!menu)
            return nullptr;
        result = menu;
        current = menu;
    }
    return result;
}

QAction *findBefore(QWidget *widget, const QString &text)
{
    if (!widget || text.isEmpty())
        return nullptr;
    for (QAction *a : widget->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

} // namespace ZebMenuPath
