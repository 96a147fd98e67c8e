/*
 * Answers folder paths and version parts by kind. The image folders hang off the program folder,
 * the save folder off the user's documents, and both version parts come from splitting one text.
 * Nothing is cached, and no folder is created here.
 */
#include "OrbAppInfo.h"

#include <GridliftNames.h>
#include <ZebCommon.h>

#include <QStandardPaths>

QString OrbAppInfo::versionText()
{
    return QStringLiteral(GRIDLIFT_VERSION_TEXT);
}

QString OrbAppInfo::appInfoData(OrbAppInfoType type) const
{
    switch (type) {
    case OrbAppInfoStyleImageDir:
        return exePath() + QStringLiteral("images/style/");
    case OrbAppInfoProductImageDir:
        return exePath() + QStringLiteral("images/product/");
    case OrbAppInfoDefaultSaveDir: {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Without a documents folder the home folder takes its place, as an empty prefix would
        // leave just "/Gridlift/".
        if (documents.isEmpty())
            documents = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
        return documents + QStringLiteral("/Gridlift/");
    }
    case OrbAppInfoVersionRelease:
    case OrbAppInfoVersionBuild: {
        // "1.0.3.50": release "1.0", build "3.50".
        const QStringList parts = versionText().split(QLatin1Char('.'));
        // A version with fewer than two parts still splits: "1" gives release "1" and an empty
        // build.
        const int split = qMin(2, parts.size());
        const QStringList release = parts.mid(0, split);
        const QStringList build = parts.mid(split);
        return (type == OrbAppInfoVersionRelease ? release : build).join(QLatin1Char('.'));
    }
    default:
        return QString();
    }
}
