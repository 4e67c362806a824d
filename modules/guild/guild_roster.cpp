// GuildRoster: the module around the roster's state (guild_roster_model.cpp),
// with its settings and its page of five tabs.
#include "modules/guild/guild_roster.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/list_helpers.h"
#include "learned/worldgraph.h"

namespace {

namespace game = ashen::game;
namespace overlay = ashen::overlay;
using guildlog::Event;
using guildlog::Member;
using guildlog::RosterLine;

using ashen::overlay::kPaleGreen;
// The count handed to guildlog::EventsText when the header builds its "Since you were last here"
// line from m_sinceLastHere.
constexpr uint32_t kHeaderEvents = 12;

// Takes the event's time first and the present second, both in Unix seconds, as every caller in
// this file passes them.
std::string Ago(int64_t time, int64_t now) { return ashen::learned::views::TimeAgo(time, now); }

// A text that may run long, wrapped at the right edge of its region.
void Wrapped(const std::string& text) {
    // A wrap position of 0 makes Dear ImGui wrap at the right edge of the current window or cell;
    // the push and pop must pair, or every later text on the page wraps the same way.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
}

// Borrows the style's disabled text colour, so these lines match TextDisabled while still
// wrapping, which TextDisabled alone does not do.
void WrappedDisabled(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    Wrapped(text);
    ImGui::PopStyleColor();
}

// Fills a fixed input buffer: snprintf cuts a longer text to size - 1 bytes and always ends it
// with a zero, and "%s" keeps any percent sign in the text from being read as a format.
void Copy(char* buffer, size_t size, const std::string& text) { std::snprintf(buffer, size, "%s", text.c_str()); }

// One object serves both as the host's module and as the roster's state, so the drawing methods
// reach the roster's fields directly and RosterOf can hand the same object out as a
// guildlog::Roster.
class GuildRoster : public ashen::Module, public guildlog::Roster {
public:
    const char* Title() override { return "Guild roster"; }
    const char* Name() override { return "Guild Roster"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Guild"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "The guild with what its own window forgets: when each member was last online, who joined, left or "
               "changed rank and when, who has gone quiet, and the guild channel kept with its times - and the "
               "officer commands.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    // Reports one state once the roster has been read and another before that.
    int StateNow() override { return m_rosterRead ? 3 : 2; }
    int RunOrder() override { return 1100; }
    // The keys declared here are the ones that SettingControl finds later on the Notifications and
    // Gone quiet tabs; "online_only" gets no label because the roster's own checkbox edits
    // m_onlineOnly in place.
    void Declare(ashen::settings::Schema& schema) override {
        schema.Number("quiet_days", m_quietDays)
            .Range(1, 365)
            .Label("Gone quiet after")
            .Format("%d days")
            .Help("A member not seen online for this long is listed under \"Gone quiet\".");
        schema.Text("announce", m_announce)
            .Label("Tell me when these come online")
            .Help("Member names with commas between them, each written out in full. When one of them comes online "
                  "you get a notification and a line in the chat window.");
        schema.OnOff("tell_joins", m_tellJoins).Label("Tell me when anybody joins or leaves");
        schema.OnOff("tell_motd", m_tellMotd)
            .Label("Tell me when the message of the day changes")
            .Help("Also when it was changed while you were away: you are told on entering the world.");
        schema.OnOff("online_only", m_onlineOnly);
    }
    // Both hooks pass straight on to the roster's state, which does the work of watching the game.
    void OnTick() override { Tick(); }
    void OnMessage(const ashen::net::Message& message) override { HandleMessage(message); }
    void OnMenu() override;

private:
    void DrawHeader();
    void DrawRoster();
    void DrawGoneQuiet();
    void DrawActivity();
    void DrawChat();
    void DrawMember(const RosterLine& line);
    // The member's name shown selected, and picked on a click.
    void NameCell(const RosterLine& line);
    const RosterLine* SelectedLine() const;
};

// LoadChatLog runs before anything else on every frame the page is drawn, so the Chat tab has
// m_chat to show. The Roster and Gone quiet tabs need a guild; Activity and Chat draw from what
// was recorded and show in any state.
void GuildRoster::OnMenu() {
    LoadChatLog();
    overlay::DescriptionLine(
        "What the guild window shows, and what it forgets: when a member was last online, what happened in the guild "
        "and when, and what was said on the guild channel. All of it is known as far as one of your characters was "
        "in the game to see it.");
    const bool inWorld = game::InWorld();
    // Being in a guild is not enough on its own: a guild whose name is still empty counts as none.
    const bool inGuild = inWorld && game::InGuild() && !game::GuildName().empty();
    if (inGuild)
        DrawHeader();
    else
        ImGui::TextDisabled("%s", inWorld ? "not in a guild" : "not in the world");
    // Dear ImGui allows EndTabBar only after BeginTabBar returned true, and EndTabItem only after
    // BeginTabItem did, which is why each End call sits inside its if.
    if (!ImGui::BeginTabBar("guild")) return;
    if (ImGui::BeginTabItem("Roster")) {
        if (inGuild)
            DrawRoster();
        else
            ImGui::TextDisabled("The roster is shown while the character is in the world and in a guild.");
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Activity")) {
        DrawActivity();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Gone quiet")) {
        if (inGuild)
            DrawGoneQuiet();
        else
            ImGui::TextDisabled("Shown while the character is in the world and in a guild.");
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Chat")) {
        DrawChat();
        ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Notifications")) {
        overlay::SettingControl(this, "announce");
        overlay::SettingControl(this, "tell_joins");
        overlay::SettingControl(this, "tell_motd");
        overlay::DescriptionLine(
            "A notice comes up on the screen (the Notices page), and a line is put into your own chat window that "
            "only you see.");
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

// Draws the tag and name, the level with your rank, the experience, the hourly rate since
// m_sessionStartAt, the message of the day and what happened while you were away.
void GuildRoster::DrawHeader() {
    ImGui::Text("(%s) %s", ashen::text::ShortName(game::GuildTag()).c_str(),
                ashen::text::ShortName(game::GuildName()).c_str());
    ImGui::SameLine();
    ImGui::TextDisabled("level %d   your rank: %s", game::GuildLevel(),
                        ashen::text::ShortName(game::GuildRankName(game::GuildRankNumber())).c_str());
    const int64_t experience = game::GuildExperience();
    const int64_t toNext = game::GuildExperienceToNext();
    // With no next level (a next-level figure of 0 or less) only the experience is shown.
    // Otherwise the bar's label is the progress to one decimal place: a progress of 0.4567 gives
    // "45.7%", which fits easily in 32 bytes.
    if (game::GuildNextLevelExperience() > 0) {
        ImGui::Text("Experience %s   to the next level %s", ashen::text::GroupedDigits(experience).c_str(),
                    ashen::text::GroupedDigits(toNext).c_str());
        const float progress = game::GuildLevelProgress();
        char label[32];
        std::snprintf(label, sizeof label, "%.1f%%", progress * 100.0f);
        ImGui::ProgressBar(progress, ImVec2(320, 0), label);
    } else {
        ImGui::Text("Experience %s", ashen::text::GroupedDigits(experience).c_str());
    }
    WrappedDisabled(guildlog::HourlyText(ashen::sdk::MsSinceStart(), m_sessionStartAt, m_sessionStartExperience,
                                         experience, toNext));
    const std::string motd = game::GuildMotd();
    if (!motd.empty()) Wrapped("Message of the day: " + motd);
    // Shown only while m_sinceLastHere holds events, in pale green so it stands out from the grey
    // lines above it.
    if (!m_sinceLastHere.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, kPaleGreen);
        Wrapped("Since you were last here: " + guildlog::EventsText(m_sinceLastHere, kHeaderEvents));
        ImGui::PopStyleColor();
    }
}

// Looks up the picked name again on each call, ignoring case. The pointer goes into m_lines, so it
// holds only until the lines are rebuilt or re-sorted. It is null when nothing is picked or when
// the picked member is no longer listed.
const RosterLine* GuildRoster::SelectedLine() const {
    if (m_selected.empty()) return nullptr;
    for (const RosterLine& line : m_lines)
        if (ashen::text::SameLower(line.name, m_selected)) return &line;
    return nullptr;
}

// Offline members are greyed out; the push and pop test the same flag, so they always pair.
// SpanAllColumns makes the whole row clickable.
void GuildRoster::NameCell(const RosterLine& line) {
    if (!line.online) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const bool picked = overlay::TextSelectable("##member", line.name, ashen::text::SameLower(m_selected, line.name),
                                                ImGuiSelectableFlags_SpanAllColumns);
    if (!line.online) ImGui::PopStyleColor();
    // A click also fills the note buffer from the stored member, or clears it when none is stored,
    // so the editor below never shows the previous member's note.
    if (!picked) return;
    m_selected = line.name;
    const Member* row = guildlog::FindMember(m_server, m_guild, line.name);
    Copy(m_note, sizeof m_note, row ? row->note : std::string());
}

// RefreshRoster comes first, so the table is drawn from up-to-date lines.
void GuildRoster::DrawRoster() {
    RefreshRoster();
    if (const int64_t since = guildlog::WatchedSince(m_server, m_guild))
        overlay::DescriptionLine(("\"Last seen\" is the last time one of your characters was in the game while the "
                                  "member was online. This roster has been watched since " +
                                  guildlog::DateText(since) + "; \"not since\" a date means not once from that day on.")
                                     .c_str());
    ImGui::SetNextItemWidth(180);
    ImGui::InputTextWithHint("##filter", "name", m_rosterFilter, sizeof m_rosterFilter);
    ImGui::SameLine();
    ImGui::Checkbox("Online only", &m_onlineOnly);
    // Lower-cased once per frame rather than once per row; ContainsText gets the lower-case
    // filter.
    const std::string filter = ashen::text::Lower(m_rosterFilter);

    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingStretchProp |
                                  ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("roster", guildlog::kColumns, flags, ImVec2(0, 280))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableSetupColumn("Rank", ImGuiTableColumnFlags_WidthStretch, 1.4f);
        ImGui::TableSetupColumn("Online", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_DefaultSort, 0.9f);
        ImGui::TableSetupColumn("Last seen", ImGuiTableColumnFlags_WidthStretch, 1.4f);
        ImGui::TableSetupColumn("Met in the world", ImGuiTableColumnFlags_WidthStretch, 2.6f);
        ImGui::TableSetupColumn("Note", ImGuiTableColumnFlags_WidthStretch, 2.4f);
        ImGui::TableHeadersRow();
        // Only the first sort column is used. SpecsDirty is cleared, so m_lines is sorted only
        // when a header is clicked, not on every frame. With no specs, the lines are sorted again
        // by the column kept from before.
        if (ImGuiTableSortSpecs* sort = ImGui::TableGetSortSpecs(); sort && sort->SpecsDirty) {
            if (sort->SpecsCount > 0) {
                m_sortColumn = sort->Specs[0].ColumnIndex;
                m_sortDescending = sort->Specs[0].SortDirection == ImGuiSortDirection_Descending;
            }
            sort->SpecsDirty = false;
            guildlog::SortRoster(m_lines, m_sortColumn, m_sortDescending);
        }
        const int64_t now = ashen::platform::UnixSeconds();
        // Only the rows in view are drawn.
        m_shownLines.clear();
        // m_shownLines holds indices into m_lines and is rebuilt every frame after any sort, so an
        // index never points at a line that has moved.
        for (size_t i = 0; i < m_lines.size(); ++i)
            if ((!m_onlineOnly || m_lines[i].online) && guildlog::ContainsText(m_lines[i].name, filter))
                m_shownLines.push_back(i);
        // The clipper gets the count of filtered rows and hands back only the range on screen, so
        // the cost of a frame does not grow with the size of the guild.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(m_shownLines.size()));
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const RosterLine& line = m_lines[m_shownLines[static_cast<size_t>(row)]];
                // Keying the ID on the member's id keeps each row's "##member" selectable
                // distinct.
                ImGui::PushID(static_cast<int>(line.id));
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                NameCell(line);
                ImGui::TableNextColumn();
                const std::string rank = game::GuildRankName(line.rank);
                if (line.online)
                    ImGui::TextUnformatted(rank.c_str());
                else
                    ImGui::TextDisabled("%s", rank.c_str());
                ImGui::TableNextColumn();
                if (line.online)
                    ImGui::TextColored(kPaleGreen, "online");
                else
                    ImGui::TextDisabled("offline");
                ImGui::TableNextColumn();
                // Offline members fall through these cases in order: seen online ("3 h ago"),
                // listed since a known first date but never met online ("not since" that date), or
                // nothing known at all ("not yet").
                if (line.online)
                    ImGui::TextUnformatted("now");
                else if (line.lastSeen > 0)
                    ImGui::TextUnformatted(Ago(line.lastSeen, now).c_str());
                else if (line.known && line.first > 0)
                    ImGui::Text("not since %s", guildlog::DateText(line.first).c_str());
                else
                    ImGui::TextUnformatted("not yet");
                ImGui::TableNextColumn();
                // The longer texts made in room kept from frame to frame.
                std::string& text = m_cellText;
                // For a member met on a map at level 12 this reads "level 12, <map name>, <time
                // ago>". The level part is left out when the level is 0, and the cell shows "-"
                // when the member was never met.
                if (line.met > 0) {
                    text.clear();
                    if (line.level > 0) text.append("level ").append(std::to_string(line.level)).append(", ");
                    text.append(worldgraph::MapNameOf(line.map)).append(", ").append(Ago(line.met, now));
                    ImGui::TextUnformatted(text.c_str());
                } else {
                    ImGui::TextDisabled("-");
                }
                ImGui::TableNextColumn();
                // Your own characters are marked "(mine)", with the note after it when there is
                // one.
                if (line.mine) {
                    text.assign("(mine)");
                    if (!line.note.empty()) text.append(" ").append(line.note);
                    ImGui::TextUnformatted(text.c_str());
                } else {
                    ImGui::TextUnformatted(line.note.c_str());
                }
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    if (const RosterLine* line = SelectedLine())
        DrawMember(*line);
    else
        ImGui::TextDisabled("Click a member for your note about them.");
}

// The detail under a table for the picked member: the same last-seen wording as the Roster tab,
// plus an editable note and the "mine" flag for members that are stored.
void GuildRoster::DrawMember(const RosterLine& line) {
    overlay::SectionHeading(line.name.c_str());
    ImGui::PushID("member");
    const bool self = ashen::text::SameLower(line.name, game::CharacterName());
    const int64_t now = ashen::platform::UnixSeconds();
    const std::string since =
        line.known && line.first > 0 ? ", in the roster since " + guildlog::DateText(line.first) + " at least" : "";
    std::string status = "online";
    if (!line.online) {
        if (line.lastSeen > 0)
            status = "last seen: " + Ago(line.lastSeen, now);
        else if (line.known && line.first > 0)
            status = "last seen: not since " + guildlog::DateText(line.first);
        else
            status = "last seen: not yet";
    }
    ImGui::TextDisabled("%s, %s%s", ashen::text::ShortName(game::GuildRankName(line.rank)).c_str(), status.c_str(),
                        since.c_str());
    if (line.known) {
        ImGui::SetNextItemWidth(360);
        ImGui::InputTextWithHint("##note", "your note", m_note, sizeof m_note);
        // The note is saved once, when the field is left after an edit, not on every keystroke. A
        // copy of the stored row is changed, the note is cut to kLongestNote, and the time is
        // stamped. If the member is no longer stored, the edit is dropped.
        if (ImGui::IsItemDeactivatedAfterEdit()) {
            if (const Member* found = guildlog::FindMember(m_server, m_guild, line.name)) {
                Member row = *found;
                row.note = std::string(m_note).substr(0, guildlog::kLongestNote);
                row.noted = ashen::platform::UnixSeconds();
                guildlog::RememberMember(row);
                // m_linesBuiltAt is zeroed after each stored change to a member.
                m_linesBuiltAt = 0;
            }
        }
        overlay::HelpMarker("Kept with the roster. It stays when the member leaves and comes back.");
        ImGui::SameLine();
        bool mine = line.mine;
        // The box can be ticked for the character you are playing, but the change is dropped, so
        // that character's stored flag never changes here.
        if (ImGui::Checkbox("One of my own characters", &mine) && !self) {
            if (const Member* found = guildlog::FindMember(m_server, m_guild, line.name)) {
                Member row = *found;
                row.mine = mine;
                guildlog::RememberMember(row);
                m_linesBuiltAt = 0;
            }
        }
        overlay::HelpMarker(
            "Your own characters coming and going is not written into the activity log, and they are never listed "
            "as gone quiet.");
    }
    ImGui::PopID();
}

// Lists the members QuietLines picks from the current lines for the chosen number of days. Every
// quiet row is drawn, with no clipper, and the picked member's detail is shown below the table
// even when that member is not quiet.
void GuildRoster::DrawGoneQuiet() {
    RefreshRoster();
    overlay::SettingControl(this, "quiet_days");
    const int64_t now = ashen::platform::UnixSeconds();
    const int32_t days = m_quietDays;
    if (const int64_t earliest = guildlog::WatchedSince(m_server, m_guild)) {
        // Only whole days count, and a start lying in the future counts as 0. A watch begun 3 days
        // and 5 hours ago gives 3, so with quiet_days at 7 the "less than" line is shown.
        const int64_t watched = std::max<int64_t>(0, ashen::record::SaturatingSub(now, earliest)) / 86400;
        overlay::DescriptionLine(
            ("This roster has been watched since " + guildlog::DateText(earliest) + " (" + std::to_string(watched) +
             (watched == 1 ? " day" : " days") +
             "), and only while one of your characters was in the game. Somebody who plays when you do not looks "
             "quiet here: \"never seen online\" says that you never met them online, not that they stopped playing.")
                .c_str());
        if (watched < days)
            ImGui::TextDisabled("Watched for less than %d days: nobody can be called quiet by that rule yet.", days);
    } else {
        overlay::DescriptionLine("The roster has not been read yet.");
    }
    const std::vector<RosterLine> quiet = guildlog::QuietLines(m_lines, now, days);
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("quiet", 4, flags, ImVec2(0, 300))) {
        ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableSetupColumn("Rank", ImGuiTableColumnFlags_WidthStretch, 1.4f);
        ImGui::TableSetupColumn("Last seen online", ImGuiTableColumnFlags_WidthStretch, 3.0f);
        ImGui::TableSetupColumn("Note", ImGuiTableColumnFlags_WidthStretch, 2.4f);
        ImGui::TableHeadersRow();
        for (const RosterLine& line : quiet) {
            ImGui::PushID(static_cast<int>(line.id));
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            NameCell(line);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(game::GuildRankName(line.rank).c_str());
            // The long texts wrap in their cells rather than run past them.
            ImGui::TableNextColumn();
            if (line.lastSeen > 0)
                Wrapped(guildlog::DateText(line.lastSeen) + " (" + Ago(line.lastSeen, now) + ")");
            else
                Wrapped("never seen online, in the roster since " + guildlog::DateText(line.first));
            ImGui::TableNextColumn();
            Wrapped(line.note);
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (quiet.empty()) ImGui::TextDisabled("Nobody has been quiet for %d days.", days);
    if (const RosterLine* line = SelectedLine()) DrawMember(*line);
}

void GuildRoster::DrawActivity() {
    ImGui::SetNextItemWidth(170);
    // -1 stands for every kind. The loop offers each kind from kCameOnline to kLevelChanged, so it
    // relies on the kinds being consecutive numbers in that range.
    if (ImGui::BeginCombo("##kind", m_kind < 0 ? "everything" : guildlog::KindWord(m_kind))) {
        if (ImGui::Selectable("everything", m_kind < 0)) m_kind = -1;
        for (int32_t kind = guildlog::kCameOnline; kind <= guildlog::kLevelChanged; ++kind)
            if (ImGui::Selectable(guildlog::KindWord(kind), m_kind == kind)) m_kind = kind;
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(180);
    ImGui::InputTextWithHint("##who", "name", m_activityFilter, sizeof m_activityFilter);
    // An empty event store gets its own message, different from a filter that matched nothing.
    if (guildlog::g_eventStore.m_rows.empty()) {
        ImGui::TextDisabled(
            "Nothing has been written down yet. It begins when a character of yours is in the world and in a guild.");
        return;
    }
    const std::vector<const Event*> events =
        guildlog::ActivityEvents(m_server, m_guild, m_kind, ashen::text::Lower(m_activityFilter));
    if (events.empty()) {
        ImGui::TextDisabled("Nothing of that kind.");
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("activity", 2, flags, ImVec2(0, 360))) {
        // Wide enough for its longest text in the font in use.
        const float when = ImGui::CalcTextSize("0000-00-00 00:00  (00 min ago)").x + 8.0f;
        ImGui::TableSetupColumn("When", ImGuiTableColumnFlags_WidthFixed, std::max(190.0f, when));
        ImGui::TableSetupColumn("What", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableHeadersRow();
        const int64_t now = ashen::platform::UnixSeconds();
        // At most kMostActivityRows rows are drawn; the count left over is reported under the
        // table.
        const size_t shown = std::min<size_t>(events.size(), guildlog::kMostActivityRows);
        for (size_t i = 0; i < shown; ++i) {
            const Event& event = *events[i];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::Text("%s  (%s)", guildlog::TimeText(event.at).substr(0, 16).c_str(), Ago(event.at, now).c_str());
            ImGui::TableNextColumn();
            Wrapped(guildlog::EventText(event));
            if (event.missed) {
                ImGui::SameLine();
                WrappedDisabled("(while you were away: noticed then)");
            }
            // A change to the message of the day shows the old text (when there was one) and the
            // new text. The event that began the watch shows the message as it stood then.
            if (event.kind == guildlog::kMessageChanged) {
                if (!event.was.empty()) WrappedDisabled("was: " + event.was);
                WrappedDisabled("now: " + event.now);
            } else if (event.kind == guildlog::kWatchBegan && !event.now.empty()) {
                WrappedDisabled("message of the day: " + event.now);
            }
        }
        ImGui::EndTable();
    }
    if (events.size() > guildlog::kMostActivityRows)
        ImGui::TextDisabled("%u older ones are not shown: narrow it down by kind or name.",
                            static_cast<unsigned>(events.size() - guildlog::kMostActivityRows));
}

// The chat log is searched case-insensitively and follows the bottom of the list as new lines come
// in.
void GuildRoster::DrawChat() {
    ImGui::SetNextItemWidth(220);
    ImGui::InputTextWithHint("##search", "search", m_chatSearch, sizeof m_chatSearch);
    ImGui::SameLine();
    ImGui::TextDisabled("every line is kept with its time in %s, in the game's folder", guildlog::kGuildLogFile);
    const std::string search = ashen::text::Lower(m_chatSearch);
    int32_t shown = 0;
    if (ImGui::BeginChild("said", ImVec2(0, 320), ImGuiChildFlags_Borders)) {
        ImGui::PushTextWrapPos(0.0f);
        for (const guildlog::Line& line : m_chat) {
            // Inside a guild, only lines of this server and this guild are shown, ignoring case.
            // With no guild, every stored line is shown.
            if (!m_guild.empty() && !(ashen::text::SameLower(line.server, m_server) &&
                                      ashen::text::SameLower(line.guild, m_guild)))
                continue;
            if (!guildlog::ContainsText(line.text, search)) continue;
            // Of the time text, the first five characters are dropped and the next eleven kept.
            ImGui::TextDisabled("%s", guildlog::TimeText(line.at).substr(5, 11).c_str());
            ImGui::SameLine();
            ImGui::TextUnformatted(line.text.c_str());
            ++shown;
        }
        ImGui::PopTextWrapPos();
        // The view jumps to the bottom only when the count of shown lines changed and the reader
        // was within 40 pixels of the end, so someone reading older lines is not pulled down. The
        // count is kept for the comparison on the next frame.
        if (shown != m_shownChatLines && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 40) ImGui::SetScrollHereY(1.0f);
        m_shownChatLines = shown;
    }
    // EndChild is called whatever BeginChild returned, as Dear ImGui requires for child windows.
    ImGui::EndChild();
    if (shown == 0)
        ImGui::TextDisabled("%s", m_chatSearch[0] ? "No line has that in it."
                                                  : "Nothing has been said on the guild channel while this was watching.");
}

// The lambda runs once, when this file's statics are set up, and registers the module's factory
// under "GuildRoster"; the bool exists only to make it run.
const bool g_guildRosterRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<GuildRoster>, "GuildRoster");
    return true;
}();

}  // namespace

// dynamic_cast gives null for any module that is not a GuildRoster, so callers can pass any module
// and test the result.
guildlog::Roster* guildlog::RosterOf(ashen::Module* module) { return dynamic_cast<GuildRoster*>(module); }
