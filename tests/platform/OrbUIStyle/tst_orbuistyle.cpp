/*
 * Checks that the product's images, animations, translations and style sheets are present and
 * decodable beside the executable, and that the Orb widgets behave as dialogs and pages rely on.
 * The asset tests feed paths built from exePath() through QImage, QImageReader or QTranslator. The
 * widget tests build a widget, drive it with clicks or synthetic events and compare what can be
 * observed from outside. Calls that block, such as exec() and OrbMessageBox::information(), need
 * their reply queued on a zero timer beforehand. The message box interceptor is shared by the
 * whole process, so the test that sets it also clears it.
 */
#include <OrbDialogUIBase.h>
#include <OrbDockableWidget.h>
#include <OrbFont.h>
#include <OrbFormHelper.h>
#include <OrbLineEdit.h>
#include <OrbMessageBox.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>
#include <OrbUIResource.h>
#include <ZebCommon.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

// QTest runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class tst_OrbUIStyle : public QObject
{
    Q_OBJECT

private slots:
    void assetsInProgramFolder_data();
    void assetsInProgramFolder();
    void sharedDialogImages();
    void animations_data();
    void animations();
    void windowIcon();
    void translationFiles();
    void styleSheets();
    void buttonTypesLookDifferent();
    void dialogTitleBar();
    void dialogCloseRejects();
    void dialogDragByTitle();
    void dialogContentOrder();
    void messageBoxIsModalNotice();
    void messageBoxInterceptor();
    void smallWidgets();
};

// Each row is one PNG and its expected size. Paths are joined straight onto exePath(), so that has
// to end with a slash. The spelling of the states differs between icon families and must match the
// files where names are case-sensitive.
void tst_OrbUIStyle::assetsInProgramFolder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    const QString style = exePath() + "images/style/";
    const QString product = exePath() + "images/product/";
    // A default QSize is -1 by -1 and so not valid; rows that carry it skip the size comparison in
    // assetsInProgramFolder().
    const QSize any;
    for (const char *name : {"man_Close", "man_max", "man_restore"})
        for (const char *state : {"_default", "_enter", "_down"})
            QTest::newRow(qPrintable(QString(name) + state))
                << style + "generalIcon/" + name + state + ".png" << QSize(34, 28);
    for (const char *state : {"default", "Enter", "Down"})
        QTest::newRow(state) << style + "generalIcon/man_min_" + state + ".png" << QSize(34, 28);
    for (const char *name : {"help", "newFeature"})
        for (const char *state : {"_default", "_enter", "_down"})
            QTest::newRow(qPrintable(QString(name) + state)) << style + "quickaccess/" + name + state + ".png" << any;
    for (const char *name : {"quickaccess/setting.png", "quickaccess/undolist.png", "groupIcon/triangle.png",
                             "dock/dock_pin.png", "dock/dock_pin_hover.png", "dock/dock_pin_press.png",
                             "dock/dock_unpin.png", "dock/dock_unpin_hover.png", "dock/dock_unpin_press.png",
                             "BackstageTopBorder.png", "BackstageMenuBackground.png"})
        QTest::newRow(name) << style + name << any;
    QTest::newRow("DropDownArrow") << style + "actionIcon/DropDownArrow.png" << QSize(6, 4);
    for (const char *name : {"icon_pdf_ident_16.png", "icon_login.png", "icon_logout.png",
                             "opt_language.png", "opt_save.png", "about.png"})
        QTest::newRow(name) << product + name << any;
    const QString theme = OrbUIResource::themeImageDir("default");
    for (const char *name : {"pdf_fitHeight2.png", "pdf_fitWidth.png", "pdf_rotateLeft.png", "pdf_rotateRight.png"})
        QTest::newRow(name) << theme + name << QSize(24, 24);
    for (const char *name : {"pdf_firstPage.png", "pdf_prevPage.png", "pdf_nextPage.png", "pdf_lastPage.png"})
        QTest::newRow(name) << theme + name << any;
}

