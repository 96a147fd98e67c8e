/*
 * Turns relationship targets into plain part names, inflates zip entries into strings and maps
 * error codes to their cell text. The functions share no state and can be called in any order.
 */
#include "PartNames.h"

#include <SheetEngine.h>

#include <algorithm>
#include <vector>

namespace sheetengine {

std::string resolvePartName(const std::string &base, std::string target)
{
    std::replace(target.begin(), target.end(), '\\', '/');
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        // A relative target starts in the folder of its base: "xl/worksheets/sheet1.xml" with
        // "../media/a.png" gives "xl/worksheets/../media/a.png", which folds to "xl/media/a.png".
        const size_t slash = base.find_last_of('/');
        path = (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + target;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        const std::string seg = path.substr(i, j - i);
        // A ".." with nothing left to remove is ignored, so the result cannot climb above the
        // package root.
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto &p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

bool readZipEntry(zip_t *zip, zip_uint64_t index, std::string *out)
{
    zip_file_t *f = zip_fopen_index(zip, index, 0);
    if (!f)
        return false;
    out->clear();
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0)
        out->append(buf, size_t(got));
    zip_fclose(f);
    // zip_fread ends with 0 at the end of the data and a negative value on error; after an error,
    // out may hold a partial read.
    return got == 0;
}

const char *errorValueText(int code)
{
    switch (code) {
    case libxl::ErrorNull: return "#NULL!";
    case libxl::ErrorDiv0: return "#DIV/0!";
    case libxl::ErrorValue: return "#VALUE!";
    case libxl::ErrorRef: return "#REF!";
    case libxl::ErrorName: return "#NAME?";
    case libxl::ErrorNum: return "#NUM!";
    default: return "#N/A";
    }
}

} // namespace sheetengine
