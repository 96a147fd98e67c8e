#pragma once

#include "ZebFrameworkExport.h"

#include <QString>
#include <QStringList>

// The recent-documents list kept in "RecentDocXMLFile.xml":
//   <RecentDocuments><Document path="..."/>...</RecentDocuments>
// newest first. A missing or damaged file reads as an empty list; writing goes through
// a temporary file that replaces the old one only when complete.
class ZEBFRAMEWORK_EXPORT ZebRecentDocuments
{
public:
    // How many documents the list keeps.
    static constexpr int defaultMaxCount = 10;

    static QString fileName() { return QStringLiteral("RecentDocXMLFile.xml"); }
    // In the user's configuration folder (<config>/Gridlift/).
    static QString defaultPath();

    static QStringList load(const QString &path);
    static bool save(const QString &path, const QStringList &files);
    // The list with file moved to the front (once), cut to maxCount.
    static QStringList added(const QStringList &files, const QString &file, int maxCount = defaultMaxCount);
};
