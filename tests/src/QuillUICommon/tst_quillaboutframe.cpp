// The about panel and the legal-document dialog, driven through their buttons
// as a user would, with the product's English translation installed.

#include <QuillAboutFrame.h>
#include <QuillCopyrightFrame.h>

#include <OrbFormHelper.h>
#include <OrbPushButton.h>
#include <OrbSettings.h>
#include <ZebCommon.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// Runs action on the modal dialog of type T once it is up (it is opened by a
// click whose handler blocks in exec()).
template<typename T>
void whenModal(std::function<void(T *)> action)
{
    // Allocated on the heap without a parent, because it has to outlive this call: the dialog
    // opens later, from a click in the caller. The timer keeps firing inside the dialog's own
    // event loop, which is what lets the action run while exec() blocks.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The timer and the action are captured by value, since the parameters are gone by the time
    // the slot runs.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // While no modal widget is up, or one of another type, the cast gives null and the next
        // tick tries again.
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may itself process events and
            // would otherwise be started a second time. deleteLater() is used because the timer is
            // still emitting its signal here.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Sorts by vertical position, so an index means the place on the panel from top to bottom,
// whatever the order of creation. Limiting the search to direct children leaves out buttons nested
// in other widgets.
QList<OrbPushButton *> documentButtons(const QuillAboutFrame &frame)
{
    QList<OrbPushButton *> buttons = frame.findChildren<OrbPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(buttons.begin(), buttons.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return buttons;
}

QString simplified(const QString &text)
{
    // Works on a copy, because replace() changes the string in place. Runs of white space shrink
    // to one blank, so text that wraps differently on paper still compares equal.
    return QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).simplified();
}

// Texts of the headings of an HTML document, in order.
QStringList headings(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList list;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt gives blocks made from h1 to h6 the levels 1 to 6, and ordinary paragraphs 0.
        if (block.blockFormat().headingLevel() > 0)
            list << simplified(block.text());
    }
    return list;
}

QString resourceText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty string, which the printing test catches through
    // its minimum number of headings.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Answers one long text for the region key, so the region line wraps.
class LongRegionTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "QuillAboutFrame") == 0 && qstrcmp(source, "注册地区 : ") == 0)
            return QStringLiteral("Registration region: a region whose name is long enough to wrap over several lines");
        // A null string means "not known here", so Qt goes on to the translator installed before
        // this one and the other texts stay English.
        return QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() then reports
    // failure and announces no language change.
    bool isEmpty() const override { return false; }
};

} // namespace

class tst_QuillAboutFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void frameShowsTranslatedTexts();
    void regionLineMovesTheRestDown();
    void configuredHotLineStandsBesideItsCaption();
    void buttonOpensItsDocument_data();
    void buttonOpensItsDocument();
    void missingDocumentLeavesViewEmpty();
    void printingWritesEveryHeading_data();
    void printingWritesEveryHeading();
    void cancelledPrintWritesNothing();

private:
    QTemporaryDir m_dir;
    // The application keeps a pointer to the installed translator, not a copy, so it is a member
    // and lives as long as the tests.
    QTranslator m_translator;
};

