/*
 * Moves, zooms and turns the shown document. Page changes go through the engine, whose
 * sigSetCurrentPageNo the document frame listens to, while zoom and rotation act on the viewer
 * directly.
 */
#include "QuillDocumentActions.h"

#include <OrbPdfViewer.h>
#include <QuillEngine.h>
#include <QuillPageEditWidget.h>

// Replaces the base check with a stricter one, since page 1 has no predecessor. doAction() does no
// range check of its own.
bool QuillActionForPrevPage::QueryEnable()
{
    OrbPdfViewer *v = viewer();
    return v && v->pageCount() >= 1 && v->currPageNo() > 1;
}

bool QuillActionForPrevPage::doAction()
{
    if (previewFrame() && m_pEngine)
        m_pEngine->slotSetCurPageNo(m_pEngine->curPageNo() - 1);
    return true;
}

// In a document of three pages this is true on pages 1 and 2 and false on page 3.
bool QuillActionForNextPage::QueryEnable()
{
    OrbPdfViewer *v = viewer();
    return v && v->pageCount() >= 1 && v->currPageNo() < v->pageCount();
}

bool QuillActionForNextPage::doAction()
{
    if (previewFrame() && m_pEngine)
        m_pEngine->slotSetCurPageNo(m_pEngine->curPageNo() + 1);
    return true;
}

bool QuillActionForZoomIn::doAction()
{
    if (OrbPdfViewer *v = viewer())
        v->zoomIn();
    return true;
}

bool QuillActionForZoomOut::doAction()
{
    if (OrbPdfViewer *v = viewer())
        v->zoomOut();
    return true;
}

bool QuillActionForRotate::doAction()
{
    if (OrbPdfViewer *v = viewer())
        v->rotate(90.0, OrbPdfViewer::RotateRight);
    return true;
}

QuillActionForEditPageNum::QuillActionForEditPageNum()
{
    // The ribbon reparents the editor; until then the command keeps it.
    setCommandWidget(new QuillPageEditWidget);
}

QuillActionForEditPageNum::QuillActionForEditPageNum(const QuillActionForEditPageNum &other)
    : QuillActionForPdfBase(other)
{
    // A copy needs its own editor: with a shared one, both destructors could delete the same
    // parentless widget.
    setCommandWidget(new QuillPageEditWidget);
}

QuillActionForEditPageNum::~QuillActionForEditPageNum()
{
    // An editor the ribbon never took has no parent and would be left behind.
    if (QWidget *editor = commandWidget(); editor && !editor->parent())
        delete editor;
}
