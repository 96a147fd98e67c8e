#pragma once

#include "ZebFrameworkExport.h"

#include <QString>
#include <QVariant>

// The optional ribbon layout values of "LirkSetting.ini". The file beside the program
// gives the installed values; a file of the same name in the user's configuration
// folder (<config>/Gridlift/) holds the user's changes and wins over it, because the
// program folder of an installed application is not writable. Each key sits in a
// section of its own name.
class ZEBFRAMEWORK_EXPORT ZebLirkSettings
{
public:
    static QString fileName() { return QStringLiteral("LirkSetting.ini"); }
    static QString programFile();
    static QString userFile();

    // The user's value, else the program folder's, else the default.
    static QVariant value(const QString &key, const QVariant &defaultValue);
    static bool boolValue(const QString &key, bool defaultValue);
    static int intValue(const QString &key, int defaultValue);
    // Written to the user's file only.
    static bool setUserValue(const QString &key, const QVariant &value);
};
