#pragma once

#include "IZebMainForm.h"
#include "ZebFrameworkExport.h"
#include "ZebMDIChild.h"

#include <RibbonMainWindow.h>

#include <QIcon>
#include <QList>
#include <QPointer>

class QAction;
class QMenu;
class ZebDesktopSettings;
namespace GridRibbon { class OfficeStyle; class RibbonPage; }

// The framework's main window: a ribbon main window around an MDI area of document
// children. initMainForm builds it through overridable steps in a fixed order; the
// active child's frames put their commands on the ribbon through the form's builder.
// The form owns the builder, and closes its children before the builder goes.
class ZEBFRAMEWORK_EXPORT ZebMainForm : public GridRibbon::RibbonMainWindow, public virtual IZebMainForm
{
    Q_OBJECT
public:
    explicit ZebMainForm(QWidget *parent = nullptr);
    ~ZebMainForm() override;

    void initMainForm(const QString &homePath);
    // Saves the desktop settings with the window's geometry and state under
    // getDesktopName() ("DefaultDesktop" when empty) in the program folder, or in the
    // user's configuration folder when that is not writable.
    void saveDesktop();
    // Reads the saved desktop settings back (the user's copy first) and restores the
    // window's geometry and state; false when there is none.
    bool loadDesktop();

    // IZebMainForm
    IZebToolBarBuilder *getToolBarBuilder() override { return toolBarBuilder; }
    void setStatusTexts(QStringList &texts) override;
    QString getDesktopName() override;
    int getSubWindowCount() override;
    IZebMDIChild *getChild(int index) override;
    IZebMDIChild *getActiveChild() override;
    void openDocumentFile(const QString &, int, const QString &, const QString &) override {}
    QString getHomePath() override { return homePath; }
    ZebDesktopSettings *getDesktopSettings() override { return desktopSettings; }
    IZebStatusBar *getStatusBar() override;
    QList<IZebUIFacade *> *getUIFacades() override { return &uiFacades; }
    IZebUIFacade *findUIFacade(const QString &name) override;
    IZebUIFacade *findUIFacadeFor(const QVariant &value) override;
    ZebRibbonBar *getRibbonBar() override;

    virtual void afterInit() {}
    virtual void saveUIState() {}
    virtual QList<ZebMdiSubWindow *> getSubWindows();
    virtual QString windowCaption() { return QString(); }
    virtual void initStage1() {}
    virtual void initStage2() {}
    virtual QAction *createSystemButton(const QString &caption, const QString &name);
    virtual QAction *createSystemButton(const QIcon &icon, const QString &caption, const QString &name);
    virtual void initStage3() {}
    virtual void initStage4() {}
    virtual void initStage5() {}
    virtual void createStatusBar() {}
    virtual void afterChildActivated() {}
    virtual void updateFormState() {}
    virtual void initUIFacade() {}
    virtual IZebToolBarBuilder *createToolBarBuilder() { return nullptr; }

    ZebMdiArea *getMdiArea() const { return mdiArea; }
    ZebMdiSubWindow *getLastActiveSubWindow() const { return lastActiveSubWindow; }
    void setOfficeStyle(GridRibbon::OfficeStyle *style) { officeStyle = style; }

    bool eventFilter(QObject *, QEvent *) override { return false; }

public slots:
    void onMDIChildActive();
    void horArrangeWindow();
    void verArrangeWindow();
    void tabCloseRequested(int index);
    void setActiveSubWindow(QWidget *window);
    void options(QAction *action);
    void hideStatusBar(int state);
    void switchViewMode(int state);
    void switchFrameTheme(int state);
    void setTabPositionLeft(bool state);
    void setTabPositionTop(bool state);
    void setTabPositionBottom(bool state);
    void setTabPositionRight(bool state);
    void maximizeToggle();
    void currentPageChanged(GridRibbon::RibbonPage *page);
    void showQuickAccessMenu(QMenu *menu);

private slots:
    virtual void refreshActionsOfChildFrames();
    void openFile() {}
    void cut() {}
    void copy() {}
    void paste() {}
    void about() {}
    void switchLayoutDirection();
    void focusChanged(QWidget *, QWidget *) {}
    void minimizationChanged(bool) {}
    void updateUserInfoMenu() {}
    void updateWindowMenu() {}

protected:
    void closeEvent(QCloseEvent *event) override;
    void arrange(bool horizontal);
    // Deletes every sub-window now, closed ones awaiting their deferred delete
    // included; a form whose children run code it unloads calls it first.
    void deleteSubWindows();

    QString homePath;
    IZebToolBarBuilder *toolBarBuilder = nullptr; // owned
    ZebMdiArea *mdiArea = nullptr;
    QPointer<ZebMdiSubWindow> lastActiveSubWindow; // forgets a closed sub-window
    GridRibbon::OfficeStyle *officeStyle = nullptr;
    QList<IZebUIFacade *> uiFacades;
    ZebDesktopSettings *desktopSettings = nullptr; // owned
};
