/*
 * Checks that an options dialog takes over the stored settings when it is built, writes them back
 * on OK and leaves them alone on Cancel. Tests that need stored values set them through m_engine
 * before they construct the dialog, then act on its widgets and ask the engine's getters what was
 * kept. The settings live in a file inside a temporary folder, made anew for each run of a test.
 * Windows that would wait for a user are answered by code: message boxes by an interceptor, the
 * folder chooser by a timer.
 */
#include <QuillOptionDialog.h>
#include <QuillOptionLanguagePage.h>
#include <QuillOptionSavePage.h>

#include <OrbCollector.h>
#include <OrbLineEdit.h>
#include <OrbMessageBox.h>
#include <OrbPushButton.h>
#include <OrbSettings.h>
#include <QuillEngine.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// A check box reacts only on its indicator and text, not across its whole width.
static QPoint boxPoint(QWidget *box)
{
    // Eight pixels from the left edge falls on the indicator, and half the height centres the
    // click: a box 20 high gives (8, 10). Without a point QTest clicks the widget's centre, which
    // on a wide box can lie past the end of its text.
    return QPoint(8, box->height() / 2);
}

// Qt Test calls init() before and cleanup() after each test, and again for each row of a data
// function. A slot ending in _data supplies the rows for the test of the same name.
class tst_QuillOptionDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void languagesAtOpening_data();
    void languagesAtOpening();
    void clickMakesSingleChoice();
    void noLanguageKeepsDialogOpen();
    void saveTypeRoundTrip_data();
    void saveTypeRoundTrip();
    void cancelWritesNothing();
    void pageListSwitchesPages();
    void folderChooser_data();
    void folderChooser();

private:
    QStringList checkedTexts(QuillOptionDialog &dialog) const;
    OrbPushButton *button(QuillOptionDialog &dialog, const QString &text) const;

    // The folder on disk goes away with this object, so the engine, whose settings file lies in
    // it, is released first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QuillEngine> m_engine;
};

// The store file is switched before the engine is built, so the engine starts on the new file. The
// collector is a singleton that outlives a test; clearing it lets a test take events.last() as its
// own.
void tst_QuillOptionDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    OrbSettings::setStoreFile(m_dir->filePath(QStringLiteral("Gridlift.ini")));
    m_engine = std::make_unique<QuillEngine>();
    IOrbSingleton<OrbCollector>::getInstance()->clearRecentEvents();
}

// Runs also after a test that returned early on a failed check, which makes it the place to remove
// the interceptor: its lambda refers to a local variable of the finished test. The engine goes
// before the store file is switched back and the folder deleted.
void tst_QuillOptionDialog::cleanup()
{
    OrbMessageBox::setInterceptor(nullptr);
    m_engine.reset();
    OrbSettings::setStoreFile(QString());
    m_dir.reset();
}

QStringList tst_QuillOptionDialog::checkedTexts(QuillOptionDialog &dialog) const
{
    return dialog.languagePage()->checkedLanguages();
}

// Takes the first button whose caption equals the text exactly, or gives nullptr if there is none,
// so the captions are part of what the tests rely on.
OrbPushButton *tst_QuillOptionDialog::button(QuillOptionDialog &dialog, const QString &text) const
{
    for (OrbPushButton *b : dialog.findChildren<OrbPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The checked column holds box captions, the other two hold language codes, and the two can
// differ: the box "Chinese Traditional" stands for ChineseTaiwan. Stored order is not kept:
// "Vietnamese,ChineseTaiwan" comes back from OK as ChineseTaiwan, Vietnamese. When no known code
// is left, English is checked, and OK then stores it.
void tst_QuillOptionDialog::languagesAtOpening_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("storedOnOk");

    QTest::newRow("nothing stored") << QString() << QStringList{"English"} << QStringList{"English"};
    QTest::newRow("two codes, box order") << QStringLiteral("Vietnamese,ChineseTaiwan")
                                          << QStringList{"Chinese Traditional", "Vietnamese"}
                                          << QStringList{"ChineseTaiwan", "Vietnamese"};
    QTest::newRow("unknown code dropped") << QStringLiteral("Klingon") << QStringList{"English"}
                                          << QStringList{"English"};
    QTest::newRow("Portuguese code") << QStringLiteral("PortugueseStandard") << QStringList{"Portugese"}
                                     << QStringList{"PortugueseStandard"};
}

void tst_QuillOptionDialog::languagesAtOpening()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, storedOnOk);
    // A null string means the key is not written at all, which differs from storing an empty text.
    if (!stored.isNull())
        m_engine->settings()->setValue(QuillEngine::LanguageKey, stored);

    QuillOptionDialog dialog(nullptr);
    // Other tests reach these boxes by index, up to 4.
    QCOMPARE(dialog.languagePage()->checkBoxes().size(), 5);
    QCOMPARE(checkedTexts(dialog), checked);
    dialog.show();
    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(m_engine->getLanguage(), storedOnOk);
}

