/*
 * Gives document commands their way to the open document: engine, workspace frame, current module,
 * preview frame, viewer. A missing link yields null or a page count of 0, which QueryEnable()
 * turns into "disabled".
 */
#include "QuillActionForPdfBase.h"

#include "QuillPdfModuleGroupFrame.h"

#include <OrbPDFPreviewFrame.h>
#include <OrbPdfViewer.h>
#include <OrbUtilityApp.h>
#include <OrbUtilityWorkSpaceFrame.h>
#include <QuillEngine.h>

// The cast leaves m_pEngine null when the application's engine is of another type; previewFrame()
// then finds nothing.
QuillActionForPdfBase::QuillActionForPdfBase()
    : m_pEngine(dynamic_cast<QuillEngine *>(OrbUtilityApp::getOrbEngine()))
{
}

QuillActionForPdfBase::QuillActionForPdfBase(const QuillActionForPdfBase &other)
    : OrbBaseAction(other)
    , m_pEngine(other.m_pEngine)
    , m_pPreviewFrame(other.m_pPreviewFrame)
{
}

OrbPDFPreviewFrame *QuillActionForPdfBase::previewFrame()
{
    // A found frame is kept and not looked up again, while a failed search is repeated at the next
    // call.
    if (m_pPreviewFrame || !m_pEngine)
        return m_pPreviewFrame;
    OrbUtilityWorkSpaceFrame *workspace = m_pEngine->getOrCreateWorkSpaceFrame();
    if (!workspace)
        return nullptr;
    if (auto *module = dynamic_cast<QuillPdfModuleGroupFrame *>(workspace->getCurrentItem()))
        m_pPreviewFrame = module->previewFrame();
    return m_pPreviewFrame;
}

OrbPdfViewer *QuillActionForPdfBase::viewer()
{
    OrbPDFPreviewFrame *frame = previewFrame();
    return frame ? frame->pdfViewer() : nullptr;
}

int QuillActionForPdfBase::pageCount()
{
    OrbPdfViewer *v = viewer();
    return v ? v->pageCount() : 0;
}

bool QuillActionForPdfBase::QueryEnable()
{
    return pageCount() > 0;
}
