#pragma once

#include "QuillFrameworkExport.h"

#include <OrbUtilityWorkSpaceFrame.h>

// The root frame of the main window, URL "workspace". Its one item, "PDF" (the document
// module frame), comes from the plug-in's extension for that URL and is shown first.
class QUILLFRAMEWORK_EXPORT QuillWorkspaceFrame : public OrbUtilityWorkSpaceFrame
{
    Q_OBJECT
public:
    explicit QuillWorkspaceFrame(QWidget *parent = nullptr);

    void bind(IZebService *service) override;
    void initialize() override {}
    IZebToolBar *createToolBar() override;
    QString getFrameURL() override { return name; }
    IZebFrameLayout *createFrameLayout() override { return nullptr; }
    IZebFrameNavigator *createFrameNavigator() override { return nullptr; }
    QString getDefaultItemName() override { return QStringLiteral("PDF"); }
    void registerFrameFactory() override {}
    void getStatusBarTexts(QStringList &) override {}
};
