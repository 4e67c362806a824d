// SDK Status: the page on which the system reports on itself - its build and
// how long it runs, everything that is not in order, the modules the safe
// start switched off with the choice to switch them back on, and what the
// SDK and every module cost. It has no sidebar entry: the Settings page opens
// it. Once a second the list of things not in order becomes its status text.
#include "modules/session/sdk_status.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/host/crash.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/text/text.h"
#include "core/update/build_identity.h"

namespace sdkstatus {

namespace internal = ashen::internal;

// The sdkstatus functions turn the host's status and cost figures into the page's texts and
// orderings, and the SdkStatus module below calls them. Its tick recomputes the status text from
// StatusReport at most once a second and keeps it in m_status, whose buffer StatusText hands out.
// The menu fetches every figure afresh on each draw: the session lines, the list of things not in
// order, the safe-start choice, the frame summary with an optional table of the SDK's parts, and a
// module table sorted by usual cost. Two checkboxes, held only in members, choose what the tables
// show.
std::string FormatMs(double ms) {
    char text[48];
    std::snprintf(text, sizeof text, ms < 0.1 ? "%.3f" : ms < 10 ? "%.2f" : "%.0f", ms);
    return text;
}

const char* Plural(uint64_t count) { return count == 1 ? "" : "s"; }

std::string StatusText(size_t count) {
    // An empty text is what the module shows as its status while nothing is wrong.
    if (count == 0) return std::string();
    return std::to_string(count) + (count == 1 ? " thing is not in order" : " things are not in order");
}

std::string FrameLine(const internal::FrameCostView& frame) {
    std::string middle;
    // The middle clause appears only for a positive average: usual 2.5, worst 18.2 and 59.6 frames
    // give "Usually 2.50 ms a frame; the worst of these ten minutes 18 ms; 60 frames a second".
    if (frame.lastPeriodAverageMs > 0)
        middle = ", " + FormatMs(frame.lastPeriodAverageMs) + " on average over the last ten minutes the log summed up";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", frame.framesPerSecond);
    return "Usually " + FormatMs(frame.usualMs) + " ms a frame" + middle + "; the worst of these ten minutes " +
           FormatMs(frame.worstFrameMs) + " ms; " + rate + " frames a second";
}

bool TakesTime(const internal::ModuleCostView& cost) {
    // A usual tick of 0.004 and drawing of 0.007 make 0.011 and count; a module at 0.003 in all
    // whose worst call was 0.9 ms is hidden by the filter.
    return cost.tick.smoothedMs + cost.drawing.smoothedMs >= 0.01 || cost.tick.worstMs >= 1 ||
           cost.drawing.worstMs >= 1;
}

void SortByCost(std::vector<internal::CostRow>& rows) {
    // stable_sort with a strict greater-than keeps rows of equal cost in the order the host gave
    // them.
    std::stable_sort(rows.begin(), rows.end(), [](const internal::CostRow& a, const internal::CostRow& b) {
        return a.m_figures.tick.smoothedMs + a.m_figures.drawing.smoothedMs >
               b.m_figures.tick.smoothedMs + b.m_figures.drawing.smoothedMs;
    });
}

void SortByCost(std::vector<internal::SectionCostRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const internal::SectionCostRow& a, const internal::SectionCostRow& b) {
        return a.smoothedMs > b.smoothedMs;
    });
}

}  // namespace sdkstatus

