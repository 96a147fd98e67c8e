#pragma once

#include "Processors.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

struct Pix;
namespace tesseract {
class TessBaseAPI;
}

namespace gridlift {

// A set of OCR engines, one per worker thread, loaded in the background and reused
// for every text line. prepare() starts loading engines while the caller goes on (the
// layout runs meanwhile); recognise() uses each prepared engine as soon as it is loaded.
// Each engine is used by one thread at a time.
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
        int left = -1, right = -1; // x extent of the characters read, in the line's pixels; -1: none
    };

    // maxEngines: at most this many engines are ever loaded.
    OcrEnginePool(const std::string &dataPath, const std::string &models, int maxEngines);
    ~OcrEnginePool();
    OcrEnginePool(const OcrEnginePool &) = delete;
    OcrEnginePool &operator=(const OcrEnginePool &) = delete;

    // Starts loading engines until count (at most maxEngines) are loaded or loading.
    void prepare(int count);
    // Waits for the first engine; false when its models are missing.
    bool waitFirst();
    // Loads every engine and waits; false when a model is missing.
    bool init();
    int maxEngines() const { return m_maxEngines; }
    int preparedCount() const;

    // Recognises the lines on the prepared engines; stops early when cancel becomes true.
    std::vector<Text> recognise(const std::vector<Line> &lines, const std::atomic<bool> *cancel);

    // Reads one line on the engine a task runs on.
    using Reader = std::function<Text(const Line &)>;
    // Runs task(k, read) for every k in [0, count), in that order of starting, each on
    // one engine as one is free; every prepared engine joins as soon as it is loaded, and
    // one still loading when the last task has started is not waited for.
    // A task's readings stay on its engine, so a task may read, look and read again
    // without waiting for the other tasks. Stops starting tasks when cancel becomes true.
    void forEach(size_t count, const std::function<void(size_t, const Reader &)> &task,
                 const std::atomic<bool> *cancel);

private:
    struct Engine;
    std::string m_dataPath;
    std::string m_models;
    int m_maxEngines;
    std::vector<std::unique_ptr<Engine>> m_engines;
};

} // namespace gridlift
