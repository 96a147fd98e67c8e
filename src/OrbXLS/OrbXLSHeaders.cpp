/*
 * Keeps header records in insertion order and finds them by a linear name search that ignores
 * letter case. For a taken name append() hands back the existing record, whose caption and
 * rectangle stay unchanged.
 */
#include "OrbXLSHeaders.h"

OrbXLSHeaders::~OrbXLSHeaders()
{
    clear();
}

OrbXLSHeader *OrbXLSHeaders::append(const OrbXLSHeader &header)
{
    if (OrbXLSHeader *existing = findHeader(header.name))
        return existing;
    m_headers.append(new OrbXLSHeader(header));
    return m_headers.last();
}

OrbXLSHeader *OrbXLSHeaders::headers(int index) const
{
    return index >= 0 && index < m_headers.size() ? m_headers.at(index) : nullptr;
}

int OrbXLSHeaders::indexOf(const QString &name) const
{
    for (int i = 0; i < m_headers.size(); ++i) {
        if (m_headers.at(i)->name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

OrbXLSHeader *OrbXLSHeaders::findHeader(const QString &name) const
{
    // A missing name gives index -1, which headers() turns into null.
    return headers(indexOf(name));
}

void OrbXLSHeaders::clear()
{
    qDeleteAll(m_headers);
    m_headers.clear();
}

int OrbXLSHeaders::count() const
{
    return m_headers.size();
}

QRect OrbXLSHeaders::coords() const
{
    QRect all;
    for (const OrbXLSHeader *header : m_headers)
        all = all.isNull() ? header->rect : all.united(header->rect);
    return all;
}

int OrbXLSHeaders::rowCount() const
{
    const QRect all = coords();
    // The null rectangle has top 0 and bottom -1, giving 0 rows; a block on rows 0 to 1 gives 2.
    return all.bottom() - all.top() + 1;
}
