#include "OrbLog.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <memory>
#include <type_traits>

// Messages reach the file as their UTF-8 bytes; that needs the narrow-character
// build of log4cplus (the one Debian ships), where the stream passes bytes through.
static_assert(std::is_same<log4cplus::tchar, char>::value,
              "OrbLog writes UTF-8 bytes and needs the narrow-character log4cplus build");

namespace {

bool s_inited = false;
log4cplus::Logger s_logger;

const char *const s_pattern = "%D{%x %X %q}-[%l] %p %m %n";

// Writes message at level with the caller's (the facade's) location.
void write(log4cplus::LogLevel level, const QString &message, const char *file, int line,
           const char *function)
{
    if (!s_inited || !s_logger.isEnabledFor(level))
        return;
    log4cplus::tostringstream &stream = log4cplus::detail::get_macro_body_oss();
    const QByteArray bytes = message.toUtf8();
    stream.write(bytes.constData(), bytes.size());
    log4cplus::detail::macro_forced_log(s_logger, level, stream.str(), file, line, function);
}

} // namespace

bool OrbLog::initLog(const char *path, int level)
{
    if (s_inited)
        return s_inited;

    // The file name in the file system's own encoding; its folder is created
    // when missing, so a fresh per-user data location still gets its log.
    const QString fileName = QString::fromUtf8(path ? path : "");
    const QByteArray nativeName = QFile::encodeName(fileName);
    log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(
        log4cplus::tstring(nativeName.constData(), nativeName.size()), std::ios_base::trunc, true,
        true));
    appender->setLayout(std::unique_ptr<log4cplus::Layout>(
        new log4cplus::PatternLayout(LOG4CPLUS_TEXT(s_pattern))));

    s_logger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Orb"));
    s_logger.addAppender(appender);
    s_logger.setLogLevel(level);

    s_inited = true;
    return s_inited;
}

bool OrbLog::inited()
{
    return s_inited;
}

void OrbLog::logDebug(QString message)
{
    write(log4cplus::DEBUG_LOG_LEVEL, message, LOG4CPLUS_MACRO_FILE(), __LINE__,
          LOG4CPLUS_MACRO_FUNCTION());
}

void OrbLog::logInfo(QString message)
{
    write(log4cplus::INFO_LOG_LEVEL, message, LOG4CPLUS_MACRO_FILE(), __LINE__,
          LOG4CPLUS_MACRO_FUNCTION());
}

void OrbLog::logWarn(QString message)
{
    write(log4cplus::WARN_LOG_LEVEL, message, LOG4CPLUS_MACRO_FILE(), __LINE__,
          LOG4CPLUS_MACRO_FUNCTION());
}

void OrbLog::logError(QString message)
{
    write(log4cplus::ERROR_LOG_LEVEL, message, LOG4CPLUS_MACRO_FILE(), __LINE__,
          LOG4CPLUS_MACRO_FUNCTION());
}

void OrbLog::logFatal(QString message)
{
    write(log4cplus::FATAL_LOG_LEVEL, message, LOG4CPLUS_MACRO_FILE(), __LINE__,
          LOG4CPLUS_MACRO_FUNCTION());
}

QString OrbLog::defaultLogPath()
{
    return logPathFor(QStringLiteral("Gridlift"));
}

QString OrbLog::logPathFor(const QString &program)
{
    const QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataRoot).filePath(QStringLiteral("Gridlift/%1.log").arg(program));
}

int OrbLog::defaultLogLevel()
{
    return InfoLevel;
}