// Starts with two languages checked, so that one click has to clear both and check a third. Real
// mouse clicks are needed here, because setChecked() from code does not enforce the single choice,
// as noLanguageKeepsDialogOpen() shows by clearing every box.
void tst_QuillOptionDialog::clickMakesSingleChoice()
{
    m_engine->setLanguage({"ChineseTaiwan", "Vietnamese"});
    QuillOptionDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCheckBox *indonesian = dialog.languagePage()->checkBoxes().at(3);
    QCOMPARE(indonesian->text(), QStringLiteral("Indonesian"));
    QTest::mouseClick(indonesian, Qt::LeftButton, {}, boxPoint(indonesian));
    QCOMPARE(checkedTexts(dialog), QStringList{"Indonesian"});
    // Clicking the one checked box leaves it checked: the choice never becomes empty.
    QTest::mouseClick(indonesian, Qt::LeftButton, {}, boxPoint(indonesian));
    QCOMPARE(checkedTexts(dialog), QStringList{"Indonesian"});
    const auto events = IOrbSingleton<OrbCollector>::getInstance()->recentEvents();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last().category, QStringLiteral("Option"));
    QCOMPARE(events.last().action, QStringLiteral("Indonesian"));

    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    QCOMPARE(m_engine->getLanguage(), QStringList{"Indonesian"});
}

void tst_QuillOptionDialog::noLanguageKeepsDialogOpen()
{
    QStringList notices;
    // Stands in for the message box, which would otherwise block the click on OK. It notes the
    // text and answers as if OK had been pressed.
    OrbMessageBox::setInterceptor([&notices](const QString &text, OrbInformationIconType, const QString &, QWidget *) {
        notices << text;
        return OrbOkButton;
    });
    m_engine->setLanguage({"Vietnamese"});
    QuillOptionDialog dialog(nullptr);
    dialog.show();
    // Moves away from the language page first, so that finding it current after OK proves the
    // dialog switched back to it.
    dialog.pageList()->setCurrentItem(dialog.pageList()->topLevelItem(1));
    for (QCheckBox *box : dialog.languagePage()->checkBoxes())
        box->setChecked(false);
    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    QCOMPARE(notices, QStringList{"Please select at least one language."});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.pageStack()->currentWidget(), static_cast<QWidget *>(dialog.languagePage()));
    QCOMPARE(m_engine->getLanguage(), QStringList{"Vietnamese"});
}

// A stored 1 selects the hidden Word button and survives OK, although the user cannot pick it. A
// value with no button, such as 7, falls back to Excel and is stored as 0.
void tst_QuillOptionDialog::saveTypeRoundTrip_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("excelChecked");
    QTest::addColumn<int>("storedOnOk");
    QTest::newRow("excel") << 0 << true << 0;
    QTest::newRow("hidden word") << 1 << false << 1;
    QTest::newRow("unknown value") << 7 << true << 0;
}

