// The frame-by-frame account of the system's time on the game's thread and
// the reports written from it: a note on a slow frame and a summary every ten
// minutes, both log lines beginning "SDK Status: ". A frame runs from the
// start of one tick to the start of the next.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ashen {
class Module;
}

namespace ashen::internal {

// One piece of work of the current frame.
struct FrameCostItem {
    const Module* module = nullptr;  // null for work that is not a module's
    const char* what = "";           // the operation's name, static text
    std::string label;               // the work's name; empty for module operations
    double ms = 0.0;
};

// The current frame.
struct FrameCost {
    double m_sdkMs = 0.0;
    std::vector<FrameCostItem> m_items;  // pieces of 0.5 ms or more, at most 64
    int32_t m_openSections = 0;          // CostTimer sections open now
    uint64_t m_pathWorkAtStart = 0;
};

// The current ten-minute reporting period.
struct CostPeriod {
    uint64_t m_start = 0;  // tick count; 0 until the first tick
    uint64_t m_frames = 0;
    double m_totalMs = 0.0;
    double m_worstMs = 0.0;
    uint64_t m_slowFrames = 0;
    uint64_t m_pathWorkAtStart = 0;
    // A source's total since load when the period began, by the source's
    // identity: a module, or an entry of the section table.
    std::unordered_map<const void*, double> m_baseline;
};

// What outlives a period.
struct FrameCostStats {
    double m_previousEndMs = 0.0;  // clock at the last close-out; 0 before the first
    double m_usualMs = 0.0;        // smoothed SDK time a frame, weight 0.02
    double m_lastPeriodAverageMs = 0.0;
    uint64_t m_slowSinceLoad = 0;
    uint64_t m_lastNoteTick = 0;  // tick count of the last slow-frame note
    uint64_t m_unreported = 0;    // slow frames since then without a note
};

extern FrameCost g_frameCost;
extern CostPeriod g_costPeriod;
extern FrameCostStats g_frameCostStats;

// Adds one timed piece of work to the current frame. `what` and `label` may
// be null.
void NoteFrameCost(Module* module, const char* what, const char* label, double ms);
// Closes the frame that ends now, writes the reports due and begins the next
// frame. The tick's first step.
void EndFrameCost();
void NoteSlowFrame(double frameMs);
// Writes the summary of the period ending at tick count `now` and begins the
// next one.
void ReportCostPeriod(uint64_t now);
// A duration as the reports print it: one decimal below 10 ms, none from 10.
std::string MsText(double ms);

}  // namespace ashen::internal
