#pragma once

#include "OrbFrameworkExport.h"

#include <IOrbSingleton.h>

#include <QString>

// Kind of application information. A plain int so callers may pass the number.
using OrbAppInfoType = int;
enum OrbAppInfoKind : int {
    // <program folder>/images/style/ : images of the widget and ribbon style
    OrbAppInfoStyleImageDir = 3,
    // Documents/Gridlift/ of the user (QStandardPaths::DocumentsLocation): default save folder
    OrbAppInfoDefaultSaveDir = 4,
    // <program folder>/images/product/ : the product's own images
    OrbAppInfoProductImageDir = 12,
    // "3.50" of the version "1.0.3.50": printed second in the version line
    OrbAppInfoVersionBuild = 22,
    // "1.0" of the version "1.0.3.50": printed first
    OrbAppInfoVersionRelease = 23,
};

// Application information answered by kind; reached as
// IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(kind).
// Folders end in a separator ("/"), so file names are appended directly;
// the program folder is ZebCommon's exePath(). Unknown kinds answer "".
class ORBFRAMEWORK_EXPORT OrbAppInfo : public IOrbSingleton<OrbAppInfo>
{
    friend class IOrbSingleton<OrbAppInfo>;

public:
    QString appInfoData(OrbAppInfoType type) const;

    // The full version text, "1.0.3.50".
    static QString versionText();

protected:
    OrbAppInfo() = default;
    ~OrbAppInfo() override = default;
};