// A row passes when the file decodes, has the listed size if one is given, has a double-size twin
// and contains at least one pixel that isn't fully transparent.
void tst_OrbUIStyle::assetsInProgramFolder()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    const QImage image(file);
    // Separates a file that isn't there from one that is there but can't be decoded, which the
    // next check reports.
    if (image.isNull() && !QFile::exists(file))
        QFAIL(qPrintable("missing: " + file));
    QVERIFY2(!image.isNull(), qPrintable(file));
    if (size.isValid())
        QCOMPARE(image.size(), size);
    // A HiDPI twin at twice the size, and no blank images.
    const QImage twice(file.left(file.size() - 4) + "@2x.png");
    QCOMPARE(twice.size(), image.size() * 2);
    // Both loops stop at the first pixel with some alpha. An image without an alpha channel reads
    // as opaque and passes at once.
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(drawn);
}

// The conversion dialog's build step draws these three as well, so their size
// depends on which step ran last; only check that a usable image is there.
void tst_OrbUIStyle::sharedDialogImages()
{
    for (const char *name : {"images/product/export excel_success.png", "images/product/msg_info.png"}) {
        const QImage image(exePath() + name);
        QVERIFY2(!image.isNull(), name);
        QVERIFY(image.width() >= 32 && image.height() >= 32);
    }
    QVERIFY(QImageReader(exePath() + "images/style/pdf/loader_line_.gif").canRead());
}

// The second row is the HiDPI twin: 950 x 670 doubled gives 1900 x 1340.
void tst_OrbUIStyle::animations_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::newRow("guide") << exePath() + "images/product/guide_movie.gif" << QSize(950, 670);
    QTest::newRow("guide, twice the size") << exePath() + "images/product/guide_movie@2x.gif" << QSize(1900, 1340);
}

// Reads the header facts first, then walks through all frames with the same reader, since each
// read() moves on to the next frame.
void tst_OrbUIStyle::animations()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QImageReader reader(file);
    QVERIFY2(reader.canRead(), qPrintable(file));
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.size(), size);
    QVERIFY(reader.imageCount() > 5);
    // Qt reports an endless loop as -1.
    QCOMPARE(reader.loopCount(), -1);
    // Every frame decodes (checks our encoder against Qt's decoder), and they differ.
    QImage first;
    bool changes = false;
    int frames = 0;
    // read() returns a null image at the end or at a frame it can't decode, which ends the loop.
    // Converting to RGB32 keeps a difference in pixel format from counting as a change of picture.
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read(), ++frames) {
        QCOMPARE(frame.size(), size);
        if (first.isNull())
            first = frame.convertToFormat(QImage::Format_RGB32);
        else
            changes = changes || frame.convertToFormat(QImage::Format_RGB32) != first;
    }
    // A frame that fails to decode halfway leaves the count short of imageCount(), so damage in
    // the middle shows up here.
    QCOMPARE(frames, reader.imageCount());
    QVERIFY(changes);
}

void tst_OrbUIStyle::windowIcon()
{
    QImageReader reader(exePath() + "images/product/app.ico");
    QVERIFY(reader.canRead());
    // An .ico holds several sizes of one picture, and imageCount() counts them.
    QVERIFY(reader.imageCount() >= 4);
    QVERIFY(!QIcon(exePath() + "images/product/app.ico").isNull());
}

void tst_OrbUIStyle::translationFiles()
{
    for (const char *name : {"OrbUIStyle_en_US.qm", "OrbLogin_en_US.qm", "OrbCollaboration_en_US.qm", "OrbPlugin_en_US.qm"}) {
        QTranslator translator;
        QVERIFY2(translator.load(name, exePath()), name);
    }
}

// setStyle() reports success by its return value. An unknown style name or a null widget gives
// false, and the unknown name leaves the widget's sheet empty.
void tst_OrbUIStyle::styleSheets()
{
    OrbStyleHelper *helper = OrbStyleHelper::getInstance();
    QVERIFY(helper->styleSheet("default").contains("#0A69B8"));
    QWidget widget;
    QVERIFY(helper->setStyle(&widget, "default"));
    QCOMPARE(widget.styleSheet(), helper->styleSheet("default"));
    QWidget other;
    QVERIFY(!helper->setStyle(&other, "no-such-style"));
    QVERIFY(other.styleSheet().isEmpty());
    QVERIFY(!helper->setStyle(nullptr, "default"));
}

