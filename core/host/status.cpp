#include "core/host/status.h"

#include "core/host/accessors.h"
#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/log/log.h"
#include "core/record/fields.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "core/data/tables.h"
#include "core/update/build_identity.h"
#include "core/update/build_watch.h"

namespace ashen::internal {

StatusFacts GatherStatus() {
    StatusFacts facts;
    facts.lastSession = LastSessionText();
    facts.safeStartOff = SafeStartSwitchedOff();
    facts.settingsProblem = settings::ProblemText();
    for (const Entry& entry : Entries())
        if (entry.module && HasFaulted(entry.module)) facts.faulted.push_back(entry.title);
    facts.failedServices = FailedServices();
    facts.dataRead = data::RecordTable(data::kObjectTypes).RecordCount() != 0;
    facts.dataFolder = data::Folder();
    facts.logCannotWrite = log::CannotWrite();
    facts.writer = files::WriterState();
    facts.buildNumber = BuildNumber();
    facts.installedBuild = InstalledBuildText();
    return facts;
}

std::vector<std::string> StatusLines(const StatusFacts& facts) {
    std::vector<std::string> lines;
    if (!facts.lastSession.empty()) {
        std::string line = "Last time " + facts.lastSession;
        if (facts.lastSession.find("crashed") != std::string::npos)
            line += " - Tarnwick.crash.txt next to the game has the report";
        const size_t n = facts.safeStartOff.size();
        if (n >= 1)
            line += ". This is a safe start: " + std::to_string(n) +
                    (n == 1 ? " module that was on is" : " modules that were on are") +
                    " switched off (switch them back on in this menu)";
        lines.push_back(line);
    }
    if (!facts.settingsProblem.empty()) lines.push_back(facts.settingsProblem);
    if (!facts.faulted.empty())
        lines.push_back(text::Join(facts.faulted, ", ") +
                        (facts.faulted.size() == 1 ? " ran into an error and is" : " ran into errors and are") +
                        " switched off until the game restarts");
    for (const std::string& name : facts.failedServices)
        lines.push_back("What the modules share ran into an error and is not run again in this session: " + name);
    if (!facts.dataRead)
        lines.push_back("The game's data files were not read from " + facts.dataFolder +
                        ": names, items and spells are unknown to the modules");
    // No page shows the log to point the player to: its lines live in memory until the game closes.
    if (facts.logCannotWrite)
        lines.push_back("Tarnwick.log cannot be written: what the modules report is lost when the game closes");
    if (facts.writer.running && facts.writer.slowestMs >= 1000.0)
        lines.push_back("The folder the game is in answers slowly: a file took " +
                        std::to_string(record::SaturatingWhole(facts.writer.slowestMs)) +
                        " ms to write (a network drive?). The game does not wait for it; a game on a local disk "
                        "also loads faster");
    if (!facts.installedBuild.empty())
        lines.push_back("Running build " + std::to_string(facts.buildNumber) + ", and " + facts.installedBuild);
    return lines;
}

std::vector<std::string> StatusReport() { return StatusLines(GatherStatus()); }

FrameCostView FrameCostSummary() { return FrameCostNow(); }

std::vector<CostRow> ModuleCosts() {
    std::vector<CostRow> rows;
    for (const Entry& entry : Entries()) rows.push_back({entry.title, ModuleCostOf(entry.module)});
    return rows;
}

std::vector<CostRow> SectionCosts() {
    std::vector<CostRow> rows;
    for (const SectionCostRow& section : SectionCostRows()) {
        CostRow row;
        row.m_name = section.label;
        // A section row carries count, one call, worst and the session's total.
        row.m_figures.tick.count = section.count;
        row.m_figures.tick.totalMs = section.smoothedMs;
        row.m_figures.tick.smoothedMs = section.worstMs;
        row.m_figures.tick.worstMs = section.totalMs;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace ashen::internal
