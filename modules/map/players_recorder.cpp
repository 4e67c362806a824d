#include "modules/map/players_recorder.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "core/game/guild.h"
#include "core/game/objects.h"
#include "core/game/party.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/list_helpers.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/session/notices.h"
#include "places/player_map.h"

namespace ashen::players_recorder {

namespace {

int g_contestSeconds = 20;
std::array<bool, 4> g_tellLabel = {};

constexpr const char* kTellKeys[4] = {"", "tell_friend", "tell_leave_alone", "tell_watch_for"};
const ImVec4 kLabelColours[4] = {{1, 1, 1, 1}, {0.55f, 0.85f, 0.55f, 1}, {1.0f, 0.6f, 0.4f, 1}, {1.0f, 0.85f, 0.4f, 1}};

std::string LowerBytes(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool Marked(const players::Player& row) { return row.label != 0 || row.tell || !row.note.empty(); }

}  // namespace

int ClampContestSeconds(int value) { return std::clamp(value, 5, 300); }

std::string StatusText(bool recording, size_t rows, size_t inView) {
    return std::string(recording ? "" : "not watching; ") + std::to_string(rows) + " remembered, " +
           std::to_string(inView) + " in view";
}

std::string ArrivalText(const players::Player& row) {
    std::string text = row.name + " came into view";
    if (row.label > 0 && row.label < 4) text += std::string(" - ") + players::kLabelText[static_cast<size_t>(row.label)];
    if (!row.note.empty()) text += ": " + row.note;
    return text;
}

bool ToBeTold(const players::Player& row, const std::array<bool, 4>& tellLabel) {
    if (row.tell) return true;
    return row.label > 0 && row.label < 4 && tellLabel[static_cast<size_t>(row.label)];
}

void detail::Forget() {
    g_contestSeconds = 20;
    g_tellLabel = {};
    players::g_inView.clear();
    players::g_editedName.clear();
}

namespace {

class PlayersRecorder final : public Module {
public:
    const char* Title() override { return "Players"; }
    const char* Name() override { return "Players"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Guild"; }
    int MenuOrder() override { return 20; }
    const char* Description() override {
        return "Remembers the other players you meet, with a label and a note of your own, and tells you when one "
               "you named shows up.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return m_record ? 3 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_record; }
    void Switch(bool on) override { m_record = on; }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    int RunOrder() override { return 1100; }
    void OnTick() override;
    void OnMenu() override;

private:
    void Scan(int64_t now);
    void UpdateStatus(int64_t now);
    void Selected(int64_t now);

    bool m_record = true;
    std::string* m_selection = &players::g_editedName;
    int64_t m_nextTick = 0;
    std::string m_status;
};

void PlayersRecorder::OnLoad(Config& section) {
    m_record = section.Int("record", 1) != 0;
    g_contestSeconds = ClampContestSeconds(section.Int("contest_seconds", 20));
    for (size_t label = 1; label < 4; ++label) g_tellLabel[label] = section.Int(kTellKeys[label], 0) != 0;
    UpdateStatus(static_cast<int64_t>(sdk::MsSinceStart()));
}

void PlayersRecorder::OnSave(Config& section) {
    section.SetInt("record", m_record ? 1 : 0);
    section.SetInt("contest_seconds", g_contestSeconds);
    for (size_t label = 1; label < 4; ++label) section.SetInt(kTellKeys[label], g_tellLabel[label] ? 1 : 0);
}

void PlayersRecorder::OnTick() {
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    if (now < m_nextTick) return;
    m_nextTick = now + kPassEveryMs;
    if (m_record && game::InWorld()) Scan(now);
    std::erase_if(players::g_inView, [&](const auto& entry) {
        return entry.second.lastSeen > now || now - entry.second.lastSeen > kArrivalGapMs;
    });
    UpdateStatus(now);
}

void PlayersRecorder::UpdateStatus(int64_t now) {
    const size_t inView = static_cast<size_t>(std::count_if(
        players::g_inView.begin(), players::g_inView.end(),
        [&](const auto& entry) { return players::InViewAt(entry.second, now); }));
    m_status = players_recorder::StatusText(m_record, players::g_store.m_rows.size(), inView);
}

void PlayersRecorder::Scan(int64_t now) {
    const game::Object me = game::PlayerObject();
    if (!me) return;
    const uint32_t myId = game::ObjectId(me);
    const uint32_t worldId = game::PlayerId();
    const int32_t myMap = game::ObjectMap(me);
    for (const game::Object object : game::AllObjects()) {
        if ((game::ObjectFlags(object) & 1u) == 0 || !game::ObjectIsCharacter(object)) continue;
        const uint32_t id = game::ObjectId(object);
        if (id == myId || id == worldId || game::ObjectMap(object) != myMap) continue;
        const std::string name = game::ObjectName(object);
        if (name.empty()) continue;
        const bool inParty = game::IsPartyMember(id);
        const bool known = players::Find(name) != nullptr;
        const int64_t unixNow = platform::UnixSeconds();
        const int32_t x = game::ObjectX(object);
        const int32_t y = game::ObjectY(object);
        const int32_t level = game::ObjectLevel(object);

        const auto [entry, created] = players::g_inView.try_emplace(LowerBytes(name));
        const bool arrived = created || now - entry->second.lastSeen > kArrivalGapMs;
        entry->second = {x, y, inParty, now};

        players::Player* row = players::Find(name);
        if (!row) {
            const std::vector<players::Player>& rows = players::g_store.m_rows;
            if (rows.size() >= static_cast<size_t>(players::g_store.m_options.capacity) &&
                std::all_of(rows.begin(), rows.end(), Marked))
                continue;
            players::Player fresh;
            fresh.name = name;
            row = players::g_store.AddOrMerge(fresh);
            if (!row) continue;
        }
        players::g_store.Changed(row, true);
        bool firstSet = false;
        if (row->first == 0) {
            row->first = unixNow;
            firstSet = true;
        }
        if (row->seen < unixNow || row->map != myMap || row->x != x || row->y != y || firstSet) {
            row->seen = std::max(row->seen, unixNow);
            row->map = myMap;
            row->x = x;
            row->y = y;
            if (level > 0) row->level = level;
        } else if (level > 0 && level != row->level) {
            row->level = level;
        }
        if (arrived)
            row->times += 1;
        else if (row->times == 0)
            row->times = 1;
        if (!arrived) continue;

        const players::Player* told = players::Find(name);
        if (!told) continue;
        if (!known) {
            log::Info("Players: saw %s for the first time, at %d, %d on %s", text::LogName(name).c_str(), x, y,
                      text::OneLine(worldgraph::MapNameOf(myMap)).c_str());
        }
        if (inParty || !ToBeTold(*told, g_tellLabel)) continue;
        const std::string text = ArrivalText(*told);
        log::Info("Players: %s", text::OneLine(text).c_str());
        notices::Post(text);
    }
}

void PlayersRecorder::OnMenu() {
    overlay::DescriptionLine(
        "The other players the game shows you are written down as you meet them: the name over a head, the level, "
        "where and when - what anybody standing there sees - and next to it a label and a note of your own. This "
        "page only watches; what a label does beyond being shown is switched on further down, by you.");
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    Knowledge::PlayersPage(m_selection);
    Selected(now);
    overlay::SectionHeading("When somebody with a label comes into view");
    ImGui::TextUnformatted("Nothing of this happens unless you tick it.");
    ImGui::SameLine();
    overlay::HelpMarker(
        "A notice comes up at the top of the screen once each time one of them comes into view, not again while "
        "they stay. Members of your party never count, whatever their label.");
    for (int label = 1; label < 4; ++label) {
        ImGui::PushID(label);
        ImGui::AlignTextToFramePadding();
        ImGui::TextColored(kLabelColours[label], "%s", players::kLabelText[static_cast<size_t>(label)]);
        ImGui::SameLine(120);
        ImGui::Checkbox("Tell me", &g_tellLabel[static_cast<size_t>(label)]);
        ImGui::PopID();
    }
    overlay::DescriptionLine(
        "One list for every settings profile, of at most 400 names: when it is full, the one seen longest ago that "
        "you never marked makes room, and nobody you marked is dropped. Players are known by their names and by "
        "nothing else: a level is what the game showed when they were last in view, and who is \"yours\" is your "
        "party. Nothing here answers anybody.");
}

void PlayersRecorder::Selected(int64_t now) {
    int32_t tile[2] = {};
    const bool placed = game::InWorld() && nav::PlayerTile(tile);
    if (m_selection->empty()) return;
    players::Player* row = players::Find(*m_selection);
    if (!row) return;
    const auto entry = players::g_inView.find(LowerBytes(row->name));
    const bool inView = entry != players::g_inView.end() && players::InViewAt(entry->second, now);
    const int64_t unixNow = platform::UnixSeconds();
    overlay::SectionHeading(row->name.c_str());
    ImGui::PushID("shown");
    std::string summary;
    if (row->level > 0) summary += "Level " + std::to_string(row->level) + ". ";
    summary += "First seen " + learned::views::TimeAgo(row->first, unixNow) + ", came into view " +
               std::to_string(row->times) + (row->times == 1 ? " time. " : " times. ");
    if (inView) {
        summary += "In view now at " + std::to_string(entry->second.x) + ", " + std::to_string(entry->second.y) + ".";
        if (entry->second.inParty) summary += " Yours: in your party, or one of your own clients.";
    } else {
        summary += "Last seen " + learned::views::TimeAgo(row->seen, unixNow) + " at " + std::to_string(row->x) +
                   ", " + std::to_string(row->y) + " on " + worldgraph::MapNameOf(row->map) + ".";
    }
    game::GuildMember member;
    if (placed && game::GuildMemberByName(row->name, member))
        summary += " In your guild (" + game::GuildRankName(member.rank) + ").";
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(summary.c_str());
    ImGui::PopTextWrapPos();

    const int32_t labelBefore = row->label;
    const bool tellBefore = row->tell;
    if (row->label < 0 || row->label > 3) row->label = 0;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Label");
    ImGui::SameLine(120);
    for (int label = 0; label < 4; ++label) {
        if (label > 0) ImGui::SameLine();
        ImGui::RadioButton(label == 0 ? "none" : players::kLabelText[static_cast<size_t>(label)], &row->label, label);
    }
    ImGui::SameLine();
    overlay::HelpMarker("Yours to give. What a label does beyond being shown is set below.");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Tell me");
    ImGui::SameLine(120);
    ImGui::Checkbox("when they come into view", &row->tell);
    ImGui::SameLine();
    overlay::HelpMarker(
        "A notice on the screen (the Notices page): once each time they come into view - not again while they "
        "stay, nor when they step out of sight for less than a minute. Not for members of your party.");
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Note");
    ImGui::SameLine(120);
    char note[players::kMostNote + 1] = {};
    row->note.copy(note, std::min(row->note.size(), players::kMostNote));
    ImGui::SetNextItemWidth(-1);
    if (ImGui::InputTextWithHint("##note", "what you want to remember about them", note, sizeof note)) {
        players::g_store.Changed(row, true);
        row->note = note;
    }
    if (row->label != labelBefore || row->tell != tellBefore) players::g_store.Changed(row, true);
    ImGui::PopID();
}

const bool g_playersRecorderRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<PlayersRecorder>, "PlayersRecorder");
    return true;
}();

}  // namespace

}  // namespace ashen::players_recorder
