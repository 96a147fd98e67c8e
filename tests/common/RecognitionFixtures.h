// Fixtures shared by the tests of the recognition client and of the recognition service.
#pragma once

#include <OrbOCRClient.h>

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace testfixtures {

// A ruled table of rows x 3 cells ("Row n", n*7, n*1000), saved as JPEG at path the way
// the worker saves its picture. Returns the path.
inline QString writeRuledTablePicture(const QString &path, int rows)
{
    QImage image(800, 40 + rows * 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 2));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRect cell(20 + c * 250, 20 + r * 60, 250, 60);
            p.drawRect(cell);
            p.drawText(cell.adjusted(12, 0, -12, 0), Qt::AlignVCenter,
                       c == 0 ? QString("Row %1").arg(r + 1) : QString::number((r + 1) * (c == 1 ? 7 : 1000)));
        }
    }
    p.end();
    image.save(path);
    return path;
}

// Records the client's signals in the test thread, in arrival order: "uploaded",
// "page N", "finished", "error".
class ClientRecorder : public QObject
{
public:
    QStringList events;
    QString resultPath;
    QString errorText;

    void watch(OrbOCRClient *client)
    {
        connect(client, &OrbOCRClient::fileUploaded, this, [this](QString) { events << "uploaded"; });
        connect(client, &OrbOCRClient::pageOcred, this, [this](QString, int page, QString path) {
            events << QString("page %1").arg(page);
            resultPath = path;
        });
        connect(client, &OrbOCRClient::finished, this, [this](QString) { events << "finished"; });
        connect(client, &OrbOCRClient::error, this, [this](QString, int, QString message) {
            events << "error";
            errorText = message;
        });
    }

    bool ended() const { return events.contains("finished") || events.contains("error"); }
};

} // namespace testfixtures
