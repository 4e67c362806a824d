#include "sim/reports.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/host/cost.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/platform/platform.h"
#include "learned/guildlog.h"
#include "modules/accounts.h"
#include "modules/guild_roster.h"
#include "tests/support/headless_frame.h"

namespace ashen::sim {

namespace {

// What the module's page showed the last time the overlay drew it: the line
// of that frame's texts that holds `part`; empty while it was never drawn.
std::string PageShowed(const std::string& name, const std::string& part) {
    static std::map<std::string, std::string> showed;
    const std::string& text = test::FrameText();
    const size_t at = text.find(part);
    if (at != std::string::npos) {
        const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const size_t end = text.find('\n', at);
        showed[name] = "its page shows \"" + text.substr(begin, end == std::string::npos ? end : end - begin) + "\"";
    }
    return showed[name];
}

// What a module keeps where its status text does not say it, by module name.
// A module whose work shows elsewhere adds its line here.
const std::map<std::string, std::function<std::string()>>& Keeps() {
    static const std::map<std::string, std::function<std::string()>> keeps = {
        {"Bestiary", [] { return PageShowed("Bestiary", " monsters. From the DU Vozuvuda"); }},
        {"Game Data", [] { return PageShowed("Game Data", " rows (Data"); }},
        {"Accounts",
         [] {
             std::string text = "the connection menu's slots hold";
             for (const std::string& name : accounts::g_slotNames) text += " [" + name + "]";
             return text;
         }},
        {"Guild Roster",
         [] {
             std::string lines;
             platform::ReadWhole(guildlog::kGuildLogFile, lines);
             size_t count = 0;
             for (const char c : lines) count += c == '\n';
             return std::to_string(guildlog::g_memberStore.m_rows.size()) + " rows in Guild Members, " +
                    std::to_string(guildlog::g_eventStore.m_rows.size()) + " in Guild Events; " +
                    guildlog::kGuildLogFile + " holds " + std::to_string(count) + " line" + (count == 1 ? "" : "s");
         }},
    };
    return keeps;
}

// The last line printed for each module and kind of line.
std::map<std::string, std::string> g_said;

void SayWhenChanged(const std::string& title, const char* kind, const std::string& text) {
    std::string& said = g_said[title + '\n' + kind];
    if (text == said) return;
    said = text;
    std::printf("sim: %s: %s\n", title.c_str(), text.c_str());
}

}  // namespace

void ReportModules() {
    const auto hold = internal::LockHost();
    for (internal::Entry& entry : internal::Entries()) {
        std::string status;
        internal::Guarded(*entry.module, "StatusText", [&] {
            const char* text = entry.module->StatusText();
            status = text ? text : "";
        });
        if (!status.empty()) SayWhenChanged(entry.title, "status", status);
        const auto keep = Keeps().find(entry.name);
        if (keep != Keeps().end()) SayWhenChanged(entry.title, "keeps", keep->second());
    }
}

void PrintModuleCosts() {
    const auto hold = internal::LockHost();
    std::printf("sim: the host's cost record of each module, in ms a call (calls, worst):\n");
    for (const internal::Entry& entry : internal::Entries()) {
        const internal::ModuleCostView cost = internal::ModuleCostOf(entry.module);
        const auto figures = [](const internal::CostFigures& f) {
            char text[96];
            std::snprintf(text, sizeof text, "%.4f (%llu, %.3f)", f.count ? f.totalMs / f.count : 0.0,
                          static_cast<unsigned long long>(f.count), f.worstMs);
            return std::string(text);
        };
        std::printf("sim:   %-16s tick %s, drawing %s, other %s\n", entry.title.c_str(), figures(cost.tick).c_str(),
                    figures(cost.drawing).c_str(), figures(cost.other).c_str());
    }
}

}  // namespace ashen::sim