void tst_QuillAboutFrame::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OrbSettings::setStoreFile(m_dir.filePath("settings.ini"));
    // The texts compared below are the English ones, so the tests cannot go on without this file.
    // On failure the searched directory is printed.
    QVERIFY2(m_translator.load("OrbPlugin_en_US.qm", exePath()), qPrintable(exePath()));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void tst_QuillAboutFrame::frameShowsTranslatedTexts()
{
    // Set before the frame is built, and holding the characters that HTML treats specially. The
    // default is put back further down, so that later tests do not see this address.
    OrbSettings::setValue(OrbSettings::ProductWebSite, "https://tables.example/?a=1&b=<2>");
    QuillAboutFrame frame;
    QCOMPARE(frame.size(), QSize(1500, 1500));
    QCOMPARE(frame.findChild<QLabel *>("aboutTitle")->text(), QString("About"));
    QCOMPARE(frame.findChild<QLabel *>("aboutVersion")->text(), QString("Gridlift 1.0 3.50"));
    QCOMPARE(frame.findChild<QLabel *>("aboutRegion")->text(), QString("Registration region: "));
    QCOMPARE(frame.findChild<QLabel *>("aboutRights")->text(),
             OrbSettings::value(OrbSettings::RightsNotice).toString());
    QCOMPARE(frame.findChild<QLabel *>("aboutHotLineCaption")->text(), QString("Hotline: "));
    // The frame is never shown here, so isVisible() would be false for any label. isVisibleTo()
    // asks whether the label would appear along with the frame.
    QVERIFY(!frame.findChild<QLabel *>("aboutHotLine")->isVisibleTo(&frame));
    QVERIFY(!frame.findChild<QLabel *>("aboutLogo")->pixmap(Qt::ReturnByValue).isNull());

    // The address is shown and linked as it stands, whatever characters it holds.
    QTextDocument site;
    // Reading the markup back through a text document proves the round trip: "&" is stored as
    // "&amp;" and "<2>" as "&lt;2&gt;", yet the reader sees the plain address.
    site.setHtml(frame.findChild<QLabel *>("aboutWebSite")->text());
    QCOMPARE(site.toPlainText(), QString("Web site: https://tables.example/?a=1&b=<2>"));
    QVERIFY(frame.findChild<QLabel *>("aboutWebSite")->text().contains("href=\"https://tables.example/?a=1&amp;b=&lt;2&gt;\""));
    OrbSettings::setValue(OrbSettings::ProductWebSite, OrbSettings::defaultValue(OrbSettings::ProductWebSite));

    const QList<OrbPushButton *> buttons = documentButtons(frame);
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons[0]->text(), QString("Legal Notice"));
    QCOMPARE(buttons[1]->text(), QString("Open Source Notices"));
    QCOMPARE(buttons[2]->text(), QString("End-User Licence Agreement"));
    for (OrbPushButton *button : buttons)
        QCOMPARE(button->size(), QSize(230, 35));
}

void tst_QuillAboutFrame::regionLineMovesTheRestDown()
{
    QuillAboutFrame shortFrame;
    // The region line of the ordinary frame gives the height of the unwrapped text to compare
    // with.
    const int shortHeight = shortFrame.findChild<QLabel *>("aboutRegion")->height();

    LongRegionTranslator longRegion;
    // The translator installed last is asked first, so its answer replaces the English region
    // text. It is needed only while the frame is being built and is removed straight afterwards.
    QCoreApplication::installTranslator(&longRegion);
    QuillAboutFrame longFrame;
    QCoreApplication::removeTranslator(&longRegion);

    const QLabel *region = longFrame.findChild<QLabel *>("aboutRegion");
    QVERIFY(region->text().startsWith("Registration region: a region"));
    QVERIFY2(region->height() >= 2 * shortHeight, qPrintable(QString::number(region->height())));
    // The items below move down by the region's height less one. A region 36 high gives r = 35,
    // which puts the rights notice at 176 and the first and third buttons at 227 and 327.
    const int r = region->height() - 1;
    QCOMPARE(longFrame.findChild<QLabel *>("aboutRights")->y(), 141 + r);
    const QList<OrbPushButton *> buttons = documentButtons(longFrame);
    QCOMPARE(buttons[0]->geometry(), QRect(53, 192 + r, 230, 35));
    QCOMPARE(buttons[2]->geometry(), QRect(53, 292 + r, 230, 35));
    // Nothing overlaps: the rights notice ends above the first button.
    QVERIFY(longFrame.findChild<QLabel *>("aboutRights")->geometry().bottom() < buttons[0]->y());
}

