// Shows a styled dialog with a notice over it and saves a picture of the screen;
// run under Xvfb to look at the widget library's look:
//   xvfb-run -s "-screen 0 1024x700x24" orb_style_preview out.png [assets.png]
// With a second file it also saves a sheet of every rendered image.

#include <OrbDialogUIBase.h>
#include <OrbFont.h>
#include <OrbFormHelper.h>
#include <OrbLineEdit.h>
#include <OrbMessageBox.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>
#include <ZebCommon.h>

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Draws the images found below the program's images folder into a grid of labelled tiles and saves
// it at the given path. It draws text, so the QApplication must already exist.
void saveAssetSheet(const QString &path)
{
    QStringList files;
    // The folder is appended without a separator, so exePath() has to end with a slash.
    QDirIterator it(exePath() + "images", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // High-resolution variants are left out, so an image does not show up twice.
        if (!file.contains("@2x"))
            files << file;
    }
    // QDirIterator promises no order; sorting keeps the sheet the same from run to run.
    files.sort();
    const int cell = 96, cols = 8;
    // The row count is rounded up: 17 files give (17 + 7) / 8 = 3 rows, a sheet of 768 by 288
    // pixels.
    QImage sheet(cols * cell, ((files.size() + cols - 1) / cols) * cell, QImage::Format_RGB32);
    sheet.fill(QColor(0xE3, 0xE7, 0xEB));
    QPainter p(&sheet);
    OrbFont font(9);
    p.setFont(font);
    for (int i = 0; i < files.size(); ++i) {
        // Tiles fill row by row: index 10 lands in column 2, row 1, with its corner at (192, 96).
        const QRect r((i % cols) * cell, (i / cols) * cell, cell, cell);
        // Blue tiles for the images meant for the blue caption bar.
        const bool onBlue = files[i].contains("generalIcon") || files[i].contains("quickaccess");
        p.fillRect(r.adjusted(2, 2, -2, -2), onBlue ? QColor(0x0A, 0x69, 0xB8) : Qt::white);
        QImage image(files[i]);
        // Images larger than 88 by 72 pixels are shrunk in proportion; smaller ones keep their
        // size, so they are seen as they are.
        if (image.width() > cell - 8 || image.height() > cell - 24)
            image = image.scaled(cell - 8, cell - 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the image on a band 64 pixels high that starts 8 below the tile's top, leaving
        // the bottom for the label. An image 16 high starts at 8 + 24 = 32, one of the full 72 at
        // 8 - 4 = 4.
        p.drawImage(r.center().x() - image.width() / 2, r.top() + 8 + (cell - 32 - image.height()) / 2, image);
        p.setPen(onBlue ? Qt::white : Qt::black);
        // The name is cut to 18 characters to limit its width in the tile.
        p.drawText(r.adjusted(3, 0, -3, -3), Qt::AlignBottom | Qt::AlignHCenter,
                   QFileInfo(files[i]).completeBaseName().left(18));
    }
    sheet.save(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the high-DPI scaling attribute when the application object is created, so it has to
    // be set before that.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    app.setApplicationDisplayName("Gridlift");
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The sheet is written before the dialog is built and does not depend on it.
    if (argc > 2)
        saveAssetSheet(QString::fromLocal8Bit(argv[2]));

    OrbDialogUIBase dialog;
    OrbFormHelper *helper = dialog.getFormHelperPtr();
    helper->setTitle("Option");
    helper->setResize(false);
    helper->setHorizontalLineVisible(false);
    helper->setBigTitle(true);
    helper->setTitleHeight(45);
    helper->setMinimumVisible(false);

    auto *content = dialog.widCenterContent();
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    auto *pages = new QListWidget(content);
    pages->setFixedWidth(170);
    pages->addItem(new QListWidgetItem(QIcon(exePath() + "images/product/opt_language.png"), "Source Language"));
    pages->addItem(new QListWidgetItem(QIcon(exePath() + "images/product/opt_save.png"), "Save As"));
    pages->setCurrentRow(1);
    pages->setFont(OrbFont::defaultFont());
    row->addWidget(pages);

    auto *page = new QWidget(content);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 16);
    auto *saveLabel = new QLabel("Save path", page);
    saveLabel->setFont(OrbFont::defaultFont());
    column->addWidget(saveLabel);
    auto *pathRow = new QHBoxLayout;
    auto *path = new OrbLineEdit(page, 279, 26);
    path->setText("/home/user/Documents/Gridlift/");
    auto *browse = new OrbPushButton("Browse...", 0, page);
    // Takes the height from the line edit, so the two stay level if the edit's size changes.
    browse->setFixedHeight(path->height());
    pathRow->addWidget(path);
    pathRow->addWidget(browse);
    pathRow->addStretch(1);
    column->addLayout(pathRow);
    auto *typeLabel = new QLabel("Save as type", page);
    typeLabel->setFont(OrbFont::defaultFont());
    column->addWidget(typeLabel);
    auto *excel = new QRadioButton("Excel", page);
    excel->setFont(OrbFont::defaultFont());
    excel->setChecked(true);
    column->addWidget(excel);
    auto *keep = new QCheckBox("Do not show the video again", page);
    keep->setFont(OrbFont::defaultFont());
    column->addWidget(keep);
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new OrbPushButton("OK", 1, page);
    ok->setFixedSize(80, 25);
    auto *cancel = new OrbPushButton("Cancel", 0, page);
    cancel->setFixedSize(80, 25);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    // The stretch factor gives the page the width that the fixed 170 pixel list leaves over.
    row->addWidget(page, 1);

    dialog.setFixedSize(600, 350);
    OrbStyleHelper::getInstance()->setStyle(&dialog, "default");
    dialog.move(60, 60);
    // show() returns at once, unlike exec(), so the timers below can be set up; the dialog is
    // first painted once app.exec() runs.
    dialog.show();

    // The delay gives the dialog time to appear before the notice opens over it. Capturing by
    // reference works because main's locals live until app.exec() returns.
    QTimer::singleShot(300, [&] {
        // Armed before the message box is opened: if that call blocks until the box is closed, a
        // timer started after it would never get to close the box. The picture is taken about one
        // second after the loop starts, 300 + 700 ms.
        QTimer::singleShot(700, [&] {
            QScreen *screen = QGuiApplication::primaryScreen();
            // Window 0 means the whole screen, so the dialog and the notice over it land in one
            // picture.
            screen->grabWindow(0).save(out);
            // The notice is closed before its parent dialog, and the check covers the case that no
            // modal widget is open.
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
            dialog.close();
            app.quit();
        });
        OrbMessageBox::information("Please select at least one language.", 0, QString(), &dialog);
    });
    return app.exec();
}