// The sheet is set on the host and reaches both buttons as its children. The window is shown first
// so that the grabbed pictures have the final style and layout.
void tst_OrbUIStyle::buttonTypesLookDifferent()
{
    QWidget host;
    OrbStyleHelper::getInstance()->setStyle(&host, "default");
    auto *layout = new QVBoxLayout(&host);
    auto *plain = new OrbPushButton("Cancel", 0, &host);
    auto *primary = new OrbPushButton("OK", 1, &host);
    for (auto *b : {plain, primary}) {
        // With a fixed 80 x 25 button at scale 1, the sampled pixel is x = 5, y = 12: inside the
        // left edge and clear of the centred caption.
        b->setFixedSize(80, 25);
        layout->addWidget(b);
    }
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(primary->type(), 1);
    QCOMPARE(primary->property("orbType").toInt(), 1);
    // Sample the fill beside the caption.
    const QImage p = primary->grab().toImage();
    const QImage n = plain->grab().toImage();
    QCOMPARE(QColor(p.pixel(5, p.height() / 2)), QColor("#0A69B8"));
    QCOMPARE(QColor(n.pixel(5, n.height() / 2)), QColor("#FFFFFF"));
    // Changing the type restyles.
    plain->setType(1);
    const QImage changed = plain->grab().toImage();
    QCOMPARE(QColor(changed.pixel(5, changed.height() / 2)), QColor("#0A69B8"));
    // Anything but 1 is the plain type.
    OrbPushButton odd(7);
    QCOMPARE(odd.type(), 0);
}

// Sets the title bar up through the form helper before the dialog is shown, then reads the result
// back from the helper, the dialog and the real child widgets.
void tst_OrbUIStyle::dialogTitleBar()
{
    OrbDialogUIBase dialog;
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    OrbFormHelper *helper = dialog.getFormHelperPtr();
    QVERIFY(helper);
    helper->setTitle("Option");
    helper->setResize(false);
    helper->setHorizontalLineVisible(false);
    helper->setBigTitle(true);
    helper->setTitleHeight(45);
    helper->setMinimumVisible(false);
    dialog.setFixedSize(600, 350);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QString("Option"));
    QCOMPARE(helper->title(), QString("Option"));
    QCOMPARE(helper->titleBar()->height(), 45);
    QVERIFY(!helper->horizontalLine()->isVisible());
    QVERIFY(!helper->isMinimumVisible());
    QVERIFY(!helper->isMaximumVisible()); // not resizable: no maximise
    QVERIFY(helper->isCloseVisible());
    QVERIFY(helper->closeButton()->isVisible());
    // The title is bigger than body text.
    auto *title = helper->titleBar()->findChild<QLabel *>("orbTitle");
    QVERIFY(title);
    QVERIFY(title->font().pixelSize() > OrbFont::DefaultPixelSize);

    // Allowing resizing brings the maximise button back, and setMaximumVisible(false) can still
    // hide it on a resizable dialog.
    helper->setResize(true);
    QVERIFY(helper->isMaximumVisible());
    helper->setMaximumVisible(false);
    QVERIFY(!helper->isMaximumVisible());
}

