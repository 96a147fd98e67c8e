#pragma once

#include "OrbPdfViewerExport.h"

#include <QImage>
#include <QString>
#include <QStringList>

// Loads a picture file (PNG, BMP, JPEG, GIF) the one way the whole system reads pictures:
// through QImageReader with the file's own orientation applied (JPEG EXIF), so the viewer's
// pixel coordinates and any later crop of the same file agree. Thread-safe.
class ORBPDFVIEWER_EXPORT ZebPictureLoader
{
public:
    // The decoded picture, or a null image with *reason set to a text the user can be shown.
    static QImage load(const QString &path, QString *reason = nullptr);
    // Starts decoding path on a thread of its own; the next load() of that path takes the
    // result (waiting for it if need be) instead of decoding the file itself.
    static void loadAhead(const QString &path);

    // Image formats (as QImageReader names them) that count as pictures.
    static QStringList supportedFormats();
};
