#pragma once

#include "ZebFrameworkExport.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QMenu>
#include <QVector>

class QSignalMapper;
namespace GridRibbon { class RibbonPage; }

// A tool button with a menu of QActions; choosing an action makes it the button's
// default action. popupFlags bit 0: take the first action's icon; bit 1: the text
// follows the current action.
class ZEBFRAMEWORK_EXPORT ZebComboButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ZebComboButton(QWidget *parent = nullptr);
    ~ZebComboButton() override;

    // Ignored for a null action. mapped: the action can become current.
    void addAction(QAction *action, QIcon icon, bool mapped);
    using QWidget::addAction;

    void setPopupFlags(int flags) { popupFlags = flags; }
    int getPopupFlags() const { return popupFlags; }
    QMenu *comboMenu() const { return menu; }
    int getCurrentIndex() const { return currentIndex; }
    QVector<QAction *> mappedActions() const { return actions; }
    GridRibbon::RibbonPage *ribbonPage() const { return page; }

    QSize sizeHint() const override;

protected:
    void actionEvent(QActionEvent *e) override;

private slots:
    void doChangeNameIcon(QString strName);

private:
    QPointer<QMenu> menu; // child of the parent widget
    QAction *layoutPing = nullptr;
    QSignalMapper *mapper = nullptr;
    int currentIndex = -1;
    QVector<QAction *> actions;
    GridRibbon::RibbonPage *page = nullptr;
    bool checkableActions = true;
    int popupFlags = 3;
};
