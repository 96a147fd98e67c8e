#pragma once

#include "OrbXLSExport.h"
#include "OrbXLSHeader.h"

#include <QList>
#include <QRect>
#include <QString>

// The header block of a sheet; owns its header records.
class ORBXLS_EXPORT OrbXLSHeaders
{
public:
    OrbXLSHeaders() = default;
    ~OrbXLSHeaders();
    OrbXLSHeaders(const OrbXLSHeaders &) = delete;
    OrbXLSHeaders &operator=(const OrbXLSHeaders &) = delete;

    // The existing header of that name (letter case ignored), or a new copy of header.
    OrbXLSHeader *append(const OrbXLSHeader &header);
    OrbXLSHeader *headers(int index) const;
    int indexOf(const QString &name) const;
    OrbXLSHeader *findHeader(const QString &name) const;
    void clear();
    int count() const;
    // Union of all header rectangles; the null rectangle when there are none.
    QRect coords() const;
    int rowCount() const;

private:
    QList<OrbXLSHeader *> m_headers;
};
