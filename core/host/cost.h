// Cost measurement: running statistics of the time the system spends on the
// game's thread, per module, per labelled section of the host's work and per
// labelled piece of work, and the readers that the status page shows.
// Everything here runs on the game's thread and has no lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/host/cost_report.h"
#include "core/sdk.h"

namespace ashen::internal {

// Running statistics of one source of cost. Durations are milliseconds; the
// worst is kept per 30-second window of the tick count.
struct CostStats {
    uint64_t m_count = 0;
    double m_totalMs = 0.0;
    double m_smoothedMs = 0.0;  // exponential average, weight 0.02
    double m_windowWorstMs = 0.0;
    double m_previousWindowWorstMs = 0.0;
    uint64_t m_window = 0;  // tick count / 30000 at the last update

    // Adds one duration measured at tick count `now`.
    void Add(double ms, uint64_t now);
    // Brings the window up to `now`.
    void Roll(uint64_t now);
    // The worst of the current window and the one right before it; rolls the
    // window first.
    double Worst(uint64_t now);
};

struct ModuleCostRecord {
    CostStats m_tick;     // "OnTick"
    CostStats m_drawing;  // "OnDraw", "OnMenu"
    CostStats m_other;    // every other operation
    uint64_t m_lastLongCallNote = 0;  // tick count of the last stood-still note
};

extern std::unordered_map<const Module*, ModuleCostRecord> g_moduleCosts;
// One entry per label, in byte-wise label order; CostTimer, WorkTimer and
// GuardedCoreTimed share it.
extern std::map<std::string, CostStats, std::less<>> g_sectionCosts;
// The labels CostTimer has timed, in the order of first use.
extern std::vector<std::string> g_costTimerLabels;

// One module operation that returned normally under Guarded.
void NoteModuleCost(Module& module, const char* what, double ms);

// A scoped timer of a section of the host's work. Only the outermost open
// section adds to the frame's SDK time. `label` is a static text.
class CostTimer {
public:
    explicit CostTimer(const char* label);
    ~CostTimer();
    CostTimer(const CostTimer&) = delete;
    CostTimer& operator=(const CostTimer&) = delete;

private:
    const char* m_label;
    double m_startMs;
};

// A scoped timer of one piece of work, listed in the frame when it is long.
// `label` is a static text.
class WorkTimer {
public:
    explicit WorkTimer(const char* label);
    ~WorkTimer();
    WorkTimer(const WorkTimer&) = delete;
    WorkTimer& operator=(const WorkTimer&) = delete;

private:
    const char* m_label;
    double m_startMs;
};

// GuardedCore, measured under `label`. True when the work returned normally.
bool GuardedCoreTimed(const char* label, const std::function<void()>& work);

// ---- readers for the status page ---------------------------------------------
struct CostFigures {
    uint64_t count = 0;
    double totalMs = 0.0;
    double smoothedMs = 0.0;
    double worstMs = 0.0;
};

struct ModuleCostView {
    CostFigures tick;
    CostFigures drawing;
    CostFigures other;
};

struct SectionCostRow {
    std::string label;
    uint64_t count = 0;
    double totalMs = 0.0;
    double smoothedMs = 0.0;
    double worstMs = 0.0;
};

struct FrameCostView {
    double usualMs = 0.0;
    double lastPeriodAverageMs = 0.0;
    double worstFrameMs = 0.0;
    double framesPerSecond = 0.0;
    uint64_t slowFramesSinceLoad = 0;
};

// All zeros for a module without a record.
ModuleCostView ModuleCostOf(const Module* module);
std::vector<SectionCostRow> SectionCostRows();
FrameCostView FrameCostNow();

namespace detail {
// Empties every cost table and record, as a new load of the library has them.
void ForgetCosts();
}  // namespace detail

}  // namespace ashen::internal
