/*
 * Lays down what a document window must supply and what it gets in return. A subclass creates the
 * root frame in createContentWidget; setupContent connects that frame to the main form, and the
 * IZebMDIChild calls are then forwarded to it.
 */
#pragma once

#include "IZebMainForm.h"
#include "ZebFrameworkExport.h"
#include "ZebMdiArea.h"
#include "ZebMdiSubWindow.h"

#include <QPointer>
#include <QWidget>

class IZebService;
class QHBoxLayout;
class ZebFrame;
class ZebWorkSpaceFrame;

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
    // Called by setupContent, which makes the child the parent of the result. Null leaves the
    // child without content.
    virtual ZebWorkSpaceFrame *createContentWidget() = 0;
    virtual bool canClose();

    ZebWorkSpaceFrame *getContent() const;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Not owned; setupContent copes with null.
    IZebMainForm *owner;
    IZebUIPluginFacadeManager *facadeManager;
    // Turns null when the frame is deleted elsewhere, hence the tests before its use.
    QPointer<ZebWorkSpaceFrame> content;
    QHBoxLayout *layout;
};
