#include "ZebPictureLoader.h"

#include <QCoreApplication>
#include <QImageReader>

namespace {
// Pictures above this are refused before decoding (about 1 GB as 32-bit pixels).
constexpr qint64 MaxPicturePixels = 256LL * 1024 * 1024;
}

QStringList ZebPictureLoader::supportedFormats()
{
    return {QStringLiteral("png"), QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("gif")};
}

QImage ZebPictureLoader::load(const QString &path, QString *reason)
{
    auto fail = [reason](const char *text) {
        if (reason)
            *reason = QCoreApplication::translate("ZebPdfViewer", text);
        return QImage();
    };
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QString format = QString::fromLatin1(reader.format()).toLower();
    if (format.isEmpty()) {
        if (!reader.device() || !reader.device()->isReadable())
            return fail("The file cannot be found or read.");
        return fail("The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF).");
    }
    if (!supportedFormats().contains(format == QLatin1String("jpg") ? QStringLiteral("jpeg") : format))
        return fail("The file is neither a PDF document nor a supported picture (PNG, BMP, JPEG, GIF).");
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPicturePixels)
        return fail("The picture is too large to be shown.");
    QImage image = reader.read();
    if (image.isNull())
        return fail("The picture is damaged and cannot be read.");
    return image;
}
