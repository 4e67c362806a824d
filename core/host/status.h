// The status report: what is not in order, in sentences for the user, and
// the readers behind the SDK Status page's tables.
#pragma once

#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/host/cost.h"

namespace ashen::internal {

// One row of the status page's cost tables.
struct CostRow {
    std::string m_name;
    ModuleCostView m_figures;
};

// What the report is made from, gathered afresh at each call.
struct StatusFacts {
    std::string lastSession;
    std::vector<std::string> safeStartOff;  // titles
    std::string settingsProblem;
    std::vector<std::string> faulted;  // titles, in host order
    std::vector<std::string> failedServices;
    bool dataRead = true;
    std::string dataFolder;
    bool logCannotWrite = false;
    files::WriterStatus writer;
    int buildNumber = 0;
    std::string installedBuild;
};

StatusFacts GatherStatus();
// The report's lines for the facts, in their fixed order.
std::vector<std::string> StatusLines(const StatusFacts& facts);
// One line per thing not in order; empty when everything is.
std::vector<std::string> StatusReport();

FrameCostView FrameCostSummary();
std::vector<CostRow> ModuleCosts();
std::vector<CostRow> SectionCosts();

}  // namespace ashen::internal
