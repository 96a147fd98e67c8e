/*
 * Loads Tesseract engines on background threads and shares text lines out among them. An engine's
 * loaded future guards its api: it is waited for before anything else touches that engine.
 * forEach() hands out task numbers from one shared counter, and recognise() is a thin layer over
 * it that stores one result per line. A single reading goes through readOn(), which runs the
 * engine, tidies the text and measures its extent. The engine list is changed without a lock, so
 * calls that may add engines must not overlap.
 */
#include "OcrEnginePool.h"

#include <StageTrace.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <thread>

namespace gridlift {

namespace {

// How often a thread whose engine is still loading looks whether tasks are left for it.
constexpr std::chrono::milliseconds kLoadPoll{1};

// Tesseract polls this while recognising, and true makes it stop; a null flag means the reading
// can't be cancelled.
bool cancelRequested(void *flag, int)
{
    return flag && static_cast<const std::atomic<bool> *>(flag)->load();
}

std::string trimmedText(const char *raw)
{
    std::string s = raw ? raw : "";
    // Lines come back with a trailing newline; inner spaces are kept.
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\n'))
        ++b;
    s = s.substr(b);
    // Bits of a removed cell border read as a bar at either end.
    while (s.size() >= 2 && s[s.size() - 1] == '|' && s[s.size() - 2] == ' ') {
        s.resize(s.size() - 2);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
    }
    while (s.size() >= 2 && s[0] == '|' && s[1] == ' ') {
        s = s.substr(2);
        while (!s.empty() && s[0] == ' ')
            s = s.substr(1);
    }
    // Remnants of a rule after the text: trailing words made only of bar and line
    // marks ("Dashboard == =", "Program|"), when real text stays.
    auto hasText = [](const std::string &t) {
        for (unsigned char c : t) {
            // Bytes from 0x80 up belong to UTF-8 multi-byte characters, so any non-ASCII character
            // counts as text.
            if (std::isalnum(c) || c >= 0x80)
                return true;
        }
        return false;
    };
    auto isRemnant = [](const std::string &word) {
        if (word.empty())
            return false;
        for (char c : word) {
            if (c != '|' && c != '=' && c != '_' && c != '~')
                return false;
        }
        return true;
    };
    // Takes one word off per round: "Dashboard == =" loses "=", then "==", and stops when no space
    // is left. "= =" stays whole, because nothing before its last mark is real text.
    for (;;) {
        const size_t space = s.find_last_of(' ');
        if (space == std::string::npos)
            break;
        const std::string last = s.substr(space + 1);
        std::string rest = s.substr(0, space);
        while (!rest.empty() && rest.back() == ' ')
            rest.pop_back();
        if (!isRemnant(last) || !hasText(rest))
            break;
        s = rest;
    }
    if (s.size() >= 2 && s.back() == '|' && std::isalnum(static_cast<unsigned char>(s[s.size() - 2])))
        s.pop_back();
    return s;
}

} // namespace

struct OcrEnginePool::Engine {
    tesseract::TessBaseAPI api;
    std::shared_future<bool> loaded;
};

OcrEnginePool::OcrEnginePool(const std::string &dataPath, const std::string &models, int maxEngines)
    : m_dataPath(dataPath)
    , m_models(models)
    , m_maxEngines(std::max(1, maxEngines))
{
}

OcrEnginePool::~OcrEnginePool()
{
    // forEach() can return while an engine is still loading, and that load uses this object's
    // strings and the engine's api, so it has to finish before either is destroyed.
    for (auto &engine : m_engines) {
        engine->loaded.wait();
        engine->api.End();
    }
}

void OcrEnginePool::prepare(int count)
{
    while (int(m_engines.size()) < std::min(count, m_maxEngines)) {
        auto engine = std::make_unique<Engine>();
        tesseract::TessBaseAPI *api = &engine->api;
        // The task holds a plain pointer to the api, which stays valid as the list grows because
        // each Engine has its own heap allocation. The future is shared because its result is
        // asked for repeatedly.
        engine->loaded = std::async(std::launch::async, [this, api] {
                             const char *path = m_dataPath.empty() ? nullptr : m_dataPath.c_str();
                             if (api->Init(path, m_models.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
                                 return false;
                             api->SetVariable("preserve_interword_spaces", "1");
                             api->SetVariable("debug_file", "/dev/null");
                             traceStage("ocr-model-loaded");
                             return true;
                         }).share();
        m_engines.push_back(std::move(engine));
    }
}

bool OcrEnginePool::waitFirst()
{
    prepare(1);
    return m_engines.front()->loaded.get();
}

bool OcrEnginePool::init()
{
    prepare(m_maxEngines);
    bool ok = true;
    // get() stands left of && so that every engine is waited for even after one has failed.
    for (auto &engine : m_engines)
        ok = engine->loaded.get() && ok;
    return ok;
}

int OcrEnginePool::preparedCount() const
{
    return int(m_engines.size());
}

namespace {

OcrEnginePool::Text readOn(tesseract::TessBaseAPI *api, const OcrEnginePool::Line &line, const std::atomic<bool> *cancel)
{
    OcrEnginePool::Text result;
    if (!line.image)
        return result;
    api->SetPageSegMode(static_cast<tesseract::PageSegMode>(line.pageSegMode));
    api->SetImage(line.image);
    api->SetSourceResolution(300);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = const_cast<std::atomic<bool> *>(cancel);
    // A failed reading returns the default result: empty text, confidence 0 and extents of -1.
    if (api->Recognize(&monitor) != 0)
        return result;
    char *text = api->GetUTF8Text();
    result.text = trimmedText(text);
    delete[] text;
    result.confidence = std::max(0, api->MeanTextConf()) / 100.0f;
    if (!result.text.empty()) {
        if (std::unique_ptr<tesseract::ResultIterator> it{api->GetIterator()}) {
            do {
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                // continue still runs the Next() in the loop's condition, so a symbol without a
                // box is passed over.
                if (!it->BoundingBox(tesseract::RIL_SYMBOL, &x0, &y0, &x1, &y1))
                    continue;
                // -1 marks left as unset and would win every min(), so the first box replaces it.
                // Boxes 12–20 and 24–31 give 12 and 31.
                result.left = result.left < 0 ? x0 : std::min(result.left, x0);
                result.right = std::max(result.right, x1);
            } while (it->Next(tesseract::RIL_SYMBOL));
        }
    }
    // Drops the results but keeps the model loaded for the next line. The iterator, which points
    // into those results, is already gone here.
    api->Clear();
    return result;
}

} // namespace

void OcrEnginePool::forEach(size_t count, const std::function<void(size_t, const Reader &)> &task,
                            const std::atomic<bool> *cancel)
{
    std::atomic<size_t> next{0};
    auto work = [&](tesseract::TessBaseAPI *api) {
        const Reader read = [api, cancel](const Line &line) { return readOn(api, line, cancel); };
        for (;;) {
            // Each number is handed out once. The counter runs past count, as every worker draws
            // one more before it leaves: 3 tasks on 2 engines can end at 5.
            const size_t k = next.fetch_add(1);
            if (k >= count || (cancel && cancel->load()))
                return;
            task(k, read);
        }
    };
    // Each engine joins as soon as it is loaded; the first is waited for. One still loading
    // when every task has started is not waited for: it loads on for a later call.
    prepare(1);
    std::vector<std::thread> threads;
    for (size_t t = 1; t < m_engines.size(); ++t) {
        Engine *engine = m_engines[t].get();
        threads.emplace_back([&work, &next, count, cancel, engine] {
            while (engine->loaded.wait_for(kLoadPoll) == std::future_status::timeout) {
                if (next.load() >= count || (cancel && cancel->load()))
                    return;
            }
            if (engine->loaded.get())
                work(&engine->api);
        });
    }
    // The calling thread drives the first engine itself. If that engine failed to load, the others
    // still take the tasks; if all failed, no task runs.
    if (m_engines.front()->loaded.get())
        work(&m_engines.front()->api);
    // The threads refer to locals of this call, so they must end before it returns.
    for (std::thread &t : threads)
        t.join();
}

std::vector<OcrEnginePool::Text> OcrEnginePool::recognise(const std::vector<Line> &lines,
                                                         const std::atomic<bool> *cancel)
{
    // Sized beforehand so that each task writes only its own slot, without a lock. Lines not
    // started after a cancel keep an empty Text.
    std::vector<Text> results(lines.size());
    forEach(
        lines.size(), [&](size_t i, const Reader &read) { results[i] = read(lines[i]); }, cancel);
    return results;
}

} // namespace gridlift
