#pragma once

#include "ZebFrameworkExport.h"
#include "ZebMainForm.h"
#include "ZebWorkSpaceFrame.h"

// The application framework's frames between the frame framework and the product.

// Base of a product's module frames: refreshes its commands' states on request.
class ZEBFRAMEWORK_EXPORT OrbUtilityModuleFrame : public ZebFrame
{
    Q_OBJECT
public:
    explicit OrbUtilityModuleFrame(QWidget *parent = nullptr) : ZebFrame(parent) {}
    // Lets the context menu follow the frame's custom context-menu requests.
    void initialize() override;
    void updateActions() override {}
};

// Base of a product's workspace frame.
class ZEBFRAMEWORK_EXPORT OrbUtilityWorkSpaceFrame : public ZebWorkSpaceFrame
{
    Q_OBJECT
public:
    explicit OrbUtilityWorkSpaceFrame(QWidget *parent = nullptr) : ZebWorkSpaceFrame(parent) {}
    void initialize() override;
    void updateActions() override {}
};

// Base of a product's main form: system-button entries and the reaction to a finished
// sign-in (the children's commands are refreshed).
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
