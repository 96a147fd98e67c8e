/*
 * Each call to createFrame builds a new frame and gives it the name record before initFrame passes
 * on the parent, service and URL prefix.
 */
#include "QuillPdfModuleGroupFrameFactory.h"

#include "QuillPdfModuleGroupFrame.h"

#include <IZebUIPlugin.h>

// A null service is tolerated and leaves the URL prefix empty.
QuillPdfModuleGroupFrameFactory::QuillPdfModuleGroupFrameFactory(IZebUIService *service)
    : m_pService(service)
    , m_strUrlPrefix(service ? service->getFrameURL() : QString())
{
    m_record.name = QStringLiteral("PDF");
}

IZebFrame *QuillPdfModuleGroupFrameFactory::createFrame()
{
    auto *frame = new QuillPdfModuleGroupFrame;
    frame->setNameRecord(m_record);
    frame->initFrame(m_pParentFrame, m_pService, m_strUrlPrefix);
    return frame;
}
