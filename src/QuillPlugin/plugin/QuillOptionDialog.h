#pragma once

#include <OrbDialogUIBase.h>

#include <QMap>
#include <QStringList>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QuillOptionLanguagePage;
class QuillOptionSavePage;

// The options: source languages of the recognition, save folder and save type, read
// from the engine at opening and written back on OK. A page list on the left chooses
// the page shown on the right.
class QuillOptionDialog : public OrbDialogUIBase
{
    Q_OBJECT
public:
    explicit QuillOptionDialog(QWidget *parent);

    QTreeWidget *pageList() const { return m_pPageList; }
    QStackedWidget *pageStack() const { return m_pPageStack; }
    QuillOptionLanguagePage *languagePage() const { return m_pLanguagePage; }
    QuillOptionSavePage *savePage() const { return m_pSavePage; }

    // Display names and the codes "Option/Language" stores, in the order shown.
    static const QList<QPair<QString, QString>> &languageTable();

public slots:
    void slotChangeCurrentPage(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void accept() override;

private:
    void fillLanguagePage();
    void loadSavePage();

    QMap<QString, QString> m_languageCodes;
    QStringList m_displayNames;
    QTreeWidget *m_pPageList = nullptr;
    QStackedWidget *m_pPageStack = nullptr;
    QuillOptionLanguagePage *m_pLanguagePage = nullptr;
    QuillOptionSavePage *m_pSavePage = nullptr;
};
