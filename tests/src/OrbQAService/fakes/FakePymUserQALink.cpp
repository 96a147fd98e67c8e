// Stand-in for the QA component's link library: records every call.
#include "FakeRecord.h"

#include <QDir>
#include <QString>

#include <unistd.h>

namespace {

// A null pointer is recorded as "(null)", which keeps it apart from an empty string in the record.
std::string text(const char16_t *value)
{
    // With no length given, fromUtf16 reads up to the terminating zero.
    return value ? QString::fromUtf16(value).toStdString() : std::string("(null)");
}

// Goes into the second field of each record, so that a reader can tell which application made a
// call when several write to one file.
std::string pid()
{
    return std::to_string(::getpid());
}

} // namespace

extern "C" {

Q_DECL_EXPORT void PymUserQALink_SetLoginAccount(const char16_t *userName, const char16_t *account)
{
    fakeRecord("account\t" + pid() + "\t" + text(userName) + "\t" + text(account));
}

// Split at the tabs, the window is field 2, the texts are fields 6 and 7 and the current directory
// is field 8.
Q_DECL_EXPORT void PymUserQALink_Init(quintptr window, int left, int right, int top,
                                      const char16_t *firstText, const char16_t *secondText)
{
    fakeRecord("init\t" + pid() + "\t" + std::to_string(window) + "\t" + std::to_string(left) + "\t"
               + std::to_string(right) + "\t" + std::to_string(top) + "\t" + text(firstText) + "\t"
               + text(secondText) + "\t" + QDir::currentPath().toStdString());
}

Q_DECL_EXPORT void PymUserQALink_Free()
{
    fakeRecord("free\t" + pid());
}
}
