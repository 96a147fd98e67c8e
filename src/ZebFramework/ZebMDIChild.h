#pragma once

#include "IZebMainForm.h"
#include "ZebFrameworkExport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

class IZebService;
class QHBoxLayout;
class ZebFrame;
class ZebWorkSpaceFrame;

// The main form's MDI area; a close request on its tab bar is reported as tabCloseRequested.
class ZEBFRAMEWORK_EXPORT ZebMdiArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit ZebMdiArea(QWidget *parent = nullptr);

signals:
    void tabCloseRequested(int index);

protected:
    void childEvent(QChildEvent *event) override;
};

// What a sub-window's companion hears when its sub-window gains or keeps the focus.
class ZEBFRAMEWORK_EXPORT ZebMdiCompanion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activated();
    void deactivated();
    void reactivated();
};

// A sub-window that knows its child and an optional companion.
class ZEBFRAMEWORK_EXPORT ZebMdiSubWindow : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit ZebMdiSubWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Makes the child's widget the sub-window's widget.
    void setChild(IZebMDIChild *child);

    QPointer<ZebMdiCompanion> companion;
    IZebMDIChild *child = nullptr;
};

// A document child: hosts one root frame (a workspace) bound to the main form's
// builder, status bar and desktop settings.
class ZEBFRAMEWORK_EXPORT ZebMDIChild : public QWidget, public virtual IZebMDIChild
{
    Q_OBJECT
    Q_INTERFACES(IZebMDIChild)
public:
    ZebMDIChild(IZebMainForm *owner, IZebUIPluginFacadeManager *facadeManager);
    ~ZebMDIChild() override;

    QString getCaption() override;
    void beforeClose() override {}
    void applyCustomMainForm() override;
    void refreshActions() override;
    void activateWorkspace() override;
    void deactivateWorkspace() override;
    void showRibbonPage(const QString &title) override;
    IZebFrame *getFrame() override;

    virtual void setupContent(IZebService *service, IZebUIFacade *facade);
    virtual void getStatusBarTexts(QStringList &texts);
    virtual void refreshIcons();
    virtual void rebuildToolBars();
    virtual ZebWorkSpaceFrame *createContentWidget() = 0;
    virtual bool canClose();

    ZebWorkSpaceFrame *getContent() const;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    IZebMainForm *owner;
    IZebUIPluginFacadeManager *facadeManager;
    QPointer<ZebWorkSpaceFrame> content;
    QHBoxLayout *layout;
};
