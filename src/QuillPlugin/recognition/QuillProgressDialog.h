#pragma once

#include <OrbDialogUIBase.h>

#include <QString>

class OrbPushButton;
class QLabel;
class QMovie;

// The modal dialog that follows one conversion: a waiting page (percentage,
// animation, Cancel), a result page (the filed workbook, Open, Open Folder) and
// an error page (failure text, feedback address, Close). Exactly one page is
// visible; each slot shows its page whatever was shown before.
class QuillProgressDialog : public OrbDialogUIBase
{
    Q_OBJECT

public:
    explicit QuillProgressDialog(const QString &title, QWidget *parent = nullptr);
    ~QuillProgressDialog() override;

    // The movie of the waiting page; null when its file is missing.
    QMovie *movie() const { return m_movie; }

signals:
    void cancelOperartion();

public slots:
    void waiting(int progress);
    void done(QString resultFile);
    void error(QString msg);
    void onBtnCancelClicked();
    void onBtnOpenFileClicked();
    void onBtnOpenFolderClicked();

private:
    QWidget *buildWaitingPage();
    QWidget *buildResultPage();
    QWidget *buildErrorPage();
    void showPage(QWidget *page);

    QWidget *m_waitingPage = nullptr;
    QWidget *m_resultPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_movieLabel = nullptr;
    QMovie *m_movie = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLabel *m_reasonLabel = nullptr; // what failed, where the result was kept
    OrbPushButton *m_btnCancel = nullptr;
    OrbPushButton *m_btnOpen = nullptr;
    OrbPushButton *m_btnOpenFolder = nullptr;
    OrbPushButton *m_btnClose = nullptr;
};
