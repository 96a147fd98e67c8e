#pragma once

#include "OrbOCRSDKExport.h"

#include <QList>
#include <QString>
#include <QStringList>

// One recognition request: who asks, in which languages, what to export, which
// pages, and the picture. The client takes ownership once it is handed over.
class ORBOCRSDK_EXPORT OrbOCRParam
{
public:
    enum OCRExportType {
        OCRExportText = 0,
        OCRExportWord = 1,
        OCRExportPdf = 2,
        OCRExportExcel = 3, // a workbook; the only type the embedded engine writes
    };

    OrbOCRParam(QString email, QString serviceAccount, QStringList &languages, OCRExportType type,
                QList<int> &pages, QString picturePath);
    virtual ~OrbOCRParam();

    QString email() const { return m_email; }
    QString serviceAccount() const { return m_serviceAccount; }
    QStringList languages() const { return m_languages; }
    OCRExportType exportType() const { return m_exportType; }
    QList<int> pages() const { return m_pages; }
    QString picturePath() const { return m_picturePath; }

private:
    QString m_email;
    QString m_serviceAccount;
    QStringList m_languages;
    OCRExportType m_exportType;
    QList<int> m_pages;
    QString m_picturePath;
};
