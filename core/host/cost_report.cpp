/*
 * Keeps the account of each frame's SDK time and writes the reports built from it. During a frame,
 * NoteFrameCost adds timed pieces to g_frameCost. EndFrameCost closes the frame: it updates the
 * smoothed usual cost and the ten-minute period, and it writes a slow-frame note through
 * NoteSlowFrame with at least 10000 ticks between notes. It then clears the frame and calls
 * ReportCostPeriod once the period has lasted ten minutes. The summary ranks modules and
 * non-CostTimer sections by how much their totals have grown since the baseline the previous
 * summary stored.
 */
#include "core/host/cost_report.h"

#include <algorithm>
#include <cstdio>

#include "core/host/cost.h"
#include "core/host/guard.h"
#include "core/log/log.h"
#include "core/nav/path_budget.h"
#include "core/platform/platform.h"

namespace ashen::internal {

FrameCost g_frameCost;
CostPeriod g_costPeriod;
FrameCostStats g_frameCostStats;

namespace {

// Pieces shorter than this still count toward SDK time but are not listed.
constexpr double kListedMs = 0.5;
constexpr size_t kMostItems = 64;
constexpr double kSlowFrameMs = 50.0;
constexpr uint64_t kNoteSpacingMs = 10000;
constexpr uint64_t kPeriodMs = 600000;
constexpr double kUsualSmoothing = 0.02;
constexpr size_t kNotedPieces = 6;
constexpr size_t kSummedSources = 5;

struct SummaryEntry {
    std::string name;
    double ms;
};

// The source's growth since the period's baseline; records its total in
// the next baseline.
double GrowthOf(const void* source, double total, std::unordered_map<const void*, double>& next) {
    // Every source seen goes into the next baseline, even one that has not grown. A source missing
    // from the current baseline counts its whole total. For example, a baseline of 120 and a total
    // of 150 give 30.
    next[source] = total;
    const auto found = g_costPeriod.m_baseline.find(source);
    return found == g_costPeriod.m_baseline.end() ? total : total - found->second;
}

}  // namespace

std::string MsText(double ms) {
    char text[32];
    // For example, 4.5 prints as "4.5" and 12.4 prints as "12".
    std::snprintf(text, sizeof text, ms < 10.0 ? "%.1f" : "%.0f", ms);
    return text;
}

void NoteFrameCost(Module* module, const char* what, const char* label, double ms) {
    // Inside a CostTimer section the enclosing section already covers this time, so it is added
    // only outside one.
    if (g_frameCost.m_openSections == 0) g_frameCost.m_sdkMs += ms;
    // Only the listing is limited; the sum above includes short pieces and pieces beyond the 64th.
    if (ms < kListedMs || g_frameCost.m_items.size() >= kMostItems) return;
    g_frameCost.m_items.push_back({module, what ? what : "", label ? label : "", ms});
}

void EndFrameCost() {
    const uint64_t now = platform::TickCount();
    // The first call opens the first period and takes its path-work baseline.
    if (g_costPeriod.m_start == 0) {
        g_costPeriod.m_start = now;
        g_costPeriod.m_pathWorkAtStart = nav::PathWork();
    }
    FrameCostStats& stats = g_frameCostStats;
    // Skipped on the first call, when no frame has run before it; only the reset below happens
    // then.
    if (stats.m_previousEndMs > 0.0) {
        const double h = g_frameCost.m_sdkMs;
        // The first measured frame seeds the usual cost; after that it moves 2% toward each frame.
        // A usual cost of 4 and a 54 ms frame give 5.
        if (g_costPeriod.m_frames != 0 || stats.m_usualMs > 0.0)
            stats.m_usualMs += kUsualSmoothing * (h - stats.m_usualMs);
        else
            stats.m_usualMs = h;
        g_costPeriod.m_frames += 1;
        g_costPeriod.m_totalMs += h;
        if (h > g_costPeriod.m_worstMs) g_costPeriod.m_worstMs = h;
        if (h >= kSlowFrameMs) {
            stats.m_slowSinceLoad += 1;
            g_costPeriod.m_slowFrames += 1;
            // Slow frames that arrive within 10000 ticks of the last note are counted in
            // m_unreported, and the next note's tail reports them.
            if (stats.m_lastNoteTick == 0 || now - stats.m_lastNoteTick >= kNoteSpacingMs) {
                NoteSlowFrame(h);
                stats.m_unreported = 0;
                stats.m_lastNoteTick = now;
            } else {
                stats.m_unreported += 1;
            }
        }
    }
    // Reset only after NoteSlowFrame, which reads this frame's items and its path-work start.
    stats.m_previousEndMs = platform::PerfMs();
    g_frameCost.m_sdkMs = 0.0;
    g_frameCost.m_items.clear();
    g_frameCost.m_pathWorkAtStart = nav::PathWork();
    // Checked after the frame is counted, so the frame that ends a period is included in that
    // period's summary.
    if (now - g_costPeriod.m_start >= kPeriodMs) ReportCostPeriod(now);
}

void NoteSlowFrame(double frameMs) {
    // Sorts a copy, longest first; the stable sort keeps the earlier-noted piece first when
    // durations are equal.
    std::vector<FrameCostItem> items = g_frameCost.m_items;
    std::stable_sort(items.begin(), items.end(),
                     [](const FrameCostItem& a, const FrameCostItem& b) { return a.ms > b.ms; });
    std::string list;
    for (size_t i = 0; i < items.size() && i < kNotedPieces; ++i) {
        const FrameCostItem& item = items[i];
        if (i > 0) list += ", ";
        // A module's piece is named by the module and its operation; other work by its label.
        if (item.module) {
            list += NameOf(const_cast<Module*>(item.module));
            list += ' ';
            list += item.what;
        } else {
            list += item.label;
        }
        list += ' ';
        list += MsText(item.ms);
    }

    std::string tail;
    // Tiles expanded since the previous EndFrameCost took the counter.
    const uint64_t tiles = nav::PathWork() - g_frameCost.m_pathWorkAtStart;
    if (tiles > 0) tail += "; path searches expanded " + std::to_string(tiles) + " tiles";
    const uint64_t more = g_frameCostStats.m_unreported;
    if (more > 0) {
        tail += " (and " + std::to_string(more);
        tail += more == 1 ? " more such frame" : " more such frames";
        tail += " since the last said)";
    }
    log::Info("SDK Status: a frame held the game up %s ms: %s%s", MsText(frameMs).c_str(),
              list.empty() ? "nothing of the SDK's took long by itself" : list.c_str(), tail.c_str());
}

void ReportCostPeriod(uint64_t now) {
    CostPeriod& period = g_costPeriod;
    const double frames = static_cast<double>(period.m_frames);
    // With no frames the average is 0, which avoids dividing by zero.
    const double average = period.m_frames == 0 ? 0.0 : period.m_totalMs / frames;

    std::vector<SummaryEntry> entries;
    std::unordered_map<const void*, double> baseline;
    for (auto& [module, record] : g_moduleCosts) {
        const double total = record.m_tick.m_totalMs + record.m_drawing.m_totalMs + record.m_other.m_totalMs;
        const double grown = GrowthOf(module, total, baseline);
        if (grown > 0.0) entries.push_back({NameOf(const_cast<Module*>(module)), grown});
    }
    for (auto& [label, stats] : g_sectionCosts) {
        // CostTimer labels are left out, so sections timed with CostTimer never appear in the
        // ranking.
        if (std::find(g_costTimerLabels.begin(), g_costTimerLabels.end(), label) != g_costTimerLabels.end())
            continue;
        // A section is identified by the address of its map entry; map entries keep their
        // addresses until they are erased.
        const double grown = GrowthOf(&stats, stats.m_totalMs, baseline);
        if (grown > 0.0) entries.push_back({label, grown});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SummaryEntry& a, const SummaryEntry& b) { return a.ms > b.ms; });

