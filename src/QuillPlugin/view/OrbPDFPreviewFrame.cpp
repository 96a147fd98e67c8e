/*
 * Joins a document viewer and its button row into one dockable panel and carries commands and
 * notifications between them. Clicks and typed page numbers from the tool bar arrive at the slots
 * here, which drive the viewer, while the viewer's drawing, rotation and page signals leave again
 * as signals of the frame. The page display is fed by two routes: signals that others can also
 * hear, and direct calls on the tool bar that stay inside the panel. Construction order matters,
 * because the tool bar connects itself to the frame while it is being created.
 */
#include "OrbPDFPreviewFrame.h"

#include "OrbPDFPreviewToolBar.h"

#include <OrbMessageBox.h>
#include <OrbPdfViewer.h>
#include <OrbStyleHelper.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

OrbPDFPreviewFrame::OrbPDFPreviewFrame(QWidget *parent) : OrbDockableWidget(parent), m_bIsPDF(true)
{
    m_pToolBarRow = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(m_pToolBarRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    // The frame itself has to be the parent here, not m_pToolBarRow: the tool bar casts its parent
    // to OrbPDFPreviewFrame to find the slots for its buttons, and with another parent they would
    // stay unconnected. The addWidget() below then moves it into the row.
    m_pToolBar = new OrbPDFPreviewToolBar(this);
    rowLayout->addWidget(m_pToolBar);
    // Created without a parent; contentLayout->addWidget() gives it one, and with it an owner.
    m_pPdfViewer = new OrbPdfViewer;

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(m_pToolBarRow);
    contentLayout->addWidget(m_pPdfViewer);
    addCenterContent(content);
    addTopBorder();
    // Focus given to the frame goes to the viewer, so that Delete removes the selected area.
    setFocusProxy(m_pPdfViewer);

    // These slots are virtual and connected by name once, so an override in a subclass is reached
    // through the same connection. Connecting it again there would run it twice per signal.
    connect(m_pToolBar, SIGNAL(identifyCurPageSignal()), this, SLOT(onIdentifyCurrentPage()));
    connect(m_pToolBar, SIGNAL(splitCurPageSignal()), this, SLOT(onSplitCurPageSlot()));
    connect(m_pToolBar, SIGNAL(drawIdeAreaSignal()), this, SLOT(onDrawIdeArea()));
    connect(m_pToolBar, SIGNAL(deleteIdeAreaSignal()), this, SLOT(onDeleteIdeArea()));
    connect(m_pToolBar, SIGNAL(setTemplateSignal()), this, SLOT(onSetTemplate()));
    connect(m_pToolBar, SIGNAL(applyTemplateSignal()), this, SLOT(onApplyTemplate()));
    connect(m_pToolBar, SIGNAL(gotoPageSignal(const int)), this, SLOT(on_pageNoChanged(int)));
    connect(this, SIGNAL(hasPDFPageLoaded(bool)), m_pToolBar, SLOT(setIdentifyBtnEnable(bool)));

    connect(m_pPdfViewer, SIGNAL(beforeDrawItemSignal()), this, SIGNAL(beforeDrawItemSignal()));
    connect(m_pPdfViewer, SIGNAL(afterDrawItemSignal(void *)), this, SIGNAL(afterDrawItemSignal(void *)));
    connect(m_pPdfViewer, SIGNAL(afterMoveItemSignal(void *)), this, SIGNAL(afterMoveItemSignal(void *)));
    connect(m_pPdfViewer, SIGNAL(afterMoveItemEndSignal()), this, SIGNAL(afterMoveItemEndSignal()));
    connect(m_pPdfViewer, SIGNAL(afterDragItemSignal(void *)), this, SIGNAL(afterDragItemSignal(void *)));
    connect(m_pPdfViewer, SIGNAL(afterDelItemSignal(QList<int>)), this, SIGNAL(afterDelItemSignal(QList<int>)));
    connect(m_pPdfViewer, SIGNAL(afterRotateSignal(double)), this, SIGNAL(afterRotateSignal(double)));
    connect(m_pPdfViewer, SIGNAL(afterGotoPageSignal(int)), this, SIGNAL(afterGotoPageSignal(int)));
    connect(m_pPdfViewer, SIGNAL(afterZoomSignal()), this, SLOT(onAfterZoom()));

    OrbStyleHelper::getInstance()->setStyle(this, QStringLiteral("default"));
}

// The flag and the page controls are settled before the failure check, so a document with no pages
// also switches the controls off. A picture with one page gives 1 > 0 but isPicture() true, hence
// false: it is shown, with the page controls disabled.
void OrbPDFPreviewFrame::openDocument(const QString &path)
{
    m_pPdfViewer->open(path);
    // What the document is comes from its content, as the viewer found it.
    m_bIsPDF = m_pPdfViewer->pageCount() > 0 && !m_pPdfViewer->isPicture();
    m_pToolBar->setPageControlsEnabled(m_bIsPDF);
    if (m_pPdfViewer->pageCount() < 1) {
        showOpenFailure(path);
        return;
    }
    // Both signals go out for pictures too: they tell that there are pages to show, not that the
    // document is a PDF. The tool bar's count label is updated through the first one.
    emit setPageCountSignal(m_pPdfViewer->pageCount());
    emit hasPDFPageLoaded(true);
    // The page shown is announced by whoever picks it (the module frame); the field just shows it.
    m_pToolBar->setCurrentPageNo(m_pPdfViewer->currPageNo());
}

// Shows the file name without its folder, and puts the viewer's reason on a second line only when
// there is one. It must run before another open() so that errorString() still belongs to this
// path.
void OrbPDFPreviewFrame::showOpenFailure(const QString &path)
{
    const QString reason = m_pPdfViewer->errorString();
    QString text = tr("\"%1\" cannot be opened.").arg(QDir::toNativeSeparators(QFileInfo(path).fileName()));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    OrbMessageBox::information(text, OrbIconInformation, QString(), window());
}

void OrbPDFPreviewFrame::on_openFile()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Open File"), QString(), tr("PDF Files (*.pdf)"));
    // A null name means the user cancelled the dialog; the current document stays as it is.
    if (file.isNull())
        return;
    m_pPdfViewer->open(file);
    if (m_pPdfViewer->pageCount() < 1) {
        showOpenFailure(file);
        return;
    }
    m_pPdfViewer->fitHeight();
    // Only the tool bar's own display follows; the engine hears nothing from this slot.
    m_pToolBar->setPageCount(m_pPdfViewer->pageCount());
    m_pToolBar->setCurrentPageNo(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_fitWidth()
{
    m_pPdfViewer->fitWidth();
}

void OrbPDFPreviewFrame::on_fitHeight()
{
    m_pPdfViewer->fitHeight();
    // Only the tool bar's own display follows; the engine hears nothing from this slot.
    m_pToolBar->setPageCount(m_pPdfViewer->pageCount());
    m_pToolBar->setCurrentPageNo(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_rotateLeft()
{
    // Both rotations pass 90.0; the direction lies in the second argument alone.
    m_pPdfViewer->rotate(90.0, ZebPdfViewer::RotateLeft);
    onAfterRotateLeft();
}

void OrbPDFPreviewFrame::on_rotaRight()
{
    m_pPdfViewer->rotate(90.0, ZebPdfViewer::RotateRight);
}

void OrbPDFPreviewFrame::on_firstPage()
{
    m_pPdfViewer->showPage(1);
    // The number is read back from the viewer instead of assuming 1, so listeners hear the page
    // that is really shown. The other three page buttons work the same way.
    emit setCurrentPageNoSignal(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_lastPage()
{
    m_pPdfViewer->showPage(m_pPdfViewer->pageCount());
    emit setCurrentPageNoSignal(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_prevPage()
{
    m_pPdfViewer->showPreviousPage();
    emit setCurrentPageNoSignal(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_nextPage()
{
    m_pPdfViewer->showNextPage();
    emit setCurrentPageNoSignal(m_pPdfViewer->currPageNo());
}

void OrbPDFPreviewFrame::on_zoomIn()
{
    m_pPdfViewer->zoomIn();
}

void OrbPDFPreviewFrame::on_zoomOut()
{
    m_pPdfViewer->zoomOut();
}

// Receives the number typed into the tool bar. In a 12-page document 12 is shown, while 13 and the
// 0 that stands for unreadable text are dropped without a message. Unlike the page buttons, this
// slot emits no setCurrentPageNoSignal itself.
void OrbPDFPreviewFrame::on_pageNoChanged(int index)
{
    if (index >= 1 && index <= m_pPdfViewer->pageCount())
        m_pPdfViewer->showPage(index);
}

void OrbPDFPreviewFrame::onIdentifyCurrentPage() {}
void OrbPDFPreviewFrame::onSplitCurPageSlot() {}
void OrbPDFPreviewFrame::onDrawIdeArea() {}
void OrbPDFPreviewFrame::onDeleteIdeArea() {}
void OrbPDFPreviewFrame::onSetTemplate() {}
void OrbPDFPreviewFrame::onApplyTemplate() {}
void OrbPDFPreviewFrame::onAfterZoom() {}
void OrbPDFPreviewFrame::onAfterRotateLeft() {}
