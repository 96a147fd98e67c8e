#pragma once

#include <OrbBaseAction.h>

class OrbPDFPreviewFrame;
class OrbPdfViewer;
class QuillEngine;

// Base of the commands that work on the open document. The preview frame is looked up
// through the engine's workspace frame at each QueryEnable() until it has been found;
// without it the command is disabled and does nothing.
class QuillActionForPdfBase : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForPdfBase();
    QuillActionForPdfBase(const QuillActionForPdfBase &other);

    bool QueryEnable() override;

protected:
    // Finds the preview frame once; answers it or null.
    OrbPDFPreviewFrame *previewFrame();
    // The preview frame's viewer, or null while no preview frame is found.
    OrbPdfViewer *viewer();
    // The viewer's page count, 0 without a viewer.
    int pageCount();

    QuillEngine *m_pEngine = nullptr;
    OrbPDFPreviewFrame *m_pPreviewFrame = nullptr;
};
