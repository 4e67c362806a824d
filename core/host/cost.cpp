/*
 * Keeps running cost statistics on the game's thread. NoteModuleCost files each module operation's
 * duration under tick, drawing or other. CostTimer, WorkTimer and GuardedCoreTimed file labelled
 * durations in the shared section table and add to the current frame in g_frameCost. Each
 * CostStats moves its worst-duration window forward only when Add or Worst is called, using the
 * tick count passed in. The readers turn these tables into views for the status page, and
 * ForgetCosts resets them together with the frame, period and frame-statistics globals.
 */
#include "core/host/cost.h"

#include <cstring>
#include <string_view>

#include "core/host/guard.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"

namespace ashen::internal {

// Keyed by the module's address; operator[] makes a record on the first operation noted for a
// module.
std::unordered_map<const Module*, ModuleCostRecord> g_moduleCosts;
std::map<std::string, CostStats, std::less<>> g_sectionCosts;
// Searched linearly; ReportCostPeriod leaves these labels out of its ranking.
std::vector<std::string> g_costTimerLabels;

namespace {

// Window index is now / 30000, so tick count 65000 falls in window 2.
constexpr uint64_t kWindowMs = 30000;
constexpr double kSmoothing = 0.02;
// Watched operations of 50 ms or more get a log note, at most one per module in any 60000 ms of
// tick count.
constexpr double kStoodStillMs = 50.0;
constexpr uint64_t kStoodStillSpacingMs = 60000;

// A null `what` never matches, so it is filed under m_other.
bool Is(const char* what, const char* name) { return what && std::strcmp(what, name) == 0; }

CostStats& SectionStats(const char* label) {
    // A null label is filed under the empty label. The std::less<> comparator lets find take the
    // string_view, so a std::string is built only when a new entry is inserted.
    const std::string_view key = label ? label : "";
    const auto found = g_sectionCosts.find(key);
    if (found != g_sectionCosts.end()) return found->second;
    return g_sectionCosts.emplace(std::string(key), CostStats{}).first->second;
}

// Takes the stats by non-const reference because Worst rolls the window before answering.
CostFigures FiguresOf(CostStats& stats, uint64_t now) {
    const double worst = stats.Worst(now);
    return {stats.m_count, stats.m_totalMs, stats.m_smoothedMs, worst};
}

}  // namespace

// With m_window 3, tick 125000 gives window 4, so the last window's worst becomes the previous
// one. Tick 190000 gives window 6, and because window 5 had no samples the previous worst is 0.
void CostStats::Roll(uint64_t now) {
    const uint64_t window = now / kWindowMs;
    if (window == m_window) return;
    m_previousWindowWorstMs = window == m_window + 1 ? m_windowWorstMs : 0.0;
    m_windowWorstMs = 0.0;
    m_window = window;
}

void CostStats::Add(double ms, uint64_t now) {
    Roll(now);
    // The first sample seeds the average; later ones move it 2% of the way. For example, smoothed
    // 10 and a new 60 give 10 + 50 × 0.02 = 11.
    m_smoothedMs = m_count == 0 ? ms : m_smoothedMs + (ms - m_smoothedMs) * kSmoothing;
    m_totalMs += ms;
    m_count += 1;
    if (ms > m_windowWorstMs) m_windowWorstMs = ms;
}

double CostStats::Worst(uint64_t now) {
    Roll(now);
    return m_previousWindowWorstMs > m_windowWorstMs ? m_previousWindowWorstMs : m_windowWorstMs;
}

void NoteModuleCost(Module& module, const char* what, double ms) {
    ModuleCostRecord& record = g_moduleCosts[&module];
    // Operation names are compared by content, not by pointer.
    const bool tick = Is(what, "OnTick");
    const bool drawing = Is(what, "OnDraw") || Is(what, "OnMenu");
    CostStats& stats = tick ? record.m_tick : drawing ? record.m_drawing : record.m_other;
    const uint64_t now = platform::TickCount();
    stats.Add(ms, now);

    // The stats above are updated for every operation, but only tick, drawing, OnMessage and
    // OnFlush operations can lead to a note.
    if (!tick && !drawing && !Is(what, "OnMessage") && !Is(what, "OnFlush")) return;
    if (ms < kStoodStillMs) return;
    // Zero means no note has been written yet for this module.
    if (record.m_lastLongCallNote != 0 && now - record.m_lastLongCallNote < kStoodStillSpacingMs) return;
    record.m_lastLongCallNote = now;

    std::string name;
    // Title is module code and runs under CallGuarded; a null title leaves the name empty.
    CallGuarded([&] {
        const char* title = module.Title();
        name = title ? title : "";
    });
    log::Info("%s: its %s took %d ms - the game stood still that long", name.c_str(), what,
              record::Saturating32(record::SaturatingWhole(ms)));
}

// The open-section count lets the destructor tell whether it closes the outermost section. Each
// label enters g_costTimerLabels once, in order of first use.
CostTimer::CostTimer(const char* label) : m_label(label), m_startMs(platform::PerfMs()) {
    g_frameCost.m_openSections += 1;
    for (const std::string& known : g_costTimerLabels) {
        if (known == m_label) return;
    }
    g_costTimerLabels.emplace_back(m_label);
}

// Adds to frame SDK time only when the count returns to zero. An outer section of 5 ms holding an
// inner one of 2 ms therefore adds 5 ms, not 7.
CostTimer::~CostTimer() {
    const double end = platform::PerfMs();
    g_frameCost.m_openSections -= 1;
    const double ms = end - m_startMs;
    SectionStats(m_label).Add(ms, platform::TickCount());
    if (g_frameCost.m_openSections == 0) g_frameCost.m_sdkMs += ms;
}

// Leaves m_openSections alone; NoteFrameCost adds the time to the frame only when no CostTimer
// section is open.
WorkTimer::WorkTimer(const char* label) : m_label(label), m_startMs(platform::PerfMs()) {}

WorkTimer::~WorkTimer() {
    const double ms = platform::PerfMs() - m_startMs;
    SectionStats(m_label).Add(ms, platform::TickCount());
    NoteFrameCost(nullptr, nullptr, m_label, ms);
}

// The duration is filed under `label` whether or not the work returned normally.
bool GuardedCoreTimed(const char* label, const std::function<void()>& work) {
    const double start = platform::PerfMs();
    const bool ok = GuardedCore(label, work);
    const double ms = platform::PerfMs() - start;
    SectionStats(label).Add(ms, platform::TickCount());
    NoteFrameCost(nullptr, nullptr, label, ms);
    return ok;
}

ModuleCostView ModuleCostOf(const Module* module) {
    const auto found = g_moduleCosts.find(module);
    if (found == g_moduleCosts.end()) return {};
    const uint64_t now = platform::TickCount();
    ModuleCostRecord& record = found->second;
    return {FiguresOf(record.m_tick, now), FiguresOf(record.m_drawing, now), FiguresOf(record.m_other, now)};
}

// The map iterates in label order, so the rows come out sorted byte-wise by label.
std::vector<SectionCostRow> SectionCostRows() {
    const uint64_t now = platform::TickCount();
    std::vector<SectionCostRow> rows;
    rows.reserve(g_sectionCosts.size());
    for (auto& [label, stats] : g_sectionCosts) {
        const CostFigures figures = FiguresOf(stats, now);
        rows.push_back({label, figures.count, figures.totalMs, figures.smoothedMs, figures.worstMs});
    }
    return rows;
}

FrameCostView FrameCostNow() {
    FrameCostView view;
    view.usualMs = g_frameCostStats.m_usualMs;
    view.lastPeriodAverageMs = g_frameCostStats.m_lastPeriodAverageMs;
    view.worstFrameMs = g_costPeriod.m_worstMs;
    const uint64_t now = platform::TickCount();
    // Frame rate is frames × 1000 / elapsed ticks: 1800 frames over 30000 ms gives 60. It stays 0
    // before the first tick and when no time has passed.
    if (g_costPeriod.m_start != 0 && g_costPeriod.m_start < now)
        view.framesPerSecond =
            static_cast<double>(g_costPeriod.m_frames) * 1000.0 / static_cast<double>(now - g_costPeriod.m_start);
    view.slowFramesSinceLoad = g_frameCostStats.m_slowSinceLoad;
    return view;
}

// Also resets the frame, period and frame-statistics globals that cost_report.cpp defines.
void detail::ForgetCosts() {
    g_moduleCosts.clear();
    g_sectionCosts.clear();
    g_costTimerLabels.clear();
    g_frameCost = FrameCost{};
    g_costPeriod = CostPeriod{};
    g_frameCostStats = FrameCostStats{};
}

}  // namespace ashen::internal
