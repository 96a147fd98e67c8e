// libFuzzer target for the legacy (.xls) path: the reader the helper process
// runs, in process so the sanitizers see it. Any bytes must give a clean
// success or refusal.
#include <LegacyLoader.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/xls-legacy-fuzz-XXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string in = folder + "/in.xls", out = folder + "/out.xlsx";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    char error[256];
    sheetengine_convert_legacy(in.c_str(), out.c_str(), error, sizeof error);
    std::remove(out.c_str());
    return 0;
}