void tst_QuillAboutFrame::configuredHotLineStandsBesideItsCaption()
{
    // The blanks at both ends are part of the test. The setting is cleared as soon as the frame
    // exists, so the label must have taken its text during construction.
    OrbSettings::setValue(OrbSettings::HotLine, " +1 555 0100 ");
    QuillAboutFrame frame;
    OrbSettings::setValue(OrbSettings::HotLine, QString());
    const QLabel *caption = frame.findChild<QLabel *>("aboutHotLineCaption");
    const QLabel *number = frame.findChild<QLabel *>("aboutHotLine");
    QVERIFY(number->isVisibleTo(&frame));
    // The link drops all the blanks, giving "+15550100", while the visible text loses just the
    // outer ones and stays "+1 555 0100".
    QVERIFY(number->text().contains("href=\"tel:+15550100\""));
    QTextDocument shown;
    shown.setHtml(number->text());
    QCOMPARE(shown.toPlainText(), QString("+1 555 0100"));
    QCOMPARE(number->y(), caption->y());
    // right() is the caption's last pixel column, so the number may start there or further to the
    // right.
    QVERIFY(number->x() >= caption->geometry().right());
}

void tst_QuillAboutFrame::buttonOpensItsDocument_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstHeading");
    // The first column is an index into documentButtons(), counted from the top of the panel.
    QTest::newRow("legal notice") << 0 << "Legal Notice" << "Gridlift Legal Notice";
    QTest::newRow("open-source notices") << 1 << "Open Source Notices" << "Open Source Notices";
    QTest::newRow("licence agreement") << 2 << "End-User Licence Agreement" << "Gridlift End-User Licence Agreement";
}

void tst_QuillAboutFrame::buttonOpensItsDocument()
{
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(QString, firstHeading);

    QuillAboutFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // Results are copied into these variables because the dialog no longer exists when the click
    // returns.
    QSize size;
    QString shownTitle, text;
    // Both flags start at the value that fails the checks below, so the test cannot pass if the
    // action never ran.
    bool modal = false, sideScroll = true;
    // Has to be arranged before the click, because the click returns only after the dialog has
    // closed.
    whenModal<QuillCopyrightFrame>([&](QuillCopyrightFrame *dialog) {
        size = dialog->size();
        shownTitle = dialog->getFormHelperPtr()->title();
        modal = dialog->isModal();
        text = dialog->findChild<QTextEdit *>()->toPlainText();
        // The document fits the dialog's width (long cells would push it wider).
        sideScroll = dialog->findChild<QTextEdit *>()->horizontalScrollBar()->isVisible();
        QCOMPARE(dialog->findChild<QPushButton *>("printButton")->text(), QString("Print"));
        QPushButton *close = dialog->findChild<QPushButton *>("closeButton");
        QCOMPARE(close->text(), QString("Close"));
        // Closing from inside the action ends the dialog's event loop and lets the outer click
        // return.
        QTest::mouseClick(close, Qt::LeftButton);
    });
    QTest::mouseClick(documentButtons(frame).at(button), Qt::LeftButton);

    QVERIFY(modal);
    QVERIFY(!sideScroll);
    QCOMPARE(size, QSize(506, 414));
    QCOMPARE(shownTitle, title);
    QVERIFY2(simplified(text).startsWith(firstHeading), qPrintable(text.left(80)));
    // A lower bound on the length, so that a document cut short after its first heading is
    // noticed.
    QVERIFY2(text.size() > 2000, qPrintable(QString::number(text.size())));
    // The dialog is gone once closed.
    QVERIFY(frame.findChildren<QuillCopyrightFrame *>().isEmpty());
}

void tst_QuillAboutFrame::missingDocumentLeavesViewEmpty()
{
    QuillCopyrightFrame dialog;
    // A path that does not exist must leave an empty, still read-only view.
    dialog.initCopyRight(m_dir.filePath("no-such-document.html"));
    QVERIFY(dialog.findChild<QTextEdit *>()->toPlainText().isEmpty());
    QVERIFY(dialog.findChild<QTextEdit *>()->isReadOnly());
}

void tst_QuillAboutFrame::printingWritesEveryHeading_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("legal notice") << QString(QuillAboutFrame::LegalNoticePath);
    QTest::newRow("open-source notices") << QString(QuillAboutFrame::OpenSourceNoticePath);
    QTest::newRow("licence agreement") << QString(QuillAboutFrame::UserLicensePath);
}

