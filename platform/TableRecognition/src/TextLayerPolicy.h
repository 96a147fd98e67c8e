#pragma once

// Text-layer policy: lines the picture's text layer covers take its text and the rest
// are read. A layer is trusted only when it covers most lines with usable characters
// and agrees with a reading of a few of them (a font without a proper character map
// gives text that looks nothing like the print).

#include "LineReading.h"
#include "TextLayerMatch.h"

#include <vector>

namespace gridlift {

struct LayerPlan {
    std::vector<TextLayerMatch::LineText> layerText; // per job, empty without a usable layer
    std::vector<bool> coveredLine;                   // per job: the layer covers the line's ink
    std::vector<size_t> toRead;                      // jobs to read by OCR first (samples included)
    std::vector<size_t> covered;                     // jobs the layer gives, if it is trusted
    std::vector<size_t> samples;                     // covered jobs read to check the layer
    bool useLayer = false;                           // the layer covers enough lines
};

// match may be null (no layer).
LayerPlan planLayer(const TextLayerMatch *match, const WorkGrid &grid, const LineJobs &lines,
                    const ReadingTuning &t = kReadingTuning);

// Whether the sampled readings agree with the layer.
bool layerAgrees(const LayerPlan &plan, const std::vector<OcrEnginePool::Text> &texts,
                 const ReadingTuning &t = kReadingTuning);

// Jobs of plan.covered that were not read as samples.
std::vector<size_t> unreadCovered(const LayerPlan &plan);

} // namespace gridlift
