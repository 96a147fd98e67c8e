/*
 * Edits the engine's languages, save path and save type through two pages in a stack. The
 * constructor builds the pages, fills them from the engine and only then connects the signals.
 * Changes stay in the widgets until accept() writes them back, so Cancel leaves the engine's
 * settings as they were. Language names shown on the page double as keys: fillLanguagePage() turns
 * stored codes into names and accept() turns checked names into codes.
 */
#include "QuillOptionDialog.h"

#include "QuillOptionLanguagePage.h"
#include "QuillOptionSavePage.h"

#include <OrbAppInfo.h>
#include <OrbCollector.h>
#include <OrbFormHelper.h>
#include <OrbLineEdit.h>
#include <OrbMessageBox.h>
#include <OrbPushButton.h>
#include <OrbStyleHelper.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>

#include <QHBoxLayout>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Which page an item of the page list shows.
constexpr int PageRole = Qt::UserRole;

QuillEngine *engine()
{
    return dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine());
}
} // namespace

// The first string of a pair is the box text, the second the stored code. Both must be unique,
// because the lookup runs in both directions.
const QList<QPair<QString, QString>> &QuillOptionDialog::languageTable()
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("Chinese Traditional"), QStringLiteral("ChineseTaiwan")},
        {QStringLiteral("Portugese"), QStringLiteral("PortugueseStandard")},
        {QStringLiteral("Indonesian"), QStringLiteral("Indonesian")},
        {QStringLiteral("Vietnamese"), QStringLiteral("Vietnamese")},
    };
    return table;
}

QuillOptionDialog::QuillOptionDialog(QWidget *parent)
    : OrbDialogUIBase(parent)
{
    // The map sorts by name, so the list is kept beside it to preserve the table's order for
    // display.
    for (const auto &entry : languageTable()) {
        m_languageCodes.insert(entry.first, entry.second);
        m_displayNames << entry.first;
    }
    if (OrbFormHelper *helper = getFormHelperPtr()) {
        helper->setTitle(QStringLiteral("Option"));
        helper->setResize(false);
        helper->setHorizontalLineVisible(false);
        helper->setBigTitle(true);
        helper->setTitleHeight(45);
        helper->setMinimumVisible(false);
    }

    m_pPageList = new QTreeWidget(this);
    m_pLanguagePage = new QuillOptionLanguagePage(this);
    m_pSavePage = new QuillOptionSavePage(this);
    m_pPageStack = new QStackedWidget(this);
    // The first widget added becomes the stack's current one, which matches the item selected in
    // the page list below.
    m_pPageStack->addWidget(m_pLanguagePage);
    m_pPageStack->addWidget(m_pSavePage);

    auto *okButton = new OrbPushButton(QStringLiteral("OK"), OrbPushButton::Primary, this);
    auto *cancelButton = new OrbPushButton(QStringLiteral("Cancel"), OrbPushButton::Plain, this);

    auto *contentRow = new QHBoxLayout;
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(20);
    contentRow->addWidget(m_pPageList, 1);
    contentRow->addWidget(m_pPageStack, 2);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    // Installing the rows in this layout also makes the content widget the parent of the list, the
    // stack and the buttons.
    auto *column = new QVBoxLayout(widCenterContent());
    column->setContentsMargins(10, 10, 10, 15);
    column->setSpacing(0);
    column->addLayout(contentRow, 1);
    column->addLayout(buttonRow, 0);

    m_pPageList->setHeaderHidden(true);
    m_pPageList->setLineWidth(30);
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);
    // Must stay the first item: accept() returns to the language page through topLevelItem(0).
    auto *languageItem = new QTreeWidgetItem(m_pPageList, QStringList(QStringLiteral("Source Language")));
    languageItem->setIcon(0, QIcon(imageDir + QStringLiteral("opt_language.png")));
    // The item carries its page as a QObject pointer, which slotChangeCurrentPage() casts back to
    // a widget. A new page needs an item with this data and a place in the stack.
    languageItem->setData(0, PageRole, QVariant::fromValue<QObject *>(m_pLanguagePage));
    auto *saveItem = new QTreeWidgetItem(m_pPageList, QStringList(QStringLiteral("Save As")));
    saveItem->setIcon(0, QIcon(imageDir + QStringLiteral("opt_save.png")));
    saveItem->setData(0, PageRole, QVariant::fromValue<QObject *>(m_pSavePage));
    // Selected before currentItemChanged is connected, so opening the dialog sends no usage event.
    m_pPageList->setCurrentItem(languageItem);

    fillLanguagePage();
    loadSavePage();

    setFixedSize(600, 350);
    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));

    connect(okButton, SIGNAL(clicked()), this, SLOT(accept()));
    connect(cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    connect(m_pPageList, SIGNAL(currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)), this,
            SLOT(slotChangeCurrentPage(QTreeWidgetItem *, QTreeWidgetItem *)));
}

// Codes missing from the table give an empty name and are skipped, and repeated ones count once.
// If nothing remains, the page falls back to its English default.
void QuillOptionDialog::fillLanguagePage()
{
    QStringList selected;
    if (QuillEngine *e = engine()) {
        for (const QString &code : e->getLanguage()) {
            const QString name = m_languageCodes.key(code);
            if (!name.isEmpty() && !selected.contains(name))
                selected << name;
        }
    }
    m_pLanguagePage->setLanguages(m_displayNames, selected);
}

void QuillOptionDialog::loadSavePage()
{
    // Without an engine the page keeps the defaults it was built with.
    QuillEngine *e = engine();
    if (!e)
        return;
    m_pSavePage->pathEdit()->setText(e->getSavePath());
    // Type 0 is Excel and 1 is Word; any other value leaves the page's initial choice, Excel. The
    // Word button is hidden, but a stored 1 still checks it, and accept() then writes 1 back.
    const int type = e->getSaveType();
    if (type == 0)
        m_pSavePage->excelButton()->setChecked(true);
    else if (type == 1)
        m_pSavePage->wordButton()->setChecked(true);
}

// Also runs when accept() changes the current item from code, not only on a click by the user.
void QuillOptionDialog::slotChangeCurrentPage(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (!current)
        return;
    auto *page = qobject_cast<QWidget *>(current->data(0, PageRole).value<QObject *>());
    if (!page)
        return;
    m_pPageStack->setCurrentWidget(page);
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(QStringLiteral("Option"), current->text(0), QString(), -1);
}

// Checks first and stores afterwards, so a refused OK changes nothing in the engine.
void QuillOptionDialog::accept()
{
    const QStringList names = m_pLanguagePage->checkedLanguages();
    if (names.isEmpty()) {
        OrbMessageBox::information(QStringLiteral("Please select at least one language."), 0, QString(), nullptr);
        // Brings the language page to the front through slotChangeCurrentPage(). Returning without
        // the base accept() keeps the dialog open.
        m_pPageList->setCurrentItem(m_pPageList->topLevelItem(0));
        return;
    }
    QStringList codes;
    for (const QString &name : names)
        codes << m_languageCodes.value(name);
    // -1 is stored if neither button is checked.
    int saveType = -1;
    if (m_pSavePage->excelButton()->isChecked())
        saveType = 0;
    else if (m_pSavePage->wordButton()->isChecked())
        saveType = 1;
    // Without an engine nothing is stored, yet the dialog still closes as accepted.
    if (QuillEngine *e = engine()) {
        e->setLanguage(codes);
        e->setSavePath(m_pSavePage->pathEdit()->text());
        e->setSaveType(saveType);
    }
    OrbDialogUIBase::accept();
}
