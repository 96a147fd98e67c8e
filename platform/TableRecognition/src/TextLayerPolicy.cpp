/*
 * Sorts the line jobs of a grid into those the text layer can supply and those OCR must read, then
 * checks the layer against OCR on a few samples. planLayer builds the plan; its samples are in
 * both covered and toRead. layerAgrees judges the finished readings, while LayerSampleCheck keeps
 * a running sum under a mutex so that reading can stop early. Job numbers index every per-job
 * vector, so their order must match throughout.
 */
#include "TextLayerPolicy.h"

#include "PictureTextLayer.h"

#include <algorithm>
#include <limits>

namespace gridlift {

namespace {

// Far above the rounding error of summing a few similarities in [0, 1].
constexpr double kSettledMargin = 1e-9;

// The share of a line's ink (by column) that lies under the layer's characters: specks
// and rule remnants beside the text do not count against the layer.
double inkCovered(const std::vector<int> &ink, const TextLayerMatch::LineText &text, double slack)
{
    if (ink.empty())
        return text.coverage;
    const auto &spans = text.charSpans;
    size_t hit = 0, k = 0;
    for (int x : ink) {
        // k never moves back, so the ink columns must ascend. With slack 2, a span from 10 to 20
        // takes in columns 8 to 22.
        while (k < spans.size() && spans[k].second + slack < x)
            ++k;
        bool inside = false;
        for (size_t j = k; j < spans.size() && spans[j].first - slack <= x && !inside; ++j)
            inside = x <= spans[j].second + slack;
        hit += inside;
    }
    return double(hit) / double(ink.size());
}

} // namespace

LayerPlan planLayer(const TextLayerMatch *match, const WorkGrid &grid, const LineJobs &lines, const ReadingTuning &t)
{
    LayerPlan plan;
    bool layerReadable = true;
    if (match) {
        layerReadable = match->readableShare() >= t.minReadableLayerShare;
        // Without a match, or with too many unusable characters, layerText stays empty and every
        // job goes to OCR.
        if (match->unusableShare() <= t.maxUnusableLayerShare) {
            // A line runs on into its dot leader: the layer may spell the leader's periods as
            // text of the label.
            std::vector<LayoutBox> boxes;
            std::vector<int> leaderFrom;
            for (const auto &[c, l] : lines.owner) {
                LayoutBox box = grid.cells[c].lines[l];
                int from = std::numeric_limits<int>::max();
                if (const TypedLeader *leader = leaderAfter(grid, size_t(c), box, t)) {
                    // Keep the line's own right edge before the box is widened over the leader.
                    from = box.x1;
                    box.x1 = leader->box.x1;
                }
                boxes.push_back(box);
                leaderFrom.push_back(from);
            }
            plan.layerText = match->assign(boxes, leaderFrom);
        }
    }
    const double slack = t.coverageSlack * grid.glyphHeight;
    plan.coveredLine.assign(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        plan.coveredLine[i] = i < plan.layerText.size() && plan.layerText[i].chars > 0
            && inkCovered(lines.inkColumns[i], plan.layerText[i], slack) >= t.minLayerCoverage;
        (plan.coveredLine[i] ? plan.covered : plan.toRead).push_back(i);
    }
    // Half is enough: 2 of 4 lines pass, 2 of 5 do not.
    plan.useLayer = !plan.covered.empty() && 2 * plan.covered.size() >= lines.size();
    if (!plan.useLayer) {
        plan.toRead.insert(plan.toRead.end(), plan.covered.begin(), plan.covered.end());
        plan.covered.clear();
    }
    // An unreadable script gets no samples, and layerAgrees accepts an empty sample set.
    if (plan.useLayer && layerReadable) {
        std::vector<size_t> candidates;
        for (size_t i : plan.covered) {
            if (utf8Length(plan.layerText[i].text) >= 3)
                candidates.push_back(i);
        }
        if (candidates.empty())
            candidates = plan.covered;
        const size_t n = std::min(candidates.size(), t.layerSampleLines);
        // Spreads the samples evenly: 3 out of 10 candidates gives indices 0, 3 and 6. As n is at
        // most the candidate count, none repeats.
        for (size_t k = 0; k < n; ++k)
            plan.samples.push_back(candidates[k * candidates.size() / n]);
        plan.toRead.insert(plan.toRead.end(), plan.samples.begin(), plan.samples.end());
    }
    return plan;
}

bool layerAgrees(const LayerPlan &plan, const std::vector<OcrEnginePool::Text> &texts, const ReadingTuning &t)
{
    double agreement = 0.0;
    for (size_t i : plan.samples)
        agreement += textSimilarity(plan.layerText[i].text, texts[i].text);
    return plan.samples.empty() || agreement >= t.minLayerAgreement * double(plan.samples.size());
}

// Keeps a reference to the plan, which must outlive this object.
LayerSampleCheck::LayerSampleCheck(const LayerPlan &plan, const ReadingTuning &t)
    : m_plan(plan)
    , m_sample(plan.layerText.size(), false)
    // layerAgrees sums the samples in another order: a margin far above the rounding of
    // a few similarities keeps this from settling where it would refuse.
    , m_needed(t.minLayerAgreement * double(plan.samples.size()) + kSettledMargin)
{
    for (size_t i : plan.samples) {
        if (i < m_sample.size())
            m_sample[i] = true;
    }
}

bool LayerSampleCheck::checks(size_t job) const
{
    return job < m_sample.size() && m_sample[job];
}

bool LayerSampleCheck::start(size_t)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Counts each running sample as a full 1. If 1.5 is needed, two may start at once and a third
    // waits. With none running a sample always starts, since no finish would come to wake it.
    m_changed.wait(lock, [this] { return m_settled || m_reading == 0 || m_agreement + m_reading < m_needed; });
    if (m_settled)
        return false;
    // Each true result must be paired with a finish call, or waiting samples may never wake.
    ++m_reading;
    return true;
}

void LayerSampleCheck::finish(size_t job, const std::string *text)
{
    // Compared before locking, so other threads are not held up; a null text adds nothing.
    const double similarity = text ? textSimilarity(m_plan.layerText[job].text, *text) : 0.0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_reading;
        m_agreement += similarity;
        if (m_agreement >= m_needed)
            m_settled = true;
    }
    // Wakes waiters even when unsettled: a low similarity can make room for another sample.
    m_changed.notify_all();
}

bool LayerSampleCheck::settled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settled;
}

std::vector<size_t> unreadCovered(const LayerPlan &plan)
{
    std::vector<size_t> rest;
    for (size_t i : plan.covered) {
        if (std::find(plan.samples.begin(), plan.samples.end(), i) == plan.samples.end())
            rest.push_back(i);
    }
    return rest;
}

} // namespace gridlift
