// The four translation files of the program folder translate every text that the
// code passes through Qt's translation: the keys are read from the sources with
// lupdate, so a new tr() without its translation fails here.

#include <ZebCommon.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace {

// A text is looked up by both parts together, since the same source text may be translated
// differently in another context.
struct Key {
    QString context;
    QString source;
};

// True as soon as one character lies in the CJK punctuation, unified ideograph or full-width
// ranges. For example, U+5173 is an ideograph and U+FF1A a full-width colon, so either is enough;
// an empty text gives false.
bool hasHanText(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

} // namespace

// initTestCase() fills the translators and the key list, and the tests after it only read them. If
// it fails, Qt Test does not run the others.
class tst_OrbTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyKeyOfTheCodeIsTranslated();
    void chineseKeysReadInEnglish();
    void aboutBoxWording_data();
    void aboutBoxWording();

private:
    QString translated(const Key &key) const;

    // Searched in load order: the first translator with a non-empty text wins.
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    QList<Key> m_keys;
};

void tst_OrbTranslations::initTestCase()
{
    for (const char *name : {"OrbUIStyle_en_US.qm", "OrbLogin_en_US.qm", "OrbCollaboration_en_US.qm", "OrbPlugin_en_US.qm"}) {
        auto translator = std::make_unique<QTranslator>();
        QVERIFY2(translator->load(name, exePath()), name);
        m_translators.push_back(std::move(translator));
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A fresh file in a temporary folder, so lupdate has no earlier entries to merge and the keys
    // come from the present sources alone.
    const QString ts = dir.filePath("keys.ts");
    QProcess lupdate;
    // "src" and "platform" are relative, so they resolve against the source tree and not the
    // folder the test was started from.
    lupdate.setWorkingDirectory(GRIDLIFT_SOURCE_DIR);
    lupdate.start(GRIDLIFT_LUPDATE, {"-silent", "-locations", "none", "-recursive", "src", "platform", "-ts", ts});
    // Also false when lupdate could not be started, not just when it takes longer than a minute.
    QVERIFY(lupdate.waitForFinished(60000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    QFile file(ts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    // In a .ts file the name of a context stands before its messages, so the last name read
    // belongs to each source that follows, until the next name.
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            m_keys.append({context, xml.readElementText()});
    }
    // atEnd() is also true after a parse error, so without this check a broken file would pass as
    // a short key list.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // The scan itself works: keys of three kinds of call are among those found.
    auto found = [this](const char *context, const QString &source) {
        return std::any_of(m_keys.begin(), m_keys.end(),
                           [&](const Key &k) { return k.context == context && k.source == source; });
    };
    // These guard the later loops, which would pass without checking anything if the scan found no
    // keys.
    QVERIFY(found("QuillAboutFrame", QString::fromUtf8("关于")));       // QT_TRANSLATE_NOOP
    QVERIFY(found("OrbFormHelper", "Close"));                             // tr()
    QVERIFY(found("ZebPdfViewer", "The document cannot be read."));      // QCoreApplication::translate
}

// Asks the translators directly instead of going through tr(), which falls back to the source text
// and would hide a missing translation. An empty result means that none of them has the key.
QString tst_OrbTranslations::translated(const Key &key) const
{
    // Kept in locals because the pointers from constData() must stay valid for the whole loop.
    const QByteArray context = key.context.toUtf8();
    const QByteArray source = key.source.toUtf8();
    for (const auto &translator : m_translators) {
        const QString text = translator->translate(context.constData(), source.constData());
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

void tst_OrbTranslations::everyKeyOfTheCodeIsTranslated()
{
    // Gaps are collected first and reported together, so one run lists them all instead of
    // stopping at the first.
    QStringList missing;
    for (const Key &key : qAsConst(m_keys)) {
        if (translated(key).isEmpty())
            missing << key.context + ": \"" + key.source + "\"";
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable("no translation in the program folder's .qm files (add them to the component's "
                        "translations/*.ts):\n  " + missing.join("\n  ")));
}

void tst_OrbTranslations::chineseKeysReadInEnglish()
{
    int chinese = 0;
    for (const Key &key : qAsConst(m_keys)) {
        // Other keys are skipped here; the previous test already covers whether they are
        // translated.
        if (!hasHanText(key.source))
            continue;
        ++chinese;
        const QString text = translated(key);
        // Two ways to fail: no translation, or one that still contains Han characters, such as a
        // source text copied over unchanged.
        QVERIFY2(!text.isEmpty() && !hasHanText(text), qPrintable(key.context + ": " + key.source + " -> " + text));
    }
    // Without this the test would pass if no key matched hasHanText().
    QVERIFY(chinese > 0);
}

void tst_OrbTranslations::aboutBoxWording_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    QTest::newRow("title") << "QuillAboutFrame" << QString::fromUtf8("关于") << "About";
    QTest::newRow("legal notice") << "QuillAboutFrame" << QString::fromUtf8("法律声明") << "Legal Notice";
    QTest::newRow("other notices") << "QuillAboutFrame" << QString::fromUtf8("其他版权声明") << "Open Source Notices";
    QTest::newRow("licence") << "QuillAboutFrame" << QString::fromUtf8("最终用户许可协议") << "End-User Licence Agreement";
    // The comparison is exact, so a translation that loses the trailing blank fails. The same
    // holds for the web site row.
    QTest::newRow("brand keeps its blank") << "QuillAboutFrame" << "Stellaro " << "Gridlift ";
    QTest::newRow("web site keeps its blank") << "QuillAboutFrame" << QString::fromUtf8("官方网站: ") << "Web site: ";
    QTest::newRow("print") << "QuillCopyrightFrame" << QString::fromUtf8("打印") << "Print";
    QTest::newRow("close") << "QuillCopyrightFrame" << QString::fromUtf8("关闭") << "Close";
}

void tst_OrbTranslations::aboutBoxWording()
{
    QFETCH(QString, context);
    QFETCH(QString, key);
    QFETCH(QString, english);
    QCOMPARE(translated({context, key}), english);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_OrbTranslations)
#include "tst_orbtranslations.moc"
