#pragma once

#include "IZebToolBar.h"
#include "ZebFrameworkExport.h"

#include <QPointer>

class QMenu;
class QWidget;

// A frame's context menu over its action container; commands go into sub-menus
// addressed by "|" paths, created on first use.
class ZEBFRAMEWORK_EXPORT ZebMenuBar : public IZebMenuBar
{
public:
    ZebMenuBar(ZebActionContainer *container, QWidget *frameWidget);
    ~ZebMenuBar() override;

    void addAction(const QString &menuPath, const QString &name) override;
    void addActionFrom(const QString &menuPath, const QString &name, ZebActionContainer *other) override;
    void addSeparator(const QString &menuPath) override;
    void removeAction(const QString &menuPath, const QString &name) override;
    void clear() override;

    QMenu *menu() const { return rootMenu; }

private:
    QMenu *menuFor(const QString &menuPath, bool create) const;

    ZebActionContainer *container;
    QPointer<QMenu> rootMenu;
};
