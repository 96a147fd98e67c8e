#pragma once

#include <IZebFrame.h>
#include <ZebFrame.h>

class IZebUIService;

// Makes the document module frame, the workspace's item "PDF".
class QuillPdfModuleGroupFrameFactory : public IZebFrameFactory
{
public:
    explicit QuillPdfModuleGroupFrameFactory(IZebUIService *service);

    IZebFrame *createFrame() override;
    const QString &getName() override { return m_record.name; }

private:
    IZebFrame *m_pParentFrame = nullptr;
    IZebUIService *m_pService = nullptr;
    // URL of the frame that asked for the factories ("workspace").
    QString m_strUrlPrefix;
    ZebFrame::NameRecord m_record;
};
