#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace gridlift {

// A fixed set of OCR engines, one per worker thread, initialised once and
// reused for every text line. Each engine is used by one thread at a time.
class OcrEnginePool
{
public:
    struct Line {
        Pix *image = nullptr; // 8 bpp, dark text on white; not owned
        int pageSegMode = 7; // 7 one line, 6 a block of lines, 8 one word
    };
    struct Text {
        std::string text;
        float confidence = 0.0f; // 0..1
    };

    OcrEnginePool(const std::string &dataPath, const std::string &models, int threads);
    ~OcrEnginePool();
    OcrEnginePool(const OcrEnginePool &) = delete;
    OcrEnginePool &operator=(const OcrEnginePool &) = delete;

    // Loads the models into every engine, in parallel; false when a model is missing.
    bool init();
    int threadCount() const { return static_cast<int>(m_engines.size()); }

    // Recognises the lines on all engines; stops early when cancel becomes true.
    std::vector<Text> recognise(const std::vector<Line> &lines, const std::atomic<bool> *cancel);

private:
    std::string m_dataPath;
    std::string m_models;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_engines;
};

} // namespace gridlift
