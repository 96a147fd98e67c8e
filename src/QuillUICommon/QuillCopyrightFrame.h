#pragma once

#include "QuillUICommonExport.h"

#include <OrbDialogUIBase.h>

class QPrinter;
class QTextEdit;

// Modal dialog that shows one legal document (HTML) read-only and prints it.
class QUILLUICOMMON_EXPORT QuillCopyrightFrame : public OrbDialogUIBase
{
    Q_OBJECT
public:
    explicit QuillCopyrightFrame(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Shows the HTML file at path (a file or a ":/" resource, read as UTF-8).
    // A file that cannot be opened leaves the view empty.
    void initCopyRight(const QString &path);

    // Prints the whole document to printer (used by the print button once the
    // user has accepted the print dialog).
    void printDocument(QPrinter *printer) const;

public slots:
    void onPrintSlot();
    void onCloseSlot();

private:
    void initView();

    QTextEdit *m_textEdit = nullptr;
};
