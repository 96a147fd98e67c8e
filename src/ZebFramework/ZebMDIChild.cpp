/*
 * Hosts a root frame inside a document window and passes the main form's requests on to it.
 * setupContent creates the frame, hands it the form's builder, status bar and settings, and binds
 * the service; until then, and after a failed setup, the forwarding methods find no content and do
 * nothing. Work that concerns the whole frame tree (icons, tool bars, closing) goes through
 * forEachFrame, which visits a frame before its items.
 */
#include "ZebMDIChild.h"

#include "IZebUIPlugin.h"
#include "ZebActionContainer.h"
#include "ZebFrameExtension.h"
#include "ZebMainToolBar.h"
#include "ZebWorkSpaceFrame.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>

// The interfaces' destructors need one definition each, because the destructors of implementing
// classes call them.
IZebUIFacade::~IZebUIFacade() = default;
IZebMainForm::~IZebMainForm() = default;
IZebMDIChild::~IZebMDIChild() = default;

namespace {
const QString customMainFormMessage = QStringLiteral("Kaf_CustomMainForm");

// The frame and its item frames, depth first, each frame's items in name order.
template <typename F>
void forEachFrame(ZebFrame *frame, F &&f)
{
    // Ends the walk on a null frame, so callers may pass content.data() without testing it.
    if (!frame)
        return;
    f(frame);
    for (int i = 0; i < frame->itemFrameCount(); ++i)
        forEachFrame(frame->itemFrameAt(i), f);
}
} // namespace

ZebMDIChild::ZebMDIChild(IZebMainForm *form, IZebUIPluginFacadeManager *manager)
    : owner(form), facadeManager(manager), layout(new QHBoxLayout(this))
{
    layout->setContentsMargins(0, 0, 0, 0);
}

ZebMDIChild::~ZebMDIChild()
{
    // Deleted here rather than by QWidget's destructor, so the frame goes while this object's own
    // members still exist.
    delete content.data();
}

ZebWorkSpaceFrame *ZebMDIChild::getContent() const
{
    return content;
}

QString ZebMDIChild::getCaption()
{
    if (content && content->getService())
        return content->getService()->getCaption();
    return QStringLiteral("unnamed");
}

void ZebMDIChild::applyCustomMainForm()
{
    if (!content)
        return;
    bool handled = false;
    content->dispatchMessage(customMainFormMessage, handled, -1, -1);
}

void ZebMDIChild::refreshActions()
{
    if (content)
        content->refreshActions();
}

void ZebMDIChild::activateWorkspace()
{
    if (content)
        content->activateWorkspace();
}

void ZebMDIChild::deactivateWorkspace()
{
    if (content)
        content->deactivateWorkspace();
}

void ZebMDIChild::showRibbonPage(const QString &title)
{
    if (content)
        content->showRibbonPage(title);
}

IZebFrame *ZebMDIChild::getFrame()
{
    return content.data();
}

// Builder, status bar and settings are handed over before bind(), so the frame already has them
// when the service arrives. A null owner means a null builder and no status bar or settings.
void ZebMDIChild::setupContent(IZebService *service, IZebUIFacade *)
{
    try {
        content = createContentWidget();
        if (!content)
            return;
        content->setParent(this);
        content->setToolBarBuilder(owner ? owner->getToolBarBuilder() : nullptr);
        QStringList texts;
        content->getStatusBarTexts(texts);
        if (owner) {
            owner->setStatusTexts(texts);
            content->setStatusBar(owner->getStatusBar());
            content->setDesktopSettings(owner->getDesktopSettings());
        }
        content->bind(service);
        layout->addWidget(content, 0);
    } catch (...) {
        // A frame that failed half-way is removed, leaving the child empty, and the exception goes
        // on to the caller.
        delete content.data();
        content = nullptr;
        throw;
    }
}

void ZebMDIChild::getStatusBarTexts(QStringList &texts)
{
    if (content)
        content->getStatusBarTexts(texts);
}

void ZebMDIChild::refreshIcons()
{
    forEachFrame(content.data(), [](ZebFrame *f) { f->getActionContainer()->updateActionIcons(); });
}

void ZebMDIChild::rebuildToolBars()
{
    forEachFrame(content.data(), [](ZebFrame *f) {
        auto *main = dynamic_cast<ZebMainToolBar *>(f->getToolBar());
        // A frame already marked as detached must not be taken off the ribbon a second time.
        // detach(false) tells the builder not to remove embedded widgets, since attach() below
        // places them again.
        if (!f->isToolBarDetached()) {
            if (main)
                main->detach(false);
            f->setToolBarDetached(true);
        }
        if (IZebFrameExtension *e = f->getFrameExtension())
            e->initToolBar(f->getToolBar());
        if (main)
            main->attach();
        f->setToolBarDetached(false);
    });
}

bool ZebMDIChild::canClose()
{
    beforeClose();
    return true;
}

bool ZebMDIChild::event(QEvent *e)
{
    const bool answer = QWidget::event(e);
    // Runs after the base class's handling, so the arrow replaces a cursor set during it. A
    // release outside the widget leaves the cursor alone.
    if (e->type() == QEvent::MouseButtonRelease && rect().contains(mapFromGlobal(QCursor::pos())))
        setCursor(Qt::ArrowCursor);
    return answer;
}

void ZebMDIChild::closeEvent(QCloseEvent *e)
{
    // The frames are notified before canClose() is asked, so an override that refuses does so
    // after they have had both calls.
    forEachFrame(content.data(), [](ZebFrame *f) {
        f->frameUnloading();
        f->afterQueryClose();
    });
    if (canClose())
        e->accept();
    else
        e->ignore();
}
