#pragma once

// Line reading: every text line of every cell is cropped from the working picture
// and read by the OCR, in passes.

#include "GridRevisions.h"
#include "LayoutStages.h"
#include "OcrEnginePool.h"
#include "TableTuning.h"

#include <atomic>
#include <utility>
#include <vector>

namespace gridlift {

// One OCR job per text line, in cell order, line by line.
struct LineJobs {
    std::vector<PixPtr> crops;                // padded crops the jobs point into
    std::vector<OcrEnginePool::Line> jobs;
    std::vector<std::pair<int, int>> owner;   // cell, line
    std::vector<std::vector<int>> inkColumns; // per job: x of the columns with ink
    std::vector<bool> bullets;                // per job: the line starts with a bullet
    size_t size() const { return jobs.size(); }
};

// noisy: speck removal found the picture a noisy scan.
LineJobs cropLines(Pix *work, const WorkGrid &grid, bool noisy = false, const ReadingTuning &t = kReadingTuning);

// Reads the jobs listed in which into texts: a first reading, a single-word reading of
// short lines that came back empty (a lone digit or sign), and a second reading at a
// larger size of lines read with low confidence, keeping the more confident one.
void readLines(OcrEnginePool &pool, const LineJobs &lines, const std::vector<size_t> &which,
               std::vector<OcrEnginePool::Text> &texts, const std::atomic<bool> *cancel,
               const ReadingTuning &t = kReadingTuning);

// A line that starts with a bullet: its first glyph is a small filled round blob,
// set apart from the text after it. glyph: glyph height in the line's pixels.
bool startsWithBullet(Pix *line, double glyph);

// What the OCR made of a bullet ("@", "e", "®") becomes the bullet.
void restoreBullet(std::string &text);

} // namespace gridlift