void tst_QuillOptionDialog::saveTypeRoundTrip()
{
    QFETCH(int, stored);
    QFETCH(bool, excelChecked);
    QFETCH(int, storedOnOk);
    m_engine->setSaveType(stored);
    const QString folder = m_dir->filePath("tables");
    m_engine->setSavePath(folder);

    QuillOptionDialog dialog(nullptr);
    QCOMPARE(dialog.savePage()->excelButton()->isChecked(), excelChecked);
    QCOMPARE(dialog.savePage()->wordButton()->isChecked(), !excelChecked);
    // The dialog is not shown yet, so isVisible() would be false for all its widgets; isHidden()
    // is true only for one hidden explicitly.
    QVERIFY(dialog.savePage()->wordButton()->isHidden());
    QCOMPARE(dialog.savePage()->pathEdit()->text(), folder);
    dialog.show();
    QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    QCOMPARE(m_engine->getSaveType(), storedOnOk);
    QCOMPARE(m_engine->getSavePath(), folder);
}

// Changes something on both pages before Cancel, so that neither page can have written its value
// at the moment of the edit.
void tst_QuillOptionDialog::cancelWritesNothing()
{
    m_engine->setLanguage({"English"});
    m_engine->setSavePath(m_dir->filePath("before"));
    QuillOptionDialog dialog(nullptr);
    dialog.show();
    QTest::mouseClick(dialog.languagePage()->checkBoxes().at(4), Qt::LeftButton, {},
                      boxPoint(dialog.languagePage()->checkBoxes().at(4)));
    dialog.savePage()->pathEdit()->setText(m_dir->filePath("after"));
    QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_engine->getLanguage(), QStringList{"English"});
    QCOMPARE(m_engine->getSavePath(), m_dir->filePath("before"));
}

void tst_QuillOptionDialog::pageListSwitchesPages()
{
    QuillOptionDialog dialog(nullptr);
    QCOMPARE(dialog.size(), QSize(600, 350));
    QCOMPARE(dialog.pageList()->topLevelItemCount(), 2);
    QCOMPARE(dialog.pageStack()->currentWidget(), static_cast<QWidget *>(dialog.languagePage()));
    // Selecting an item from code is enough to change the page and record the event; the dialog
    // need not be shown.
    dialog.pageList()->setCurrentItem(dialog.pageList()->topLevelItem(1));
    QCOMPARE(dialog.pageStack()->currentWidget(), static_cast<QWidget *>(dialog.savePage()));
    const auto events = IOrbSingleton<OrbCollector>::getInstance()->recentEvents();
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last().action, QStringLiteral("Save As"));
}

void tst_QuillOptionDialog::folderChooser_data()
{
    QTest::addColumn<bool>("choose");
    QTest::newRow("chosen folder replaces the path") << true;
    QTest::newRow("cancel keeps the path") << false;
}

void tst_QuillOptionDialog::folderChooser()
{
    QFETCH(bool, choose);
    // Both folders have to exist, because canonicalPath() returns an empty string for a missing
    // one and the comparison at the end would then prove nothing.
    QDir(m_dir->path()).mkpath("start");
    QDir(m_dir->path()).mkpath("chosen");
    const QString start = m_dir->filePath("start");
    const QString chosen = m_dir->filePath("chosen");
    m_engine->setSavePath(start);
    QuillOptionDialog dialog(nullptr);
    dialog.show();
    dialog.pageList()->setCurrentItem(dialog.pageList()->topLevelItem(1));

    QString seenTitle;
    // The click on the browse button does not return while the modal chooser is open. The timer is
    // therefore queued beforehand and fires inside the chooser's own event loop. Capturing locals
    // by reference works because the test function is still waiting in that click.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget() && qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *fileDialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        seenTitle = fileDialog->windowTitle();
        if (choose) {
            fileDialog->setDirectory(chosen);
            fileDialog->selectFile(chosen);
            // QFileDialog redeclares accept() as protected, so it is called by name through the
            // meta-object; reject() is public.
            QMetaObject::invokeMethod(fileDialog, "accept");
        } else {
            fileDialog->reject();
        }
    });
    QTest::mouseClick(dialog.savePage()->browseButton(), Qt::LeftButton);
    // Also shows that the timer's code ran, since the title would otherwise still be empty.
    QCOMPARE(seenTitle, QStringLiteral("Save Path"));
    QCOMPARE(QDir(dialog.savePage()->pathEdit()->text()).canonicalPath(),
             QDir(choose ? chosen : start).canonicalPath());
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included at
// the end.
QTEST_MAIN(tst_QuillOptionDialog)
#include "tst_quilloptiondialog.moc"
