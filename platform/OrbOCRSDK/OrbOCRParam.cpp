/*
 * Fills a request with its own copies; languages and pages arrive by reference, but later changes
 * to the caller's lists do not reach it.
 */
#include "OrbOCRParam.h"

OrbOCRParam::OrbOCRParam(QString email, QString serviceAccount, QStringList &languages, OCRExportType type,
                         QList<int> &pages, QString picturePath)
    : m_email(std::move(email))
    , m_serviceAccount(std::move(serviceAccount))
    , m_languages(languages)
    , m_exportType(type)
    , m_pages(pages)
    , m_picturePath(std::move(picturePath))
{
}

OrbOCRParam::~OrbOCRParam() = default;
