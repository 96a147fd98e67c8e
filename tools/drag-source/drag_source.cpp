// A small window that hands a file to another program by drag and drop:
//   drag-source FILE [X Y]
// Pressing the left button on it starts a drag of the file's URL (copy); the window
// shows the file's name, and once the drag ends it prints "drop: copy" (or "drop: ignored"
// when no target took it) and quits a little later: the target fetches the dropped data
// from this program after the drop.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {
// How long the dropped data stays available to the target.
constexpr int ServeAfterDropMs = 3000;

class DragSource : public QLabel
{
public:
    explicit DragSource(const QString &file)
        : m_file(QFileInfo(file).absoluteFilePath())
    {
        setText(QFileInfo(file).fileName());
        setAlignment(Qt::AlignCenter);
        setFrameStyle(QFrame::Box);
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setStyleSheet(QStringLiteral("background: #FFF6D5; color: #333333; border: 1px solid #B08900;"));
        resize(160, 60);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_file)});
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop: %s\n", action == Qt::CopyAction ? "copy" : "ignored");
        std::fflush(stdout);
        QTimer::singleShot(ServeAfterDropMs, qApp, &QApplication::quit);
    }

private:
    QString m_file;
};
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drag-source FILE [X Y]\n");
        return 2;
    }
    DragSource source(QString::fromLocal8Bit(argv[1]));
    if (argc >= 4)
        source.move(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    source.show();
    return app.exec();
}
