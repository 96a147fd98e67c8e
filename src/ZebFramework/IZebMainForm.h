/*
 * Declares the abstract host side of the framework, so that frames and plug-ins can work without
 * knowing the concrete window classes. The main form gives access to its UI facades, a facade
 * creates document children, and a child leads on to its frame. Facades can be looked up by name
 * or by a value.
 */
#pragma once

#include "ZebFrameworkExport.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class IZebFrame;
class IZebMDIChild;
class IZebStatusBar;
class IZebToolBarBuilder;
class IZebUIPluginFacadeManager;
class ZebDesktopSettings;
class ZebRibbonBar;

// A UI facade of the host: makes document children and hands out the plug-in facades.
class ZEBFRAMEWORK_EXPORT IZebUIFacade
{
public:
    virtual ~IZebUIFacade();
    // The flag and the two trailing strings have the same types and names as in openDocumentFile.
    virtual IZebMDIChild *createMDIChild(const QString &text, int flag, const QString &first,
                                         const QString &second) = 0;
    virtual QString getFacadeName() = 0;
    virtual bool canHandle(const QVariant &value) = 0;
    virtual IZebUIPluginFacadeManager *pluginFacadeManager() = 0;
};

// The main form as frames, facades and children reach it.
class ZEBFRAMEWORK_EXPORT IZebMainForm
{
public:
    virtual ~IZebMainForm();
    virtual IZebToolBarBuilder *getToolBarBuilder() = 0;
    // The list is passed by non-const reference, so an implementation can change the caller's
    // copy.
    virtual void setStatusTexts(QStringList &texts) = 0;
    virtual QString getDesktopName() = 0;
    virtual int getSubWindowCount() = 0;
    virtual IZebMDIChild *getChild(int index) = 0;
    virtual IZebMDIChild *getActiveChild() = 0;
    virtual void openDocumentFile(const QString &fileName, int flag, const QString &first,
                                  const QString &second) = 0;
    virtual QString getHomePath() = 0;
    virtual ZebDesktopSettings *getDesktopSettings() = 0;
    virtual IZebStatusBar *getStatusBar() = 0;
    // This returns a pointer to a list, not a copy, so a caller that edits it changes what other
    // holders of that pointer see.
    virtual QList<IZebUIFacade *> *getUIFacades() = 0;
    virtual IZebUIFacade *findUIFacade(const QString &name) = 0;
    virtual IZebUIFacade *findUIFacadeFor(const QVariant &value) = 0;
    virtual ZebRibbonBar *getRibbonBar() = 0;
};

// A document child window of the main form's MDI area.
class ZEBFRAMEWORK_EXPORT IZebMDIChild
{
public:
    virtual ~IZebMDIChild();
    virtual QString getCaption() = 0;
    virtual void beforeClose() = 0;
    virtual void applyCustomMainForm() = 0;
    virtual void refreshActions() = 0;
    virtual void activateWorkspace() = 0;
    virtual void deactivateWorkspace() = 0;
    virtual void showRibbonPage(const QString &title) = 0;
    virtual IZebFrame *getFrame() = 0;
};

// Lets qobject_cast find this interface on a QObject whose class names it in Q_INTERFACES; the
// interface itself does not derive from QObject.
Q_DECLARE_INTERFACE(IZebMDIChild, "IZebMDIChild")
