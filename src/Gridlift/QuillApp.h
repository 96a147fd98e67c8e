#pragma once

#include <OrbUtilityApp.h>

#include <QString>

// The Gridlift application object: answers the framework's product questions, makes
// the engine and the main form, and runs the start-up: style, main form, start file or
// guide, login prompt, event loop.
class QuillApp : public OrbUtilityApp
{
    Q_OBJECT
public:
    QuillApp(int &argc, char **argv, int flags = ApplicationFlags);

    virtual QString appCode() const { return QStringLiteral("Quill"); }
    virtual QString appNumber() const { return QStringLiteral("-106003"); }
    virtual QString appCodeVersion() const { return QStringLiteral("1.0"); }
    int runApp() override;
    QString appName() const override { return QStringLiteral("Gridlift"); }
    virtual QString appBrand() const { return QStringLiteral("Navim"); }
    virtual QString trackingId() const;
    virtual bool frameworkQuery1() const { return true; }
    virtual bool frameworkQuery2() const { return false; }
    virtual bool frameworkQuery3(int &value) const
    {
        value = 3;
        return true;
    }

    void setStartFile(const QString &file);
    QString startFile() const { return m_strStartFile; }

public slots:
    void slotLoginPrompt();

protected:
    OrbEngine *createEngine() override;
    QWidget *createMainForm() override;

private slots:
    // A later start handed its file over: open it and come to the front.
    void slotOpenRequested(const QString &file);

private:
    QString m_strStartFile;
};
