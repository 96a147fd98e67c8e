#pragma once

#include "TableRecognitionExport.h"

#include <string>
#include <vector>

namespace gridlift {

// Maps the language names of the settings ("English", "ChineseTaiwan", ...) to
// OCR model names ("eng", "chi_tra", ...). Unknown names are skipped; an empty
// result falls back to English. Model names are accepted as they are.
TABLERECOGNITION_EXPORT std::vector<std::string> ocrModelsForLanguages(const std::vector<std::string> &names);

// "eng+chi_tra": the form the OCR engine takes.
TABLERECOGNITION_EXPORT std::string joinedModels(const std::vector<std::string> &models);

// True when numbers of the first language write a decimal comma.
TABLERECOGNITION_EXPORT bool modelsUseDecimalComma(const std::vector<std::string> &models);

} // namespace gridlift
