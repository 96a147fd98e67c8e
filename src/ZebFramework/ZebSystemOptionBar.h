#pragma once

#include "ZebFrameworkExport.h"

#include <QList>
#include <QString>
#include <QToolButton>

class QAction;
namespace GridRibbon { class RibbonBar; }

// The option area at the right end of the page-tab row, and the entries placed there.
class ZEBFRAMEWORK_EXPORT ZebSystemOptionBar
{
public:
    struct Entry
    {
        QAction *action;
        QString menuPath;
    };

    explicit ZebSystemOptionBar(GridRibbon::RibbonBar *bar);
    virtual ~ZebSystemOptionBar();

    void insertAction(QAction *action, const QString &menuPath, Qt::ToolButtonStyle style, const QString &beforeText);
    virtual QAction *addSeparator(const QString &menuPath);
    void removeAction(QAction *action, const QString &menuPath);
    void clear();
    const QList<Entry> &entries() const { return items; }

private:
    GridRibbon::RibbonBar *bar;
    QList<Entry> items;
};
