#pragma once

#include <OrbDockableWidget.h>

#include <QList>
#include <QString>

class OrbPDFPreviewToolBar;
class OrbPdfViewer;

// Shows the open document: owns the viewer and its button row, turns button clicks into viewer
// operations, announces the page count and current page, and passes the viewer's drawing signals
// on under its own name so that nobody else connects to the viewer.
class OrbPDFPreviewFrame : public OrbDockableWidget
{
    Q_OBJECT
public:
    explicit OrbPDFPreviewFrame(QWidget *parent);

    // Opens path in the viewer; the page controls follow whether its suffix is "pdf".
    // A document that cannot be read leaves the page state alone and tells the user why.
    void openDocument(const QString &path);

    OrbPDFPreviewToolBar *previewToolBar() const { return m_pToolBar; }
    OrbPdfViewer *pdfViewer() const { return m_pPdfViewer; }
    QWidget *toolBarRow() const { return m_pToolBarRow; }
    bool isPdfDocument() const { return m_bIsPDF; }

signals:
    void setPageCountSignal(int);
    void setCurrentPageNoSignal(int);
    void hasPDFPageLoaded(bool);
    void beforeDrawItemSignal();
    void afterDrawItemSignal(void *item);
    void afterMoveItemSignal(void *item);
    void afterMoveItemEndSignal();
    void afterDragItemSignal(void *item);
    void afterDelItemSignal(QList<int> itemIdList);
    void afterRotateSignal(double dAngle);
    void afterGotoPageSignal(int pageNo);

public slots:
    void on_openFile();
    void on_fitWidth();
    void on_fitHeight();
    void on_rotateLeft();
    void on_rotaRight();
    void on_firstPage();
    void on_lastPage();
    void on_prevPage();
    void on_nextPage();
    void on_zoomIn();
    void on_zoomOut();
    void on_pageNoChanged(int index);

protected slots:
    // Extension points; they do nothing here.
    virtual void onIdentifyCurrentPage();
    virtual void onSplitCurPageSlot();
    virtual void onDrawIdeArea();
    virtual void onDeleteIdeArea();
    virtual void onSetTemplate();
    virtual void onApplyTemplate();
    virtual void onAfterZoom();

protected:
    // Called last by on_rotateLeft(); does nothing here.
    virtual void onAfterRotateLeft();

private:
    void showOpenFailure(const QString &path);

    OrbPDFPreviewToolBar *m_pToolBar = nullptr;
    OrbPdfViewer *m_pPdfViewer = nullptr;
    QWidget *m_pToolBarRow = nullptr;
    bool m_bIsPDF = true;
};
