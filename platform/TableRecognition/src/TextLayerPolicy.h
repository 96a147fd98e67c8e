#pragma once

// Text-layer policy: lines the picture's text layer covers take its text and the rest
// are read. A layer is trusted only when it covers most lines with usable characters
// and agrees with a reading of a few of them (a font without a proper character map
// gives text that looks nothing like the print).

#include "LineReading.h"
#include "TextLayerMatch.h"

#include <condition_variable>
#include <mutex>
#include <string>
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

// The layer's check while its samples are read: settled once the samples read so far
// agree well enough that the others, however they read (a similarity is at least 0),
// cannot refuse the layer; then layerAgrees would say yes with any readings of the rest.
// A sample waits to start while the samples being read could settle the check (each
// adds at most 1), so a wide one is not begun for nothing.
class LayerSampleCheck : public ReadingCheck
{
public:
    explicit LayerSampleCheck(const LayerPlan &plan, const ReadingTuning &t = kReadingTuning);
    bool checks(size_t job) const override;
    bool start(size_t job) override;
    void finish(size_t job, const std::string *text) override;
    bool settled() const;

private:
    const LayerPlan &m_plan;
    std::vector<bool> m_sample; // per job
    double m_needed;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    double m_agreement = 0.0;
    int m_reading = 0;
    bool m_settled = false;
};

// Jobs of plan.covered that were not read as samples.
std::vector<size_t> unreadCovered(const LayerPlan &plan);

} // namespace gridlift
