// sheetengine-legacy-reader SOURCE.xls TARGET.xlsx: reads a legacy workbook in
// a process of its own, limited in memory and time, and writes what it read as
// a package. Exit 0 on success, 1 with the reason on stderr.
#include "LegacyLoader.h"

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sheetengine-legacy-reader SOURCE TARGET\n");
        return 1;
    }
    const rlimit memory{sheetengine::LegacyLoader::MemoryLimit, sheetengine::LegacyLoader::MemoryLimit};
    setrlimit(RLIMIT_AS, &memory);
    const rlimit cpu{sheetengine::LegacyLoader::TimeoutSeconds, sheetengine::LegacyLoader::TimeoutSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    char error[512] = {};
    if (sheetengine_convert_legacy(argv[1], argv[2], error, sizeof error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    return 0;
}