namespace {

namespace internal = ashen::internal;
namespace overlay = ashen::overlay;
using sdkstatus::FormatMs;

// The status text is refreshed at most this often, in ms.
constexpr uint64_t kRefreshMs = 1000;
constexpr ImGuiTableFlags kStatusTableFlags =
    ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH;
using ashen::overlay::kGreen;
using ashen::overlay::kOrange;

void Wrapped(const ImVec4& colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

// A figure in its table cell: orange from `warnAt` on.
void Figure(double ms, double warnAt) {
    // Each call moves to the next cell, so the figures must be written in the order of the column
    // headings.
    ImGui::TableNextColumn();
    const std::string text = FormatMs(ms);
    if (ms >= warnAt)
        ImGui::TextColored(kOrange, "%s", text.c_str());
    else
        ImGui::TextUnformatted(text.c_str());
}

// Milliseconds as seconds with one decimal: 12345 gives "12.3".
void Seconds(double totalMs) {
    ImGui::TableNextColumn();
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", totalMs / 1000.0);
    ImGui::TextUnformatted(text);
}

// The first column weighs 2.4 against 1 for each other: with four more it gets 2.4 of 6.4 of the
// width, with five more 2.4 of 7.4.
void Columns(const char* first, const std::vector<const char*>& others) {
    ImGui::TableSetupColumn(first, ImGuiTableColumnFlags_WidthStretch, 2.4f);
    for (const char* name : others) ImGui::TableSetupColumn(name, ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
}

class SdkStatus : public ashen::Module {
public:
    const char* Title() override { return "SDK Status"; }
    const char* Name() override { return "SDK Status"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Settings"; }
    int MenuOrder() override { return 90; }
    bool Listed() override { return false; }
    const char* Description() override {
        return "The SDK itself: its build, what is not in order, how the last session ended, what each module "
               "costs.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return 2; }

    void OnTick() override {
        const uint64_t now = ashen::sdk::MsSinceStart();
        // m_nextRefresh starts at 0, so the first tick computes the text at once.
        if (now < m_nextRefresh) return;
        // The next refresh counts from this tick, so a late tick never brings a run of catch-up
        // refreshes.
        m_nextRefresh = now + kRefreshMs;
        // Only the count is kept here; DrawNotInOrder asks for the report again to print its
        // lines.
        m_status = sdkstatus::StatusText(internal::StatusReport().size());
    }

    void OnMenu() override {
        overlay::SectionHeading("This session");
        ImGui::Text("Tarnwick %s", internal::BuildText().c_str());
        ImGui::Text("Started %s, running for %s", internal::StartedAtText().c_str(), internal::DurationText().c_str());
        const size_t faulted = internal::FaultedCount();
        if (faulted > 0)
            ImGui::TextColored(kOrange, "%d module%s switched off after an error", static_cast<int>(faulted),
                               sdkstatus::Plural(faulted));
        DrawNotInOrder();
        DrawSafeStart();
        overlay::DescriptionLine(
            "When the game crashes, a report is added to Tarnwick.crash.txt next to it. After a crash, or a game "
            "that was ended while it stood still, the next start is a safe one: everything is loaded and nothing is "
            "switched on. A game that stands still for 20 seconds is written to the log.");
        DrawFrameCost();
        DrawModuleCosts();
    }

private:
    void DrawNotInOrder() {
        overlay::SectionHeading("What is not in order");
        const std::vector<std::string> report = internal::StatusReport();
        if (report.empty()) {
            Wrapped(kGreen, "Nothing: the settings are saved, the game's data was read, every module runs.");
            return;
        }
        for (const std::string& line : report) Wrapped(kOrange, line + ".");
    }

    void DrawSafeStart() {
        // With an empty list the whole safe-start section, buttons included, is left out.
        const std::vector<std::string> off = internal::SafeStartSwitchedOff();
        if (off.empty()) return;
        ImGui::TextWrapped("Switched off by the safe start: %s.", ashen::text::Join(off, ", ").c_str());
        if (ImGui::Button("Switch them back on")) internal::SwitchSafeStartBackOn();
        ImGui::SameLine();
        if (ImGui::Button("Leave them off")) internal::ForgetSafeStartList();
        overlay::HelpMarker(
            "If the game went down because of one of them, switch them on one at a time from their own pages "
            "instead, and see which one it is.");
    }

    void DrawFrameCost() {
        overlay::SectionHeading("What the SDK costs a frame");
        const internal::FrameCostView frame = internal::FrameCostSummary();
        ImGui::TextWrapped("%s", sdkstatus::FrameLine(frame).c_str());
        // %llu needs the cast, since the type behind uint64_t differs between platforms.
        if (frame.slowFramesSinceLoad != 0)
            ImGui::TextColored(kOrange, "%llu frame%s of 50 ms or more this session",
                               static_cast<unsigned long long>(frame.slowFramesSinceLoad),
                               sdkstatus::Plural(frame.slowFramesSinceLoad));
        overlay::DescriptionLine(
            "All the SDK does in a frame: its tick with every module's, what it does after the client's update, the "
            "server's messages, what was sent, and drawing its windows. Every ten minutes the log says what a frame "
            "cost and which five took the most; a frame of 50 ms or more is written to the log with what took the "
            "time.");
        ImGui::Checkbox("Show the SDK's own parts", &m_showParts);
        // While unchecked, the part figures are not even fetched.
        if (!m_showParts) return;
        std::vector<internal::SectionCostRow> parts = internal::SectionCostRows();
        sdkstatus::SortByCost(parts);
        // ImGui needs EndTable only after a BeginTable that returned true, so this return is
        // without it.
        if (!ImGui::BeginTable("sdk cost", 4, kStatusTableFlags)) return;
        Columns("Part", {"A call", "Worst", "Session, s"});
        for (const internal::SectionCostRow& part : parts) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(part.label.c_str());
            // Orange from 1 ms for the usual time and from 50 ms for the worst, the same 50 ms at
            // which the log records a call.
            Figure(part.smoothedMs, 1);
            Figure(part.worstMs, 50);
            Seconds(part.totalMs);
        }
        ImGui::EndTable();
    }

    void DrawModuleCosts() {
        overlay::SectionHeading("What the modules cost");
        overlay::DescriptionLine(
            "Milliseconds per call. A frame at 60 a second has 16.7 of them, so a module whose tick usually takes 1 "
            "is using a sixteenth of the game's time. \"Worst\" is the longest single call of the last minute; one "
            "of 50 or more is also written to the log.");
        ImGui::Checkbox("Only the modules that take time", &m_onlyCostly);
        std::vector<internal::CostRow> rows = internal::ModuleCosts();
        sdkstatus::SortByCost(rows);
        // The totals run over every row, hidden ones included, so they stay the same whichever way
        // the filter is set.
        double ticks = 0;
        double drawing = 0;
        for (const internal::CostRow& row : rows) {
            ticks += row.m_figures.tick.smoothedMs;
            drawing += row.m_figures.drawing.smoothedMs;
        }
        ImGui::Text("All of them together: %s ms a tick, %s ms a frame", FormatMs(ticks).c_str(),
                    FormatMs(drawing).c_str());
        if (!ImGui::BeginTable("cost", 6, kStatusTableFlags)) return;
        Columns("Module", {"Tick", "Tick, worst", "Drawing", "Drawing, worst", "Session, s"});
        for (const internal::CostRow& row : rows) {
            const internal::ModuleCostView& cost = row.m_figures;
            // Filtering after sorting keeps the shown rows in cost order.
            if (m_onlyCostly && !sdkstatus::TakesTime(cost)) continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(row.m_name.c_str());
            Figure(cost.tick.smoothedMs, 1);
            Figure(cost.tick.worstMs, 50);
            Figure(cost.drawing.smoothedMs, 1);
            Figure(cost.drawing.worstMs, 50);
            // The session total also counts other.totalMs, which has no column of its own.
            Seconds(cost.tick.totalMs + cost.drawing.totalMs + cost.other.totalMs);
        }
        ImGui::EndTable();
    }

    uint64_t m_nextRefresh = 0;
    bool m_onlyCostly = true;
    bool m_showParts = false;
    // StatusText hands out this string's buffer, which stays valid until the next refresh assigns
    // a new text.
    std::string m_status;
};

// Runs at static initialisation and registers the module's factory under "SdkStatus".
const bool g_sdkStatusRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<SdkStatus>, "SdkStatus");
    return true;
}();

}  // namespace