void tst_OrbUIStyle::dialogCloseRejects()
{
    OrbDialogUIBase dialog;
    // exec() blocks until the dialog closes, so the click is queued first and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, [&dialog] {
        QTRY_VERIFY(dialog.isVisible());
        dialog.getFormHelperPtr()->closeButton()->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

// Sends press, move and release straight to the title bar, so the real mouse pointer plays no
// part. The drag distance is carried by the global positions.
void tst_OrbUIStyle::dialogDragByTitle()
{
    OrbDialogUIBase dialog;
    dialog.resize(300, 200);
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *bar = dialog.getFormHelperPtr()->titleBar();
    // Taken after showing, because a window manager may put the window somewhere other than the
    // requested 100, 100.
    const QPoint start = dialog.pos();
    const QPoint local(40, 10);
    const QPoint global = bar->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    // For a move, button() is NoButton while buttons() still holds the left one; that is how Qt
    // describes a drag.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(30, 20), global + QPoint(30, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(30, 20), global + QPoint(30, 20), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // Retried, since a window manager may apply the move a little later.
    QTRY_COMPARE(dialog.pos(), start + QPoint(30, 20));
}

// The added label goes in before widCenterContent() is first called, so the order on screen is
// shown not to depend on the order of the calls. Asking twice must give the same centre widget.
void tst_OrbUIStyle::dialogContentOrder()
{
    OrbDialogUIBase dialog;
    auto *extra = new QLabel("extra");
    dialog.addWidContent(extra);
    QWidget *center = dialog.widCenterContent();
    QCOMPARE(dialog.widCenterContent(), center);
    // Added content sits in one container widget between it and the dialog.
    QCOMPARE(extra->parentWidget()->parentWidget(), &dialog);
    dialog.resize(300, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Centre content sits above added content, both below the title bar.
    QVERIFY(center->mapTo(&dialog, QPoint()).y() < extra->mapTo(&dialog, QPoint()).y());
    QVERIFY(center->mapTo(&dialog, QPoint()).y() >= dialog.getFormHelperPtr()->titleBar()->height());
}

void tst_OrbUIStyle::messageBoxIsModalNotice()
{
    QString shownText;
    bool modal = false;
    // information() returns after the box is closed, so the timer has to be started first. The
    // lambda may hold references to the locals because they outlive that call.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *box = QApplication::activeModalWidget();
        modal = box->isModal();
        auto *label = box->findChild<QLabel *>("orbMessageText");
        QVERIFY(label);
        shownText = label->text();
        auto buttons = box->findChildren<OrbPushButton *>();
        QCOMPARE(buttons.size(), 1);
        buttons.first()->click();
    });
    const OrbStandardButton result =
        OrbMessageBox::information("Please draw the identification area for conversion. ", 0, "", nullptr);
    QCOMPARE(result, OrbOkButton);
    QVERIFY(modal);
    QCOMPARE(shownText, QString("Please draw the identification area for conversion. "));
}

// An interceptor answers in place of the box. Returning Cancel, where the plain notice above
// returns OK, shows that the result really comes from the interceptor.
void tst_OrbUIStyle::messageBoxInterceptor()
{
    QString text;
    int icon = -1;
    OrbMessageBox::setInterceptor([&](const QString &t, int i, const QString &, QWidget *) {
        text = t;
        icon = i;
        return OrbCancelButton;
    });
    QCOMPARE(OrbMessageBox::information("hello", 2), OrbCancelButton);
    // An empty function removes the interceptor. It must not outlive this test, because it writes
    // to local variables and would answer later message boxes.
    OrbMessageBox::setInterceptor({});
    QCOMPARE(text, QString("hello"));
    QCOMPARE(icon, 2);
}

void tst_OrbUIStyle::smallWidgets()
{
    QWidget page;
    OrbLineEdit edit(&page, 279, 26);
    QCOMPARE(edit.size(), QSize(279, 26));
    QCOMPARE(edit.height(), 26);

    QCOMPARE(OrbFont::defaultFont().pixelSize(), OrbFont::DefaultPixelSize);
    const OrbFont arial("Arial", 13);
    QCOMPARE(arial.family(), QString("Arial"));
    QCOMPARE(arial.pixelSize(), 13);
    OrbFont small;
    small.setPixelSize(11);
    // Copying into a plain QFont has to keep the pixel size, since Qt's own functions take a
    // QFont.
    QFont copy = small;
    QCOMPARE(copy.pixelSize(), 11);

    QCOMPARE(OrbUIResource::getImageAbsPath("default", "pdf_firstPage.png"),
             exePath() + "images/themes/default/pdf_firstPage.png");

    OrbDockableWidget dock;
    auto *body = new QLabel("body");
    dock.addCenterContent(body);
    dock.addTopBorder();
    // Adding the border twice must leave a single frame, which the count at the end checks.
    dock.addTopBorder();
    QCOMPARE(dock.centerContent(), body);
    QCOMPARE(body->parentWidget(), &dock);
    QVERIFY(dock.hasTopBorder());
    QCOMPARE(dock.findChildren<QFrame *>("orbTopBorder").size(), 1);
}

// Creates the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_OrbUIStyle)
#include "tst_orbuistyle.moc"