    std::string list;
    for (size_t i = 0; i < entries.size() && i < kSummedSources; ++i) {
        if (i > 0) list += ",";
        list += " ";
        list += entries[i].name;
        char figure[48];
        // Growth per frame of the period: 1200 ms over 36000 frames prints 0.03.
        std::snprintf(figure, sizeof figure, " %.2f", period.m_frames == 0 ? 0.0 : entries[i].ms / frames);
        list += figure;
    }

    const double seconds = static_cast<double>(now - period.m_start) / 1000.0;
    const double fps = seconds > 0.0 ? frames / seconds : 0.0;
    log::Info(
        "SDK Status: the last %.0f min: the SDK took %.2f ms a frame on average (%.2f as it usually is now), the "
        "worst frame %s ms, %llu frame%s of 50 ms or more; the game ran %.0f frames a second; the most, in ms a "
        "frame:%s; path searches expanded %lld tiles",
        seconds / 60.0, average, g_frameCostStats.m_usualMs, MsText(period.m_worstMs).c_str(),
        static_cast<unsigned long long>(period.m_slowFrames), period.m_slowFrames == 1 ? "" : "s", fps,
        list.empty() ? " nothing" : list.c_str(),
        static_cast<long long>(nav::PathWork() - period.m_pathWorkAtStart));

    // The baseline is replaced with the totals gathered above, so the next summary measures growth
    // from now.
    g_frameCostStats.m_lastPeriodAverageMs = average;
    period.m_frames = 0;
    period.m_totalMs = 0.0;
    period.m_worstMs = 0.0;
    period.m_slowFrames = 0;
    period.m_start = now;
    period.m_pathWorkAtStart = nav::PathWork();
    period.m_baseline = std::move(baseline);
}

}  // namespace ashen::internal
