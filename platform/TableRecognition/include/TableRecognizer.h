#pragma once

#include "TableModel.h"
#include "TableRecognitionExport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gridlift {

struct RecognitionOptions {
    std::vector<std::string> languages; // settings names ("English") or model names ("eng")
    std::string dataPath;               // OCR model folder; empty = the installed default
    int threads = 0;                    // most OCR threads; 0 = one per usable core, at most 4
    long long maxPixels = 64LL * 1000 * 1000; // larger pictures are refused (memory bound)
    std::function<void()> pictureRead;  // called once the picture is decoded, before the analysis
};

enum class RecognitionError {
    None,
    UnreadablePicture,
    PictureTooLarge,
    NoTable,
    LanguageMissing,
    Cancelled,
};

// Turns the picture of one table into a TableModel: grey conversion, scaling to
// the glyph size the OCR reads best, small-skew correction, ruling lines and
// whitespace analysis for the grid, then OCR of every text line of every cell on
// a pool of engines that loads while the picture is analysed (as many as the lines
// need, at most one per usable core and 4). One recognizer may run several pictures
// one after another; its OCR engines are kept between them. cancel() may be called from any thread.
class TABLERECOGNITION_EXPORT TableRecognizer
{
public:
    struct Timings {
        double loadMs = 0;
        double prepareMs = 0;
        double layoutMs = 0;
        double engineInitMs = 0; // waiting for the first engine after the layout
        int engines = 0;         // engines used
        double ocrMs = 0;
        double totalMs = 0;
        int lines = 0;
        int layerLines = 0; // lines whose text came from the picture's text layer
    };

    explicit TableRecognizer(const RecognitionOptions &options);
    ~TableRecognizer();
    TableRecognizer(const TableRecognizer &) = delete;
    TableRecognizer &operator=(const TableRecognizer &) = delete;

    // Starts loading the first OCR engine for the options' languages, so that a picture
    // given later finds it loaded or loading; recognizeFile() does it itself otherwise.
    void prepare();
    RecognitionError recognizeFile(const std::string &path, TableModel &model);
    void cancel();
    const Timings &timings() const;

    // A message for the user, e.g. "The picture could not be read."
    static std::string errorMessage(RecognitionError error);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace gridlift
