#pragma once

#include "OrbPdfViewerExport.h"
#include "ZebPdfViewer.h"

// The document viewer the application's frames use; created without a parent and placed by a layout.
class ORBPDFVIEWER_EXPORT OrbPdfViewer : public ZebPdfViewer
{
    Q_OBJECT
public:
    explicit OrbPdfViewer(QWidget *parent = nullptr);
};
