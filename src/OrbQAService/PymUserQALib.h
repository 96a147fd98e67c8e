#pragma once

#include "OrbQAServiceExport.h"
#include "OrbWindowHandle.h"

#include <QObject>
#include <QString>

#include <string>

class QLibrary;

// The link to the QA component: what InitUserQALib was given, and the link
// library once onUpdateFinished has loaded and initialised it. Lives on the
// thread that called InitUserQALib; the library stays loaded for the process.
class ORBQASERVICE_EXPORT PymUserQALib : public QObject
{
    Q_OBJECT

public:
    PymUserQALib(const QString &userName, const QString &account, OrbWindowHandle window, int left,
                 int right, int top, const QString &firstText, const QString &secondText);
    // Deletes the run marker, ending this process's hold on it.
    ~PymUserQALib() override;

    void setArguments(const QString &userName, const QString &account, OrbWindowHandle window,
                      int left, int right, int top, const QString &firstText,
                      const QString &secondText);

    QLibrary *library() const;
    bool isLoaded() const;

    // True from the start of the update thread until it has ended or this
    // object has handled its updateFinished.
    bool isUpdatePending() const;
    void setUpdatePending(bool pending);

public slots:
    // Loads the link library from the installation folder and initialises it.
    void onUpdateFinished();

private:
    QLibrary *m_library = nullptr;
    OrbWindowHandle m_window = 0;
    int m_left = 0;
    int m_right = 0;
    int m_top = 0;
    std::u16string m_firstText;
    std::u16string m_secondText;
    QString m_userName;
    QString m_account;
    bool m_updatePending = false;
};
