#pragma once

#include <IZebMainForm.h>
#include <IZebUIPlugin.h>

#include <QList>

class QLibrary;

// The host's UI facade: loads the plug-in library from the program folder (once) and
// makes the document children, each showing the engine's workspace frame.
class QuillUIFacade : public IZebUIFacade, public IZebUIPluginFacadeManager
{
public:
    explicit QuillUIFacade(IZebMainForm *owner);
    ~QuillUIFacade() override;

    IZebMDIChild *createMDIChild(const QString &text, int flag, const QString &first, const QString &second) override;
    QString getFacadeName() override { return QString(); }
    bool canHandle(const QVariant &) override { return false; }
    IZebUIPluginFacadeManager *pluginFacadeManager() override { return this; }

    QList<IZebUIPluginFacade *> getFacades() override { return m_facades; }

    static QString pluginFileName();
    // Loads the plug-in unless the same file is loaded already. A missing file, a
    // library that does not load or a missing entry point leave the list empty.
    void loadPlugin();
    // Why the last load left the list empty; empty after a good load.
    QString loadError() const { return m_loadError; }

private:
    IZebMainForm *m_pOwner = nullptr;
    QLibrary *m_pLibrary = nullptr;
    QList<IZebUIPluginFacade *> m_facades;
    QString m_loadError;
};
