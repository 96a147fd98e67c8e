#pragma once

#include "ZebFrameworkExport.h"
#include "ZebMainForm.h"

// The application framework's base of a product's main form: system-button entries and
// the reaction to a finished sign-in (the children's commands are refreshed).
class ZEBFRAMEWORK_EXPORT OrbUtilityMainForm : public ZebMainForm
{
    Q_OBJECT
public:
    explicit OrbUtilityMainForm(QWidget *parent = nullptr) : ZebMainForm(parent) {}
    using ZebMainForm::createSystemButton;
    // An entry of the system button's menu (or its backstage), named name.
    QAction *createSystemButton(const QIcon &icon, const QString &caption, const QString &name) override;
    void initUIFacade() override {}
    // Left and right screen limits of the QA helper's placement: the window's edges.
    virtual int getQAAppMinLeftLoc();
    virtual int getQAAppMaxRightLoc();

public slots:
    virtual void slotLoginFinished();
};
