#pragma once

#include "QuillActionForPdfBase.h"

#include <QMetaType>

// The document commands of the ribbon: page back and forward, zoom, rotation and the
// page-number editor. Each is enabled while a document with pages is shown.

class QuillActionForPrevPage : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForPrevPage() = default;
    QuillActionForPrevPage(const QuillActionForPrevPage &other) = default;
    bool QueryEnable() override;
    bool doAction() override;
};

class QuillActionForNextPage : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForNextPage() = default;
    QuillActionForNextPage(const QuillActionForNextPage &other) = default;
    bool QueryEnable() override;
    bool doAction() override;
};

class QuillActionForZoomIn : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForZoomIn() = default;
    QuillActionForZoomIn(const QuillActionForZoomIn &other) = default;
    bool doAction() override;
};

class QuillActionForZoomOut : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForZoomOut() = default;
    QuillActionForZoomOut(const QuillActionForZoomOut &other) = default;
    bool doAction() override;
};

class QuillActionForRotate : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForRotate() = default;
    QuillActionForRotate(const QuillActionForRotate &other) = default;
    bool doAction() override;
};

// Carries the page-number editor, which the ribbon shows in place of a button; the
// editor does the work.
class QuillActionForEditPageNum : public QuillActionForPdfBase
{
    Q_OBJECT
public:
    QuillActionForEditPageNum();
    QuillActionForEditPageNum(const QuillActionForEditPageNum &other);
    ~QuillActionForEditPageNum() override;
    bool doAction() override { return true; }
};

Q_DECLARE_METATYPE(QuillActionForPrevPage)
Q_DECLARE_METATYPE(QuillActionForNextPage)
Q_DECLARE_METATYPE(QuillActionForZoomIn)
Q_DECLARE_METATYPE(QuillActionForZoomOut)
Q_DECLARE_METATYPE(QuillActionForRotate)
Q_DECLARE_METATYPE(QuillActionForEditPageNum)
