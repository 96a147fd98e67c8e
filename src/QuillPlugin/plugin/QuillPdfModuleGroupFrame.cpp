/*
 * Shows the open document beside a list of its pages and keeps viewer, page list, engine and
 * commands in step. Opening a file fills the list and selects its first page, and that selection
 * makes the viewer show the page. Page requests from the engine take the same route through the
 * list, so currentItemChanged() is the one place here that turns pages. The preview frame's
 * signals report page count and page number to the engine, whose own signals then refresh the
 * commands. The drawn area lives in the viewer as an item, and the conversion works from it.
 */
#include "QuillPdfModuleGroupFrame.h"

#include "QuillRibbonLoader.h"

#include <OrbAppInfo.h>
#include <OrbBaseAction.h>
#include <OrbCollector.h>
#include <OrbFont.h>
#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbUtilityApp.h>
#include <QuillEngine.h>
#include <IZebUIPlugin.h>
#include <ZebActionContainer.h>
#include <ZebFrameLayout.h>
#include <ZebMainToolBar.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Position code of the normal frame layout that places the navigator at the left.
constexpr int NavigatorPosition = 3;

QuillEngine *engine()
{
    return dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine());
}

// Shortens the usage events of this file to a category and an action.
void sendEvent(const QString &category, const QString &action)
{
    IOrbSingleton<OrbCollector>::getInstance()->sendEvent(category, action, QString(), -1);
}
} // namespace

QuillPdfModuleGroupFrame::QuillPdfModuleGroupFrame()
{
    m_pPreviewFrame = new OrbPDFPreviewFrame(this);
    m_pPreviewFrame->toolBarRow()->hide();
    connect(m_pPreviewFrame, SIGNAL(beforeDrawItemSignal()), this, SLOT(beforeDrawItemSlot()));
    connect(m_pPreviewFrame, SIGNAL(afterDragItemSignal(void *)), this, SLOT(afterDrawItemSlot(void *)));

    m_pPageList = new QTreeWidget(this);
    m_pPageList->header()->setFont(OrbFont::defaultFont());
    m_pPageList->setHeaderLabel(QStringLiteral("Page List"));
    connect(m_pPageList, SIGNAL(currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)), this,
            SLOT(currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)));

    auto *leftPanel = new QWidget;
    auto *leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_pPageList);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(leftPanel);
    splitter->addWidget(m_pPreviewFrame);
    // Extra width goes to the preview, at index 1; the page list starts at 180 and does not grow
    // with the window.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 1000});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter);

    IOrbSingleton<OrbCollector>::getInstance()->sendScreenView(QStringLiteral("Main"));

    auto *openShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_O), this);
    // With window context the shortcut also works while the focus is elsewhere in the same window,
    // for example in the ribbon.
    openShortcut->setContext(Qt::WindowShortcut);
    connect(openShortcut, &QShortcut::activated, this, &QuillPdfModuleGroupFrame::onOpenShortcut);
    auto *closeShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_W), this);
    closeShortcut->setContext(Qt::WindowShortcut);
    connect(closeShortcut, &QShortcut::activated, this, &QuillPdfModuleGroupFrame::closeDocument);

    // These connections tie the frame to the engine in both directions. Without a QuillEngine the
    // frame is still built, but engine requests do not reach it and page changes do not refresh
    // the commands.
    if (QuillEngine *e = engine()) {
        connect(e, SIGNAL(sigSetCurrentPageNo(int)), this, SLOT(slotGotoPage(int)));
        connect(e, SIGNAL(sigOpenFile(QString)), this, SLOT(slotOpenFile(QString)));
        connect(m_pPreviewFrame, SIGNAL(setPageCountSignal(int)), e, SLOT(slotPDFPageCountChanged(int)));
        connect(m_pPreviewFrame, SIGNAL(setCurrentPageNoSignal(int)), e, SLOT(slotPDFCurPageNoChanged(int)));
        // The commands' enabled states follow the document's page state.
        connect(e, &QuillEngine::sigPageCountChanged, this, [this] { refreshActions(); });
        connect(e, &QuillEngine::sigCurrentPageNoChanged, this, [this] { refreshActions(); });
    }
}

