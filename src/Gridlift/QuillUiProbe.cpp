/*
 * Takes a snapshot of the visible top-level windows on a timer and writes it as one compact JSON
 * object, replacing the one before. Each window carries its buttons, labels, trees and line edits,
 * plus menu items and the viewer if it has them. Rectangles are in global screen coordinates, so a
 * test can click at them directly. The state is read from the live widgets each time, with nothing
 * kept between two snapshots.
 */
#include "QuillUiProbe.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {
constexpr int IntervalMs = 200;

QJsonObject rectOf(const QRect &r)
{
    return QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}};
}

QJsonObject globalRect(const QWidget *w)
{
    return rectOf(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

QJsonArray buttonsOf(const QWidget *top)
{
    QJsonArray buttons;
    for (QAbstractButton *b : top->findChildren<QAbstractButton *>()) {
        // findChildren also goes into dialogs parented to this window; the window() test leaves
        // those to their own entry, so a button is not listed twice.
        if (!b->isVisible() || b->window() != top)
            continue;
        QString name = b->objectName();
        // A button driven by a default action is reported under the action's object name, in place
        // of its own.
        if (auto *tool = qobject_cast<QToolButton *>(b); tool && tool->defaultAction())
            name = tool->defaultAction()->objectName();
        buttons.append(QJsonObject{{"name", name}, {"text", b->text()}, {"tip", b->toolTip()}, {"enabled", b->isEnabled()},
                                   {"checked", b->isChecked()}, {"rect", globalRect(b)}});
    }
    return buttons;
}

QJsonArray labelsOf(const QWidget *top)
{
    QJsonArray labels;
    for (QLabel *l : top->findChildren<QLabel *>()) {
        if (l->isVisible() && l->window() == top && !l->text().isEmpty())
            labels.append(l->text());
    }
    return labels;
}
} // namespace

// The probe becomes a child of parent, which deletes it; without the variable no object and no
// timer exist.
void QuillUiProbe::startIfRequested(QObject *parent)
{
    const QString file = qEnvironmentVariable("GRIDLIFT_UI_PROBE");
    if (!file.isEmpty())
        new QuillUiProbe(file, parent);
}

QuillUiProbe::QuillUiProbe(const QString &file, QObject *parent)
    : QObject(parent)
    , m_file(file)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &QuillUiProbe::write);
    m_timer->start(IntervalMs);
}

void QuillUiProbe::write()
{
    QJsonObject state;
    QJsonArray windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QJsonObject window{{"class", top->metaObject()->className()},
                           {"title", top->windowTitle()},
                           {"rect", globalRect(top)},
                           {"active", top->isActiveWindow()},
                           {"modal", top == QApplication::activeModalWidget()},
                           {"buttons", buttonsOf(top)},
                           {"labels", labelsOf(top)}};
        // An open popup menu is a top-level window itself. Action geometry is relative to the menu
        // and is mapped to the screen here.
        if (auto *menu = qobject_cast<QMenu *>(top)) {
            QJsonArray items;
            for (QAction *a : menu->actions())
                items.append(QJsonObject{{"text", a->text()}, {"enabled", a->isEnabled()},
                                         {"rect", rectOf(QRect(menu->mapToGlobal(menu->actionGeometry(a).topLeft()),
                                                               menu->actionGeometry(a).size()))}});
            window.insert("menu", items);
        }
        for (QGraphicsView *view : top->findChildren<QGraphicsView *>()) {
            if (!view->isVisible() || view->window() != top || !view->inherits("ZebPdfViewer"))
                continue;
            // The page in viewport coordinates, which can reach beyond the viewport: with the
            // viewport at x 100 on the screen and the page's left edge at -50, the page is
            // reported at x 50.
            const QRect page = view->mapFromScene(view->sceneRect()).boundingRect();
            window.insert("viewer", QJsonObject{
                                        {"rect", globalRect(view->viewport())},
                                        {"page", rectOf(QRect(view->viewport()->mapToGlobal(page.topLeft()), page.size()))},
                                        {"items", view->scene() ? view->scene()->items().size() : 0}});
        }
        QJsonArray trees;
        for (QTreeWidget *list : top->findChildren<QTreeWidget *>()) {
            if (!list->isVisible() || list->window() != top)
                continue;
            QJsonArray items;
            // Walks nested items too; one inside a collapsed branch has an empty rectangle, so its
            // w and h are 0.
            for (QTreeWidgetItemIterator it(list); *it; ++it) {
                const QRect r = list->visualItemRect(*it);
                items.append(QJsonObject{{"text", (*it)->text(0)}, {"current", list->currentItem() == *it},
                                         {"rect", rectOf(QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size()))}});
            }
            trees.append(items);
        }
        window.insert("trees", trees);
        QJsonArray edits;
        for (QLineEdit *edit : top->findChildren<QLineEdit *>()) {
            if (edit->isVisible() && edit->window() == top)
                edits.append(QJsonObject{{"name", edit->objectName()}, {"text", edit->text()}, {"rect", globalRect(edit)}});
        }
        window.insert("edits", edits);
        windows.append(window);
    }
    state.insert("windows", windows);
    // QSaveFile renames its temporary file on commit, so a reader finds a whole snapshot. If the
    // file cannot be opened, this one is skipped and the next tick tries again.
    QSaveFile out(m_file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
        out.commit();
    }
}
