/*
 * Reads, writes and reorders a list of document paths stored as a small XML file. The functions
 * share no state and work only on their arguments, so the result of load() can pass through
 * added() and on to save(). Only added() limits the length; reading and writing take whatever they
 * are given.
 */
#include "ZebRecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtDebug>

namespace {
const QString rootElement = QStringLiteral("RecentDocuments");
const QString documentElement = QStringLiteral("Document");
const QString pathAttribute = QStringLiteral("path");
}

QString ZebRecentDocuments::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Gridlift/")
           + fileName();
}

QStringList ZebRecentDocuments::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    QXmlStreamReader xml(&file);
    QStringList files;
    if (!xml.readNextStartElement() || xml.name() != rootElement) {
        qWarning("The recent-documents file %s is not a recent-documents list; it is ignored.", qPrintable(path));
        return QStringList();
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == documentElement) {
            const QString p = xml.attributes().value(pathAttribute).toString();
            // Empty paths are dropped and the first of several equal paths wins, so A, B, A loads
            // as A, B.
            if (!p.isEmpty() && !files.contains(p))
                files.append(p);
        }
        // Moves past this element's end tag. Otherwise the next readNextStartElement() would meet
        // that tag, return false and end the loop after one entry.
        xml.skipCurrentElement();
    }
    // Malformed XML shows up only once the reader reaches it, so entries already gathered are
    // discarded too.
    if (xml.hasError()) {
        qWarning("The recent-documents file %s is damaged (%s); it is ignored.", qPrintable(path),
                 qPrintable(xml.errorString()));
        return QStringList();
    }
    return files;
}

bool ZebRecentDocuments::save(const QString &path, const QStringList &files)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(rootElement);
    for (const QString &f : files) {
        xml.writeStartElement(documentElement);
        xml.writeAttribute(pathAttribute, f);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList ZebRecentDocuments::added(const QStringList &files, const QString &file, int maxCount)
{
    QStringList result = files;
    // Removing before prepending keeps the path unique: adding B to A, B, C gives B, A, C.
    result.removeAll(file);
    result.prepend(file);
    // A negative maxCount counts as 0, which empties the list and ends the loop there; compared
    // directly, -1 would ask an empty list to remove its last item.
    while (result.size() > qMax(0, maxCount))
        result.removeLast();
    return result;
}
