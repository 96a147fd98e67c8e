#pragma once

#include <QImage>
#include <QMutex>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <memory>

class QPdfDocument;
struct ZebPdfTextWord;

// The engine behind the viewer: a loaded PDF (QtPdf) or a picture held as one page. Page sizes
// are read once at load, so size queries never touch the engine. The PDF engine is not
// reentrant; every call into it goes through m_mutex, from whichever thread.
class ZebPdfDocument
{
public:
    ~ZebPdfDocument();

    // A loaded document, or null with *reason set to a text for the user.
    static std::shared_ptr<ZebPdfDocument> load(const QString &path, QString *reason);

    bool isPicture() const { return !m_picture.isNull(); }
    // The picture as loaded (shared, not copied); null for a PDF.
    QImage picture() const { return m_picture; }
    int pageCount() const { return m_pageSizes.size(); }
    QSizeF pageSize(int index) const; // page units; empty for an index out of range
    quint64 serial() const { return m_serial; }

    // Renders page index, unrotated, scaled to fullSize pixels; only the part clip (in fullSize
    // pixels) when clip is valid. A null image when the result would be larger than maxPixels
    // or the engine fails. opaque: composed on white in Format_RGB32.
    QImage render(int index, const QSize &fullSize, const QRect &clip, bool annotations, bool opaque,
                  qint64 maxPixels) const;

    // The words the PDF itself holds on page index, in page units (see ZebPdfPage::textWords).
    QVector<ZebPdfTextWord> textWords(int index) const;

private:
    ZebPdfDocument() = default;

    mutable QMutex m_mutex;
    std::unique_ptr<QPdfDocument> m_pdf;
    QString m_path;
    QImage m_picture;
    QVector<QSizeF> m_pageSizes;
    quint64 m_serial = 0;
};
