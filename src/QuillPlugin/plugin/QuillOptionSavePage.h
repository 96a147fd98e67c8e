#pragma once

#include <QWidget>

class OrbLineEdit;
class OrbPushButton;
class QRadioButton;

// The "Save As" page of the options dialog: the save folder (typed or chosen with a
// folder chooser) and the save type. The "Word" choice exists but is not offered.
class QuillOptionSavePage : public QWidget
{
    Q_OBJECT
public:
    explicit QuillOptionSavePage(QWidget *parent);

    OrbLineEdit *pathEdit() const { return m_pPathEdit; }
    OrbPushButton *browseButton() const { return m_pBrowseButton; }
    QRadioButton *excelButton() const { return m_pExcelButton; }
    QRadioButton *wordButton() const { return m_pWordButton; }

protected slots:
    void slotSelectSaveDir();

private:
    OrbLineEdit *m_pPathEdit = nullptr;
    OrbPushButton *m_pBrowseButton = nullptr;
    QRadioButton *m_pExcelButton = nullptr;
    QRadioButton *m_pWordButton = nullptr;
};
