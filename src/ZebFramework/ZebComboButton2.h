#pragma once

#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QObject>
#include <QVector>
#include <QWidget>

class QAction;
class QMenu;
class QSignalMapper;
namespace GridRibbon { class RibbonGroup; }

// A combo built directly on a ribbon group's action: the main action runs the current
// entry of its menu, and choosing an entry makes it current.
class ZEBFRAMEWORK_EXPORT ZebComboButton2 : public QObject
{
    Q_OBJECT
public:
    ZebComboButton2(GridRibbon::RibbonGroup *group, Qt::ToolButtonStyle style);
    ~ZebComboButton2() override;

    QAction *addAction(QIcon icon, QString text, bool mapped);
    QAction *getMainAction() const { return mainAction; }
    QMenu *comboMenu() const { return menu; }
    int getCurrentIndex() const { return currentIndex; }

private slots:
    void doChangeName(QString strName);

private:
    QAction *mainAction = nullptr;
    QMenu *menu = nullptr;
    QSignalMapper *mapper = nullptr;
    int currentIndex = 0;
    QVector<QAction *> actions;
    GridRibbon::RibbonGroup *group = nullptr;
};

// The widget a widget action carries to ask its group for a ZebComboButton2.
class ZEBFRAMEWORK_EXPORT ZebComboButton2Builder : public QWidget
{
    Q_OBJECT
public:
    explicit ZebComboButton2Builder(QWidget *parent = nullptr, Qt::ToolButtonStyle style = Qt::ToolButtonTextUnderIcon);
    ~ZebComboButton2Builder() override;

    // Made on the group the first time; the same combo afterwards.
    ZebComboButton2 *createCombo(GridRibbon::RibbonGroup *group);
    ZebComboButton2 *getCombo() const { return combo; }
    void deleteCombo();
    void setStyle(Qt::ToolButtonStyle s) { style = s; }

private:
    Qt::ToolButtonStyle style;
    ZebComboButton2 *combo = nullptr;
};
