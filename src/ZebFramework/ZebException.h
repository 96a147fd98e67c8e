/*
 * Carries an error text and a numeric code, with the text available both as a QString and through
 * the standard what().
 */
#pragma once

#include "ZebFrameworkExport.h"

#include <QByteArray>
#include <QString>
#include <exception>

// The framework's one exception type (raised by ZebWorkSpaceFrame::openFrame).
class ZEBFRAMEWORK_EXPORT ZebException : public std::exception
{
public:
    ZebException(const QString &message, int code) : m_message(message), m_code(code), m_what(message.toUtf8()) {}
    const QString &message() const { return m_message; }
    int code() const { return m_code; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_code;
    // Kept as a member so that the pointer returned by what() stays valid while the exception
    // lives.
    QByteArray m_what;
};