IZebFrameLayout *QuillPdfModuleGroupFrame::createFrameLayout()
{
    return new ZebNormalFrameLayout(this, navigator, NavigatorPosition, true);
}

IZebToolBar *QuillPdfModuleGroupFrame::createToolBar()
{
    // Without a service the toolbar is created with a null builder.
    return new ZebMainToolBar(actionContainer, service ? service->getToolBarBuilder() : nullptr);
}

void QuillPdfModuleGroupFrame::initialize()
{
    OrbUtilityModuleFrame::initialize();
    // The conversion's context menu is this frame's own (contextMenuEvent), not the
    // framework's menu bar.
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void QuillPdfModuleGroupFrame::frameLoaded()
{
    OrbUtilityModuleFrame::frameLoaded();
    // The ribbon is loaded before the refresh, so that the newly loaded commands are there to
    // receive their enabled state.
    loadQuillRibbon(actionContainer, toolBar);
    refreshActions();
}

bool QuillPdfModuleGroupFrame::isAcceptedSuffix(const QString &suffix)
{
    static const char *const accepted[] = {"pdf", "png", "bmp", "jpeg", "jpg", "gif"};
    for (const char *s : accepted) {
        // Tests for containment without regard to case: "PDF" passes, and so does a longer suffix
        // such as "pdfx".
        if (suffix.contains(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// A cancelled chooser returns an empty name, which slotOpenFile() drops.
void QuillPdfModuleGroupFrame::onOpen()
{
    slotOpenFile(QFileDialog::getOpenFileName(nullptr, tr("Open File..."), QString(),
                                              tr("PDF (*.pdf);;Images (*.png *.bmp *.jpg *.jpeg)")));
}

void QuillPdfModuleGroupFrame::slotOpenFile(QString file)
{
    const QFileInfo info(file);
    // An empty name, a folder or a path that does not exist leaves the current document untouched.
    if (file.isEmpty() || !info.isFile())
        return;
    if (!isAcceptedSuffix(info.suffix()))
        return;
    m_pPreviewFrame->openDocument(file);
    OrbPdfViewer *viewer = m_pPreviewFrame->pdfViewer();
    // An area drawn on the previous document must not be converted with the new one.
    viewer->clearItems();
    // Comes after openDocument(), because the page count belongs to the newly opened document.
    // Filling the list also shows page 1 through currentItemChanged().
    fillPageList(info.fileName(), viewer->pageCount());
    // The conversion reads this path through documentPath(), and closeDocument() treats an empty
    // one as "nothing open".
    m_strDocumentPath = file;
    refreshActions();
}

// Builds one top item with the file name and a child "P-1", "P-2" and so on for each page. The
// child index is the page number less one, which slotGotoPage() relies on, and
// currentItemChanged() reads the number out of the text.
void QuillPdfModuleGroupFrame::fillPageList(const QString &fileName, int pageCount)
{
    m_pPageList->clear();
    auto *top = new QTreeWidgetItem(m_pPageList, QStringList(fileName));
    for (int i = 1; i <= pageCount; ++i)
        new QTreeWidgetItem(top, QStringList(QStringLiteral("P-%1").arg(i)));
    m_pPageList->expandAll();
    m_pPageList->setContentsMargins(0, 0, 0, 0);
    m_pPageList->setCurrentItem(pageCount > 0 ? top->child(0) : nullptr);
}

void QuillPdfModuleGroupFrame::slotGotoPage(int no)
{
    QTreeWidgetItem *top = m_pPageList->topLevelItem(0);
    if (!top)
        return;
    // Page 3 is child 2. A number out of range gives a null child, so the list loses its current
    // item while the viewer keeps its page.
    m_pPageList->setCurrentItem(top->child(no - 1));
}

void QuillPdfModuleGroupFrame::currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    if (!current)
        return;
    const QString text = current->text(0);
    const int dash = text.indexOf('-');
    // "P-12" gives 12. The file name item gives 0, since "scan-3.pdf" leaves "3.pdf", which is not
    // a number, and a name without a dash has nothing to read.
    const int page = dash < 0 ? 0 : text.mid(dash + 1).toInt();
    if (page <= 0)
        return;
    OrbPdfViewer *viewer = m_pPreviewFrame->pdfViewer();
    viewer->showPage(page);
    // Reports the page the viewer is on after the call, not the one asked for, so the engine
    // follows the viewer.
    emit m_pPreviewFrame->setCurrentPageNoSignal(viewer->currPageNo());
    viewer->setPdfDragMode(QGraphicsView::NoDrag);
}

// Removes the earlier area before a new one is drawn, so areas do not pile up.
void QuillPdfModuleGroupFrame::beforeDrawItemSlot()
{
    m_pPreviewFrame->pdfViewer()->clearItems();
}

void QuillPdfModuleGroupFrame::afterDrawItemSlot(void *)
{
    sendEvent(QStringLiteral("Tool"), QStringLiteral("Drag-Select"));
}

void QuillPdfModuleGroupFrame::onOpenResult()
{
}

void QuillPdfModuleGroupFrame::showResult()
{
}

void QuillPdfModuleGroupFrame::eTenderLanguageChanged(int, int)
{
}

void QuillPdfModuleGroupFrame::finishOperation()
{
}

void QuillPdfModuleGroupFrame::onOpenShortcut()
{
    // Looks the command up by its class name, so Ctrl+O runs the same command object that the
    // action container holds. If it is not found, nothing happens.
    if (auto *command = dynamic_cast<OrbBaseAction *>(actionContainer->findAction(QStringLiteral("QuillActionForOpenFile"))))
        command->run();
}

void QuillPdfModuleGroupFrame::closeDocument()
{
    // Makes a repeated Ctrl+W, or one before any document was opened, do nothing.
    if (m_strDocumentPath.isEmpty())
        return;
    OrbPdfViewer *viewer = m_pPreviewFrame->pdfViewer();
    viewer->clearItems();
    viewer->close();
    m_pPageList->clear();
    m_strDocumentPath.clear();
    // Sends zeros through the preview frame's signals, the same route as real page changes, so the
    // engine learns that no page is left.
    emit m_pPreviewFrame->setPageCountSignal(0);
    emit m_pPreviewFrame->setCurrentPageNoSignal(0);
    refreshActions();
}

void QuillPdfModuleGroupFrame::keyPressEvent(QKeyEvent *event)
{
    // Escape discards the drawn area and is not passed on to the base class.
    if (event->key() == Qt::Key_Escape) {
        m_pPreviewFrame->pdfViewer()->clearItems();
        return;
    }
    OrbUtilityModuleFrame::keyPressEvent(event);
}

void QuillPdfModuleGroupFrame::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu offers only the conversion, which needs a drawn area, so without one no menu
    // appears.
    if (m_pPreviewFrame->pdfViewer()->allItems().isEmpty())
        return;
    m_pPreviewFrame->setFocus();
    auto *command = dynamic_cast<OrbBaseAction *>(actionContainer->findAction(QStringLiteral("QuillActionForIdentByRect")));
    if (!command)
        return;
    const QString imageDir = IOrbSingleton<OrbAppInfo>::getInstance()->appInfoData(OrbAppInfoProductImageDir);
    auto *action = new QAction(QIcon(imageDir + QStringLiteral("icon_pdf_ident_16.png")), command->getCaption(), this);
    // More than a display matter: QueryEnable() also looks up the preview frame that the command's
    // doAction() requires.
    action->setEnabled(command->QueryEnable());
    connect(action, SIGNAL(triggered(bool)), command, SLOT(run()), Qt::UniqueConnection);
    QMenu menu(this);
    menu.addAction(action);
    // Blocks until the menu has closed, so the temporary action can be deleted right afterwards.
    menu.exec(event->globalPos());
    delete action;
}
