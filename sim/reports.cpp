/*
 * Reports what each hosted module shows, printing a line only when that view differs from the last
 * one printed for the module, and at the end prints the host's cost record for each module.
 * ReportModules takes the host lock and walks the registry entries. For each entry it reads
 * StatusText under Guarded, then runs that module's lambda from Keeps(), keyed by entry name,
 * which reads the last frame's text, stores, recorders or a file. SayWhenChanged keeps the last
 * text per title and kind in g_said, so repeated calls print only differences.
 */
#include "sim/reports.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "core/host/cost.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/sdk.h"
#include "core/platform/platform.h"
#include "learned/effects.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "modules/items/accounts.h"
#include "modules/bestiary/drops_recorder.h"
#include "modules/combat/danger.h"
#include "modules/map/markers.h"
#include "modules/guild/guild_roster.h"
#include "modules/session/notices.h"
#include "modules/map/sightings_recorder.h"
#include "modules/map/stations_recorder.h"
#include "tests/support/headless_frame.h"

namespace ashen::sim {

namespace {

// What the module's page (or window: `where`) showed the last time the
// overlay drew it: the line of that frame's texts that holds `part`; empty
// while it was never drawn.
std::string PageShowed(const std::string& name, const std::string& part, const char* where = "its page") {
    // Persists across calls, so a page missing from this frame still reports the line it showed
    // last; a name never seen gets an empty entry from operator[] below.
    static std::map<std::string, std::string> showed;
    const std::string& text = test::FrameText();
    const size_t at = text.find(part);
    if (at != std::string::npos) {
        // Start of the line holding `part`: in "a\nxx part" with `part` at 5, the newline at 1
        // gives begin 2; with no newline before it, begin is 0.
        const size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const size_t end = text.find('\n', at);
        // When `part` sits on the last line, end is npos and substr takes everything to the end of
        // the frame.
        showed[name] = std::string(where) + " shows \"" +
                       text.substr(begin, end == std::string::npos ? end : end - begin) + "\"";
    }
    return showed[name];
}

// What the Session window counts, as the last frame drew it: experience,
// gold, deaths and the items gained, without their rates per hour.
std::string SessionWindowCounts() {
    std::string counts;
    const std::string& frame = test::FrameText();
    for (size_t at = 0; at < frame.size();) {
        // find returns npos on the last line; min clamps it to size, so `at` becomes size + 1 and
        // the loop ends.
        const size_t end = std::min(frame.find('\n', at), frame.size());
        std::string line = frame.substr(at, end - at);
        at = end + 1;
        // Counts lines starting "Exp ", "Gold " or "Deaths ", plus any other line carrying a " /
        // hour)" rate unless it is an " exp  (" line.
        const bool counted = line.rfind("Exp ", 0) == 0 || line.rfind("Gold ", 0) == 0 ||
                             line.rfind("Deaths ", 0) == 0 ||
                             (line.find(" / hour)") != std::string::npos && line.find(" exp  (") == std::string::npos);
        if (!counted) continue;
        // Drops the rate from the first double space before "(" onward (no rate keeps the whole
        // line), then squeezes runs of spaces to one, e.g. "Gold   120" becomes "Gold 120".
        line = line.substr(0, line.find("  ("));
        while (line.find("  ") != std::string::npos) line.erase(line.find("  "), 1);
        counts += " [" + line + "]";
    }
    return counts.empty() ? "its window is not drawn" : "its window counts" + counts;
}

// What a module keeps where its status text does not say it, by module name.
// A module whose work shows elsewhere adds its line here.
const std::map<std::string, std::function<std::string()>>& Keeps() {
    // Built once and keyed by entry name, not title; each lambda runs on every report and its text
    // goes through SayWhenChanged like a status.
    static const std::map<std::string, std::function<std::string()>> keeps = {
        {"Bestiary", [] { return PageShowed("Bestiary", " monsters. From the DU Vozuvuda"); }},
        {"Game Data", [] { return PageShowed("Game Data", " rows (Data"); }},
        {"Frames", [] { return PageShowed("Frames", " tiles)", "its frame"); }},
        {"Death Log", [] { return PageShowed("Death Log", "| Cave Troll"); }},
        {"Knowledge",
         [] {
             // Joins the drops recorder's own status with the Drops tab line, once that tab has
             // been drawn.
             const std::string page = PageShowed("Knowledge", "| Grey Wolf |", "its Drops tab");
             return std::string("the drops recorder counted ") + DropsRecorder::Instance()->StatusText() +
                    (page.empty() ? "" : "; " + page);
         }},
        {"Map", [] { return PageShowed("Map", " - you are at ", "its window"); }},
        {"Cast Overlay", [] { return PageShowed("Cast Overlay", "Grey Wolf: ", "its cast window"); }},
        {"Accounts",
         [] {
             std::string text = "the connection menu's slots hold";
             for (const std::string& name : accounts::g_slotNames) text += " [" + name + "]";
             return text;
         }},
        {"Bank Search",
         [] {
             std::string text = "the Holdings store holds";
             for (const holdings::Row& row : holdings::g_rowStore.m_rows) {
                 // Rows in the shared bank become a shared holder, so their place name is left out
                 // below.
                 const holdings::Holder holder{row.server, row.owner, row.place == holdings::kSharedBank};
                 text += " [" + holdings::OwnerText(holder, true);
                 if (!holder.shared) text += std::string(", ") + holdings::g_placeNames[row.place];
                 // Counts the kinds parsed from the row's things text.
                 const size_t kinds = holdings::ParseThings(row.things).size();
                 text += ": " + std::to_string(kinds) + (kinds == 1 ? " kind]" : " kinds]");
             }
             return holdings::g_rowStore.m_rows.empty() ? text + " nothing" : text;
         }},

        {"Markers",
         [] {
             // What the markers label over the game with their usual settings.
             std::string text = "labels over the game:";
             const danger::Estimate& estimate = danger::Now();
             for (const danger::Rating& rating : estimate.ratings) {
                 // Empty braces give the markers their usual settings; only marks with a label add
                 // text.
                 const markers::Mark mark = markers::MarkOf(rating, estimate.target, {});
                 if (mark.label) text += " [" + mark.text + "]";
             }
             return text;
         }},
        {"Notices",
         [] {
             std::string text = "the notices of this run:";
             for (const std::string& notice : notices::g_recent) text += " [" + notice + "]";
             return text;
         }},
        {"Session", &SessionWindowCounts},
        {"Buff Bar",
         [] {
             std::string text = "lengths learned:";
             for (const effects::Length& length : effects::g_store.m_rows)
                 text += " [" + length.name + " " + effects::ClockText(length.average) + ", measured " +
                         std::to_string(length.times) + "x]";
             return effects::g_store.m_rows.empty() ? text + " none" : text;
         }},
        {"Wealth",
         [] {
             const auto& rows = holdings::g_dayStore.m_rows;
             std::string text = "\"Wealth by day\" holds " + std::to_string(rows.size()) + " row(s)";
             for (const holdings::Day& day : rows)
                 text += " [" + day.server + " " + day.who + " day " + std::to_string(day.day) + ": gold " +
                         std::to_string(day.gold) + ", things " + std::to_string(day.things) + ", worn " +
                         std::to_string(day.worn) + "]";
             return text;
         }},
        {"Guild Roster",
         [] {
             std::string lines;
             platform::ReadWhole(guildlog::kGuildLogFile, lines);
             size_t count = 0;
             // Counts newline characters, so a last line without a newline is not counted.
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

// The first text for a key is compared against an empty string, so an empty text is never printed.
void SayWhenChanged(const std::string& title, const char* kind, const std::string& text) {
    // Title and kind joined by a newline keep "status" and "keeps" of one module apart.
    std::string& said = g_said[title + '\n' + kind];
    if (text == said) return;
    said = text;
    std::printf("sim: %s: %s\n", title.c_str(), text.c_str());
}

}  // namespace

// Takes the host lock for the whole pass over the registry.
void ReportModules() {
    const auto hold = internal::LockHost();
    for (internal::Entry& entry : internal::Entries()) {
        std::string status;
        // The module's StatusText runs inside Guarded; a null text becomes empty.
        internal::Guarded(*entry.module, "StatusText", [&] {
            const char* text = entry.module->StatusText();
            status = text ? text : "";
        });
        // An empty status prints nothing and leaves g_said unchanged, so a status that returns to
        // its last printed text stays silent.
        if (!status.empty()) SayWhenChanged(entry.title, "status", status);
        const auto keep = Keeps().find(entry.name);
        if (keep != Keeps().end()) SayWhenChanged(entry.title, "keeps", keep->second());
    }
    // The recorders the Knowledge module will host.
    for (Module* recorder : {&SightingsRecorder::Instance(), &StationsRecorder::Instance()}) {
        // These recorders are not registry entries; they report under their own Title, called
        // directly rather than through Guarded.
        const char* text = recorder->StatusText();
        if (text && *text) SayWhenChanged(recorder->Title(), "status", text);
    }
}

void PrintModuleCosts() {
    const auto hold = internal::LockHost();
    std::printf("sim: the host's cost record of each module, in ms a call (calls, worst):\n");
    for (const internal::Entry& entry : internal::Entries()) {
        const internal::ModuleCostView cost = internal::ModuleCostOf(entry.module);
        const auto figures = [](const internal::CostFigures& f) {
            char text[96];
            // Average is totalMs / count, or 0 with no calls: total 3.0 over 4 calls prints
            // 0.7500.
            std::snprintf(text, sizeof text, "%.4f (%llu, %.3f)", f.count ? f.totalMs / f.count : 0.0,
                          static_cast<unsigned long long>(f.count), f.worstMs);
            return std::string(text);
        };
        // Titles are padded to 16 columns so the figures line up.
        std::printf("sim:   %-16s tick %s, drawing %s, other %s\n", entry.title.c_str(), figures(cost.tick).c_str(),
                    figures(cost.drawing).c_str(), figures(cost.other).c_str());
    }
}

}  // namespace ashen::sim
