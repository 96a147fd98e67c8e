// A library that loads but exports none of the link entry points.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int fakeBareLinkVersion()
{
    return 1;
}
