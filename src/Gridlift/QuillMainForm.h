#pragma once

#include <OrbUtilityMainForm.h>

#include <QSize>

class QuillUIFacade;

// The host's main window: the framework's main form with the product's title, status
// bar and ribbon builder, the UI facade that loads the plug-in, and one document child
// opened at the first show. Also what users expect of the window: documents dropped on
// it open, F11 toggles full screen, and size, position and ribbon state come back at
// the next start.
class QuillMainForm : public OrbUtilityMainForm
{
    Q_OBJECT
public:
    QuillMainForm();
    ~QuillMainForm() override;

    IZebToolBarBuilder *createToolBarBuilder() override;
    void createStatusBar() override;
    QString windowCaption() override { return QStringLiteral("Navim Gridlift"); }
    void saveUIState() override;
    // Opens a document child (the framework's contract) and, beyond it, the file in
    // the document view.
    void openDocumentFile(const QString &fileName, int flag, const QString &first, const QString &second) override;

    QuillUIFacade *uiFacade() const { return m_pUIFacade; }

    // Shows the window as it was left (maximised the first time).
    void showAsLastTime();
    // Brings the window to the front (a later start handed a file over).
    void bringToFront();

    // Whether a dropped or handed-over file is one the document view opens.
    static bool isDocumentFile(const QString &path);

signals:
    void sigResized(QSize size);

public slots:
    IZebMDIChild *open();
    void showStartup();
    void slotLoginFinished() override;
    void toggleFullScreen();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QuillUIFacade *m_pUIFacade = nullptr;
    bool m_bDocumentOpened = false;
    bool m_bWasMaximized = true;
};
