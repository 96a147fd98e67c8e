// Renders the program's images from the SVG sources listed in a manifest.
//   orb_render_assets <manifest> <svg folder> <program folder>
// Exit code 0 when every entry was written.

#include "OrbAnimations.h"
#include "OrbGifWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// Maps a manifest kind to its output folder; the empty result for an unknown kind is what main()
// tests to reject the entry.
QString folderFor(const QString &kind)
{
    if (kind == QLatin1String("style"))
        return QStringLiteral("images/style/");
    if (kind == QLatin1String("product"))
        return QStringLiteral("images/product/");
    if (kind == QLatin1String("theme"))
        return QStringLiteral("images/themes/default/");
    return QString();
}

// "#RRGGBB", "#RRGGBB/opacity" or "none" as SVG paint attributes for the token.
QByteArray substitute(QByteArray svg, const QByteArray &token, const QString &colour)
{
    // The whole attribute with its braces is matched, so for the token "ink" only fill="{ink}" and
    // stroke="{ink}" change and fixed colours stay.
    const QByteArray attr = "fill=\"{" + token + "}\"";
    const QByteArray strokeAttr = "stroke=\"{" + token + "}\"";
    QByteArray value = colour.toLatin1();
    QByteArray opacity;
    const int slash = value.indexOf('/');
    // "#0A69B8/0.5" splits into the colour #0A69B8 and the opacity 0.5, which becomes a separate
    // fill-opacity or stroke-opacity attribute.
    if (slash >= 0) {
        opacity = value.mid(slash + 1);
        value = value.left(slash);
    }
    QByteArray fill = "fill=\"" + value + "\"";
    QByteArray stroke = "stroke=\"" + value + "\"";
    if (!opacity.isEmpty()) {
        fill += " fill-opacity=\"" + opacity + "\"";
        stroke += " stroke-opacity=\"" + opacity + "\"";
    }
    svg.replace(attr, fill);
    svg.replace(strokeAttr, stroke);
    return svg;
}

// Stretches the drawing to w by h on a transparent ground. Unreadable SVG gives a null image, as
// does a width or height of 0, which is what toInt() makes of a manifest field that is no number.
QImage renderSvg(const QByteArray &svg, int w, int h)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, w, h));
    return image;
}

// Creates missing folders and replaces an existing file. A failed mkpath() is not tested by
// itself; it shows when the file cannot be opened. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Encodes in memory, because ico() needs the byte count of an image before it can write the
// directory.
QByteArray png(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// An ICO holding PNG-compressed images (accepted since Windows Vista).
QByteArray ico(const QList<QImage> &images)
{
    // The directory comes first in the file but refers to the image data, so both are collected
    // side by side and joined at the end.
    QByteArray head;
    QByteArray body;
    auto put16 = [](QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    // The low half goes first, which together with put16 gives little-endian order.
    auto put32 = [&](QByteArray &b, quint32 v) { put16(b, int(v & 0xFFFF)); put16(b, int(v >> 16)); };
    put16(head, 0);
    put16(head, 1);
    put16(head, images.size());
    // Image data starts after the 6-byte header and 16 bytes per image. Two images give 38; if the
    // first PNG takes 500 bytes, the second starts at 538.
    const int offset0 = 6 + 16 * images.size();
    for (const QImage &image : images) {
        const QByteArray data = png(image);
        // The size field is one byte, and the format reads 0 as 256.
        head.append(char(image.width() >= 256 ? 0 : image.width()));
        head.append(char(image.height() >= 256 ? 0 : image.height()));
        head.append(char(0));
        head.append(char(0));
        put16(head, 1);
        put16(head, 32);
        put32(head, quint32(data.size()));
        put32(head, quint32(offset0 + body.size()));
        body.append(data);
    }
    return head + body;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, which picks its platform plugin
    // then; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object exists, since Qt removes the options it knows from argc
    // and argv.
    if (argc != 4) {
        std::fprintf(stderr, "usage: orb_render_assets <manifest> <svg folder> <program folder>\n");
        return 2;
    }
    const QString manifest = QString::fromLocal8Bit(argv[1]);
    const QDir svgDir(QString::fromLocal8Bit(argv[2]));
    const QDir outDir(QString::fromLocal8Bit(argv[3]));

    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    int written = 0;
    int lineNo = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        ++lineNo;
        QString line = in.readLine().trimmed();
        // Only a leading # marks a comment, so colours such as #333333 can stand in later fields.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // "\ " keeps a blank inside a file name.
        line.replace(QStringLiteral("\\ "), QStringLiteral("\x01"));
        QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")));
        for (QString &field : f)
            field.replace(QLatin1Char('\x01'), QLatin1Char(' '));
        // Reports and counts without stopping, so one run lists all the bad entries with their
        // line numbers.
        auto fail = [&](const char *why) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, why);
            ++failures;
        };
        // The size test comes first because f[1] may not exist; four fields also cover the f[3]
        // read by the branches below.
        if (f.size() < 4 || folderFor(f[1]).isEmpty()) {
            fail("bad entry");
            continue;
        }
        const QString target = outDir.filePath(folderFor(f[1]) + f[2]);

        if (f[0] == QLatin1String("png") && f.size() == 8) {
            QFile source(svgDir.filePath(f[3]));
            if (!source.open(QIODevice::ReadOnly)) {
                fail("missing source");
                continue;
            }
            QByteArray svg = substitute(source.readAll(), "ink", f[6]);
            svg = substitute(svg, "bg", f[7]);
            const int w = f[4].toInt(), h = f[5].toInt();
            const QImage one = renderSvg(svg, w, h);
            // Rendered anew from the vectors instead of scaled up, so the double size stays sharp.
            const QImage two = renderSvg(svg, 2 * w, 2 * h);
            // Cuts the last four characters, so the target name is expected to end in ".png".
            const QString twoPath = target.left(target.size() - 4) + QStringLiteral("@2x.png");
            if (one.isNull() || !writeFile(target, png(one)) || !writeFile(twoPath, png(two))) {
                fail("cannot render");
                continue;
            }
            written += 2;
        } else if (f[0] == QLatin1String("ico") && f.size() == 5) {
            QFile source(svgDir.filePath(f[3]));
            if (!source.open(QIODevice::ReadOnly)) {
                fail("missing source");
                continue;
            }
            const QByteArray svg = source.readAll();
            // The fifth field lists square sizes: "16,32,256" gives three images, stored in that
            // order.
            QList<QImage> images;
            for (const QString &size : f[4].split(QLatin1Char(',')))
                images.append(renderSvg(svg, size.toInt(), size.toInt()));
            if (!writeFile(target, ico(images))) {
                fail("cannot write");
                continue;
            }
            ++written;
        } else if (f[0] == QLatin1String("gif") && f.size() == 6) {
            const int w = f[4].toInt(), h = f[5].toInt();
            QVector<OrbAnimations::Frame> frames;
            if (f[3] == QLatin1String("loader"))
                frames = OrbAnimations::loader(w, h);
            // Covers a name other than "loader", for which frames was never filled.
            if (frames.isEmpty()) {
                fail("unknown animation");
                continue;
            }
            OrbGifWriter gif(w, h);
            for (const auto &frame : frames)
                gif.addFrame(frame.image, frame.delay);
            if (!writeFile(target, gif.encode())) {
                fail("cannot write");
                continue;
            }
            ++written;
        } else {
            fail("bad entry");
        }
    }
    std::printf("orb_render_assets: %d files written, %d failures\n", written, failures);
    return failures == 0 ? 0 : 1;
}
