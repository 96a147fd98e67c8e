/*
 * Maps language names to OCR model codes, joins the codes into one string and tells whether
 * numbers use a decimal comma. One table serves both the lookup and the comma question, so a code
 * returned by the first can be looked up again by the last. Input order is kept, and it matters:
 * the first model alone decides the decimal mark.
 */
#include "TableLanguages.h"

#include <algorithm>
#include <cctype>

namespace gridlift {

namespace {

struct LanguageModel {
    const char *name;
    const char *model;
    bool decimalComma;
};

const LanguageModel kLanguages[] = {
    {"English", "eng", false},
    {"ChineseTaiwan", "chi_tra", false},
    {"PortugueseStandard", "por", true},
    {"Indonesian", "ind", true},
    {"Vietnamese", "vie", true},
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

} // namespace

std::vector<std::string> ocrModelsForLanguages(const std::vector<std::string> &names)
{
    std::vector<std::string> models;
    for (const std::string &raw : names) {
        const std::string name = lower(trimmed(raw));
        for (const LanguageModel &lang : kLanguages) {
            // The input is lowered but the code is not, so codes in the table must be lower case:
            // " POR " and "portuguesestandard" both give "por".
            if (name == lower(lang.name) || name == lang.model) {
                if (std::find(models.begin(), models.end(), lang.model) == models.end())
                    models.push_back(lang.model);
                break;
            }
        }
    }
    // Unknown names are dropped without an error, so a list with no known name ends here.
    if (models.empty())
        models.push_back("eng");
    return models;
}

std::string joinedModels(const std::vector<std::string> &models)
{
    std::string joined;
    for (const std::string &m : models) {
        if (!joined.empty())
            joined += '+';
        joined += m;
    }
    return joined;
}

bool modelsUseDecimalComma(const std::vector<std::string> &models)
{
    if (models.empty())
        return false;
    for (const LanguageModel &lang : kLanguages) {
        if (models.front() == lang.model)
            return lang.decimalComma;
    }
    return false;
}

} // namespace gridlift