// Print button, print dialog set to print to a PDF file, Print: the PDF holds
// the whole document (every heading, and its last words).
void tst_QuillAboutFrame::printingWritesEveryHeading()
{
    QFETCH(QString, path);
    // The program's path is fixed at build time. Without it the printed text cannot be read back,
    // so the row is skipped, not failed.
    if (QString(GRIDLIFT_PDFTOTEXT).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Named after the document, so the rows write separate files.
    const QString pdf = m_dir.filePath(QFileInfo(path).baseName() + ".pdf");

    QuillCopyrightFrame dialog;
    dialog.initCopyRight(path);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    bool sawPrintDialog = false;
    whenModal<QPrintDialog>([&](QPrintDialog *print) {
        sawPrintDialog = true;
        // The lookup relies on Qt's own widget-based print dialog; a native system dialog has no
        // such child widgets.
        auto *printers = print->findChild<QComboBox *>("printers");
        auto *fileName = print->findChild<QLineEdit *>("filename");
        QVERIFY(printers && fileName);
        printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
        fileName->setText(pdf);
        QTest::mouseClick(print->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>("printButton"), Qt::LeftButton);
    // Without this check, a print button that opens no dialog would show up merely as a missing
    // file.
    QVERIFY(sawPrintDialog);
    QVERIFY2(QFileInfo(pdf).size() > 1000, qPrintable(pdf));

    QProcess pdftotext;
    // The argument "-" makes pdftotext write to standard output, from which the text is read
    // below.
    pdftotext.start(GRIDLIFT_PDFTOTEXT, {pdf, "-"});
    QVERIFY(pdftotext.waitForFinished(30000));
    QCOMPARE(pdftotext.exitCode(), 0);
    const QString printed = simplified(QString::fromUtf8(pdftotext.readAllStandardOutput()));

    const QString html = resourceText(path);
    // The expected headings come from the document itself, so editing its text needs no change
    // here.
    const QStringList wanted = headings(html);
    // Keeps the loop below from passing with nothing to compare, as it would if the document could
    // not be read.
    QVERIFY(wanted.size() >= 5);
    for (const QString &heading : wanted)
        QVERIFY2(printed.contains(heading), qPrintable("not printed: " + heading));
    QTextDocument document;
    document.setHtml(html);
    const QStringList words = simplified(document.toPlainText()).split(' ');
    // The last four words: of 100 words, those at index 96 to 99.
    const QString lastWords = QStringList(words.mid(words.size() - 4)).join(' ');
    // The document's last words come after its last heading (pages end in their numbers).
    // Lines may break inside a long address, so this compares without blanks.
    const QString dense = QString(printed).remove(' ');
    // lastIndexOf() gives -1 for missing text, and -1 is never greater than another position, so
    // absent last words fail here as well as misplaced ones.
    QVERIFY2(dense.lastIndexOf(QString(lastWords).remove(' ')) > dense.lastIndexOf(QString(wanted.last()).remove(' ')),
             qPrintable(printed.right(200)));
}

void tst_QuillAboutFrame::cancelledPrintWritesNothing()
{
    const QString pdf = m_dir.filePath("cancelled.pdf");
    QuillCopyrightFrame dialog;
    dialog.initCopyRight(QuillAboutFrame::LegalNoticePath);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    whenModal<QPrintDialog>([&](QPrintDialog *print) {
        auto *printers = print->findChild<QComboBox *>("printers");
        printers->setCurrentIndex(printers->count() - 1);
        // A file name is filled in although the dialog is cancelled, so that a print started by
        // mistake would leave a file to find.
        print->findChild<QLineEdit *>("filename")->setText(pdf);
        QTest::mouseClick(print->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QTest::mouseClick(dialog.findChild<QPushButton *>("printButton"), Qt::LeftButton);
    QVERIFY(!QFileInfo::exists(pdf));
    // Cancelling the print dialog returns to the document and must not close it.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(tst_QuillAboutFrame)
#include "tst_quillaboutframe.moc"
