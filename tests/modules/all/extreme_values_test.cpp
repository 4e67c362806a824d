// Every page and window of every module drawn over the limits of each
// intake: the fake client's stacks, prices, health, levels, experience and
// counts at the largest or the smallest values it takes, and the figures it
// divides by at one, zero or minus one; a world file whose every number cell
// is past every limit, at 2^63 or -2^63, "1e999", "nan" or "-0", and every
// learned store holding rows its reader keeps of such cells; every module's
// settings at theirs; names longer than any line; the machine's clock before
// 1970, now, past 2038 or past 2100. Whatever the game, another player, a
// file or the clock gives, no drawn figure is wrapped, negative (but as the
// game or a file gave it), "nan" or "inf", no long name loses the figures
// after it, and the sanitizers of the host build report nothing.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/data/tables.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "core/overlay/textures.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/row_text.h"
#include "modules/bestiary/knowledge.h"
#include "modules/guild/guild_hall.h"
#include "modules/guild/guild_vaults.h"
#include "modules/items/accounts.h"
#include "modules/items/price_book_module.h"
#include "modules/items/wealth.h"
#include "modules/session/session_stats_goals.h"
#include "places/place_list.h"
#include "sim/kit/client_data.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_guild_site.h"
#include "sim/kit/server_messages.h"
#include "tests/modules/map/map_window_point.h"
#include "tests/modules/map/memory_texture.h"
#include "tests/support/headless_frame.h"
#include "tests/support/learned_stores.h"
#include "tests/support/list_lines.h"
#include "tests/support/module_session.h"
#include "tests/support/monster_tables.h"
#include "tests/support/row_makers.h"
#include "tests/support/test_support.h"

namespace {

namespace game = ashen::game;
namespace record = ashen::record;
using ashen::test::LongName;

// A number past every limit: a reader keeps the largest value it accepts;
// and below every limit, the smallest.
const std::string kPastEveryLimit = "99999999999999999999";
const std::string kBelowEveryLimit = "-99999999999999999999";

// The longest text the game's readers take; the names of the stores' rows.
const size_t kGameNameBytes = game::kClientStringLongest;
const size_t kStoredNameBytes = 10000;

// A name as long as a game's text field of `most` bytes (its end included)
// holds.
std::string FieldName(size_t most) { return LongName(most - 1); }

bool IsNumber(const std::string& cell) {
    const size_t first = !cell.empty() && cell[0] == '-' ? 1 : 0;
    if (cell.size() <= first) return false;
    return cell.find_first_not_of("0123456789", first) == std::string::npos;
}

// "1200,1250,...": a list of numbers.
bool IsNumberList(const std::string& cell) {
    return cell.find(',') != std::string::npos && cell.find_first_not_of("0123456789,") == std::string::npos;
}

std::string CellAtLimits(const std::string& cell, const std::string& name, const std::string& number);

// A nested list's rows, each cell at its limit.
std::string NestedAtLimits(const std::string& text, const std::string& name, const std::string& number) {
    const std::string_view listed = std::string_view(text).substr(std::strlen(record::kNestedListMarker));
    std::vector<std::string> rows = record::Split(listed);
    for (std::string& row : rows) {
        std::vector<std::string> cells = record::Split(row);
        for (std::string& cell : cells) cell = CellAtLimits(cell, name, number);
        row = record::Join(cells);
    }
    return record::kNestedListMarker + record::Join(rows);
}

// `number` for a number, each of a list of numbers the same, a nested
// list's rows at theirs, and any other text the name.
std::string CellAtLimits(const std::string& cell, const std::string& name, const std::string& number) {
    if (record::HasNestedListMarker(cell)) return NestedAtLimits(cell, name, number);
    if (IsNumber(cell)) return number;
    if (IsNumberList(cell)) {
        std::string list;
        for (size_t i = 0; i < record::SplitPlain(cell, ',').size(); ++i) list += (i ? "," : "") + number;
        return list;
    }
    return name;
}

// The row's cells as its field function writes them, every number `number`
// and every other text `name`; its extra cells the same.
template <class T, class FieldFunction>
record::Fields WrittenAtLimits(const FieldFunction& fields, T row, const std::string& name, const std::string& number) {
    record::Fields written(record::kWrite);
    fields(written, row);
    for (std::string& cell : written.m_cells) cell = CellAtLimits(cell, name, number);
    for (auto& [key, text] : written.m_extras) text = CellAtLimits(text, name, number);
    return written;
}

// The row as its field function reads it back when every number of its text
// is `number` and every other text is `name`: with a number past every
// limit, each number at the largest value the reader keeps.
template <class T, class FieldFunction>
T AtLimits(const FieldFunction& fields, T row, const std::string& name, const std::string& number) {
    record::Fields written = WrittenAtLimits(fields, std::move(row), name, number);
    record::Fields read(record::kRead, written.m_cells);
    read.m_id = written.m_id;
    read.m_extraUser = &written.m_extras;
    read.m_extraLookup = [](void* user, const char* key) {
        for (const auto& [name, text] : *static_cast<std::vector<std::pair<std::string, std::string>>*>(user))
            if (name == key) return text;
        return std::string();
    };
    T out{};
    fields(read, out);
    return out;
}

// The row text a settings list keeps of the row.
template <class T, class FieldFunction>
std::string ListRow(const FieldFunction& fields, T row) {
    record::Fields written(record::kWrite);
    fields(written, row);
    return record::Join(written.m_cells);
}

// The store's section of a world file holding the row, every number of its
// text `number` and every other text `name`.
template <class T>
std::string SectionAtLimits(const ashen::learned::Store<T>& store, T row, const std::string& name,
                            const std::string& number) {
    const record::Fields written = WrittenAtLimits(store.m_options.fields, std::move(row), name, number);
    const std::string key = record::Decimal(written.m_hasId ? written.m_id : 0);
    const std::string& list = store.ListName();
    std::string text = "[" + store.Title() + "]\r\n" + list + ".schema = " + record::Decimal(store.Version()) + "\r\n";
    text += list + key + " = " + record::Join(written.m_cells) + "\r\n";
    for (const auto& [extra, value] : written.m_extras) text += extra + key + " = " + value + "\r\n";
    return text;
}

// Calls `act` with every learned store the modules keep.
template <class Act>
void ForEachStore(const Act& act) {
    act(casttimes::g_store);
    act(deathlog::g_store);
    act(droprates::g_store);
    act(effects::g_store);
    act(fightrecord::g_store);
    act(guildlog::g_eventStore);
    act(guildlog::g_memberStore);
    act(holdings::g_dayStore);
    act(holdings::g_rowStore);
    act(players::g_store);
    act(pricebook::g_store);
    act(sessionhistory::g_store);
    act(sightings::g_rareStore);
    act(sightings::g_checkStore);
    act(sightings::g_placeStore);
    act(stations::g_store);
    act(townsfolk::g_store);
    act(vaults::g_store);
    act(worldgraph::g_store);
    act(guildhall::g_accounts);
}

// Every store rebuilt as the library built it.
void RebuildStores() {
    ForEachStore([](auto& store) { ashen::test::Rebuild(store); });
}

// The negative numbers of the texts, each where a minus sign stands before
// a digit at the start of a number.
void NegativeNumbers(const std::string& text, std::vector<int64_t>& found) {
    for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
        if (at + 1 >= text.size() || text[at + 1] < '0' || text[at + 1] > '9') continue;
        if (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') continue;
        int64_t value = 0;
        if (record::LeadingInt64(std::string_view(text).substr(at), value) && value < 0) found.push_back(value);
    }
}

// The negative numbers of the row's cells as its field function writes them.
template <class T, class FieldFunction>
std::vector<int64_t> NegativeCells(const FieldFunction& fields, T row) {
    record::Fields written(record::kWrite);
    fields(written, row);
    std::vector<int64_t> found;
    for (const std::string& cell : written.m_cells) NegativeNumbers(cell, found);
    for (const auto& [key, text] : written.m_extras) NegativeNumbers(text, found);
    return found;
}

// The store's row at its limits, and where the row has a place, the same on
// the character's map.
template <class T>
void AddAtLimits(ashen::learned::Store<T>& store, const T& row, const std::string& name, const std::string& number) {
    T limits = AtLimits(store.m_options.fields, row, name, number);
    store.AddOrMerge(limits);
    if constexpr (requires { limits.map; }) {
        limits.map = 1;
        store.AddOrMerge(limits);
    }
}

// Snippets of `text` around each figure that is negative or past the 64-bit
// range: a minus sign before a digit that stands at the start of a number,
// or the first digits of 2^64 - 1. A negative figure that is one of `given`
// as a whole (not followed by a letter or a point) is not counted.
std::vector<std::string> WrappedFigures(const std::string& text, const std::set<std::string>& given) {
    std::vector<std::string> found;
    const auto snippet = [&](size_t at) { return text.substr(at < 40 ? 0 : at - 40, 100); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 1)) {
        if (at + 1 >= text.size() || !isDigit(text[at + 1])) continue;
        const char before = at > 0 ? text[at - 1] : ' ';
        if (isDigit(before) || ashen::text::IsLetter(before)) continue;  // a range, a date, a name
        // The figure's digits, and the commas that group them.
        size_t end = at + 1;
        const auto inFigure = [&](size_t i) {
            return isDigit(text[i]) || (text[i] == ',' && i + 1 < text.size() && isDigit(text[i + 1]));
        };
        while (end < text.size() && inFigure(end)) ++end;
        const bool whole = end >= text.size() || !(ashen::text::IsLetter(text[end]) || text[end] == '.');
        if (whole && given.count(text.substr(at, end - at))) continue;
        found.push_back(snippet(at));
    }
    for (const char* wrapped : {"18,446,744,07", "1844674407"})
        for (size_t at = text.find(wrapped); at != std::string::npos; at = text.find(wrapped, at + 1))
            found.push_back(snippet(at));
    return found;
}

// Snippets of `text` around each "nan" or "inf", in any case, that stands
// apart from the letters around it: a floating-point figure that is none.
std::vector<std::string> NonFiniteFigures(const std::string& text) {
    std::vector<std::string> found;
    const std::string lower = ashen::text::Lower(text);
    for (const std::string word : {"nan", "inf", "infinity"}) {
        for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            const size_t end = at + word.size();
            const bool inWord = (at > 0 && ashen::text::IsLetter(text[at - 1])) ||
                                (end < text.size() && ashen::text::IsLetter(text[end]));
            if (inWord) continue;
            found.push_back(text.substr(at < 40 ? 0 : at - 40, 100));
        }
    }
    return found;
}

// Snippets around each run of the long names' character that is cut short
// of the name without "...": a name drawn neither whole (as a reader gives
// it) nor cut before its figures on a character boundary.
std::vector<std::string> CutNames(const std::string& text, const std::set<size_t>& whole) {
    std::vector<std::string> found;
    const std::string letter = LongName(2);
    size_t at = text.find(letter);
    while (at != std::string::npos) {
        size_t end = at;
        while (text.compare(end, letter.size(), letter) == 0) end += letter.size();
        const size_t bytes = end - at;
        // A lone byte of the character ends a run cut inside it.
        const bool halved = end < text.size() && static_cast<unsigned char>(text[end]) == 0xC3;
        if (halved || (bytes >= 150 && !whole.count(bytes) && text.compare(end, 3, "...") != 0)) {
            const size_t before = std::min<size_t>(at, 40);
            found.push_back(std::to_string(bytes) + " bytes after \"" + text.substr(at - before, before) +
                            "\", before \"" + text.substr(end, 40) + "\"");
        }
        at = text.find(letter, end);
    }
    return found;
}

// One run over the intakes' limits.
struct Run {
    const char* name;
    bool largest;        // the largest values the fake client and the server's messages give, else the smallest
    std::string number;  // every number cell of the world file, the stores' rows and the settings
    int64_t clock;       // the machine's clock, Unix seconds
    int32_t divisor;     // what the game gives for the figures that divide (a maximum health, a bar's end)
    bool settingsAtTheirLimits;
};

// 2026-03-14 12:00, when the other module tests play; 1969-12-31 23:00 (a
// run plays a few minutes, all before 1970); 2040-01-01; 2101-01-01.
constexpr int64_t kNow = 1773489600, kBefore1970 = -3600, kPast2038 = 2208988800, kPast2100 = 4133980800;

const Run kRuns[] = {
    {"TheLargestValues", true, kPastEveryLimit, kNow, 1, false},
    {"TheLargestValuesWithEverySettingAtItsLimit", true, kPastEveryLimit, kNow, 1, true},
    {"TheSmallestValuesTheClockBefore1970", false, kBelowEveryLimit, kBefore1970, 0, false},
    {"TheSmallestValuesWithEverySettingAtItsLimitTheClockPast2038", false, kBelowEveryLimit, kPast2038, -1, true},
    {"AWorldFileAtTwoToTheSixtyThreeTheClockBefore1970", true, "9223372036854775808", kBefore1970, 1, false},
    {"AWorldFileAtMinusTwoToTheSixtyThreeTheClockPast2100", false, "-9223372036854775808", kPast2100, 0, false},
    {"AWorldFileOfInfinitiesTheClockAYearBefore1970", true, "1e999", kBefore1970 - 86400 * 365, 0, false},
    {"AWorldFileOfNotANumber", false, "nan", kNow, 1, false},
    {"AWorldFileOfMinusZerosTheClockPast2100", true, "-0", kPast2100, 0, false},
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

class ExtremeValues : public ashen::test::ModuleSession, public ::testing::WithParamInterface<Run> {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        ashen::sim::StartClock(m_clock, GetParam().clock, kUtcOffsetSeconds);
        RebuildStores();
        const std::string data = m_folder / "Data/";
        ashen::platform::MakeFolder(data);
        ASSERT_TRUE(ashen::sim::WriteClientData(data));
        ashen::data::SetFolder(data);
        guildhall::g_site = m_site.base;
        guildhall::g_send = [this](const ashen::http::Request& request) { return m_site.Send(request); };
        m_tablesInPlace = std::make_unique<ashen::test::ScopedMonsterTables>(m_tables);
    }
    void TearDown() override {
        ModuleSession::TearDown();
        ashen::overlay::g_device = nullptr;
        ashen::overlay::detail::UseTextureCalls(nullptr);
        m_tablesInPlace.reset();
        Knowledge::g_selectedMonster.clear();
        Knowledge::g_selectedPerson = 0;
        guildhall::g_send = nullptr;
        guildhall::g_site = guildhall::settings::kGuildSite;
        ashen::data::SetFolder("");
        effects::TheBoard() = {};
        accounts::g_slotNames = {};
        RebuildStores();
        // The price index is kept by the stores' change counts, which the
        // next test reaches again: made again of the emptied stores.
        pricebook::PriceIndex();
    }

    // The figures of the run's end of each range.
    int32_t Most32() const { return GetParam().largest ? INT32_MAX : INT32_MIN; }
    uint32_t MostUnsigned() const { return GetParam().largest ? UINT32_MAX : 0; }
    int64_t Most64() const { return GetParam().largest ? INT64_MAX : INT64_MIN; }
    uint16_t Most16() const { return GetParam().largest ? UINT16_MAX : 0; }
    // A figure the stores keep from zero up that divides another.
    int32_t StoredDivisor() const { return std::max(GetParam().divisor, 0); }

    // A negative figure an intake gives: a page may show it as given, or as
    // the total of two rows, plain or with its digits grouped.
    void NoteGiven(int64_t value) {
        if (value >= 0) return;
        for (const int64_t shown : {value, record::SaturatingAdd(value, value)}) {
            m_given.insert(record::Decimal(shown));
            m_given.insert(ashen::text::GroupedDigits(shown));
        }
    }
    template <class T, class FieldFunction>
    void NoteGivenCells(const FieldFunction& fields, const T& row) {
        for (const int64_t value : NegativeCells(fields, row)) NoteGiven(value);
    }
    // What the game gives at the run's end of its ranges, and the rows the
    // stores read of the world file and were given by the test.
    void NoteWhatIsGiven() {
        if (!GetParam().largest)
            for (const int64_t least : {int64_t{INT16_MIN}, int64_t{INT32_MIN}, int64_t{INT64_MIN}}) NoteGiven(least);
        NoteGiven(GetParam().divisor);
        ForEachStore([this](const auto& store) {
            for (const auto& row : store.m_rows) NoteGivenCells(store.m_options.fields, row);
        });
    }

    // The settings file at the start: every window on, and every list of
    // the settings with a row at the limits its reader keeps.
    void WriteSettings() {
        const std::string name = LongName(kStoredNameBytes);
        const std::string& number = GetParam().number;
        effects::Active active;
        active.name = "Bless";
        active.since = 1;
        active.until = 2;
        casttimes::Cooldown cooldown{"Next potion", 1, 2};
        ashen::places::Place place;
        place.name = "Camp";
        skillgoals::Goal goal;
        goal.skill = 0;
        goal.target = 50;
        skillgoals::LevelExperience level;
        level.level = 10;
        level.experience = 100;
        const auto atLimits = [&](const auto& fields, auto row) {
            row = AtLimits(fields, row, name, number);
            NoteGivenCells(fields, row);
            return ListRow(fields, row);
        };
        std::string ini = "[Buff Bar]\nvisible = 1\non.rows = 1\non0 = " + atLimits(effects::ActiveFields, active);
        ini += "\n";
        ini += "[Cast Overlay]\nvisible = 1\ncooldowns = 1\ncooldown.rows = 1\ncooldown0 = " +
               atLimits(casttimes::CooldownFields, cooldown) + "\n";
        // A saved place at the limits, and one on the character's map.
        ini += "[Map]\nwindow = 1\nzoom = 4\nplaces.rows = 2\nplaces0 = " +
               atLimits(ashen::places::SavedPlaceFields, place) + "\n";
        place = AtLimits(ashen::places::SavedPlaceFields, place, name, number);
        NoteGivenCells(ashen::places::SavedPlaceFields, place);
        place.map = 1;
        place.x = 99;
        place.y = 101;
        ini += "places1 = " + ListRow(ashen::places::SavedPlaceFields, place) + "\n";
        // A goal at the limits, and one of a skill the character has.
        goal = AtLimits(skillgoals::GoalFields, goal, name, number);
        NoteGivenCells(skillgoals::GoalFields, goal);
        ini += "[Session]\nwindow = 1\ngoals.rows = 2\ngoals0 = " + ListRow(skillgoals::GoalFields, goal);
        goal.skill = 0;
        ini += "\ngoals1 = " + ListRow(skillgoals::GoalFields, goal) + "\ntable.rows = 1\ntable0 = " +
               atLimits(skillgoals::LevelExperienceFields, level) + "\n";
        ini += "[Bank Search]\nwindow = 1\n[Guild Vaults]\nwindow = 1\n[Frames]\nvisible = 1\n";
        ini += "[Markers]\nenabled = 1\n[Notices]\nenabled = 1\n[Container Peek]\nenabled = 1\n";
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.ini", ini, false), ashen::platform::kOk);
    }

    // The fake client with every figure the game's readers take at the
    // run's end of its range, the figures that divide at the run's divisor,
    // and every name as long as they take it.
    void LayTheWorld() {
        using ashen::sim::FakeThing;
        const std::string name = LongName(kGameNameBytes);
        const int32_t most = Most32();
        const int32_t divisor = GetParam().divisor;
        const FakeThing stack{.name = name, .count = most};
        const FakeThing gold{.name = "Gold", .count = most, .type = 119};
        const FakeThing bag{.name = name, .count = 1, .inside = {stack, gold}};
        // Stacks of things a merchant pays the most (or the least) for:
        // together worth more than 64 bits hold.
        std::vector<FakeThing> priced = {gold, bag, stack, stack, stack, stack, stack};
        pricebook::NoteOffer(name, false, GetParam().largest ? pricebook::kMostPrice : 1, name, 1);
        const std::string slot = FieldName(game::kMenuCharacterNameMost);
        m_game.ShowConnectionMenu({slot, slot, slot, slot});
        Play(1000);
        m_game.HideConnectionMenu();
        m_game.LaySmallWorld();
        m_game.PlayCharacter({.name = FieldName(game::kCharacterNameMost),
                              .server = FieldName(game::kServerNameMost),
                              .carried = priced,
                              .worn = {{0, priced[2]}, {6, priced[3]}},
                              .bank = priced,
                              .sharedBank = priced,
                              .bankOpen = true,
                              .sharedBankOpen = true});
        m_game.SetLevelTable(std::vector<int32_t>(110, most));
        m_game.SetLevel(most, MostUnsigned());
        m_game.SetBars(most, divisor, most, divisor, most);
        m_game.SetSkillTable(std::vector<int32_t>(104, most));
        for (int skill = 0; skill < 3; ++skill)
            m_game.SetSkill(skill, FieldName(game::kSkillNameMost), most, MostUnsigned(), most);
        const std::string typeName = FieldName(game::kTypeKeyNameMost);
        m_game.AddType(40, typeName, game::kClassNpc);
        m_game.AddType(30, typeName, game::kClassWeapon);
        m_game.AddObject({.id = kCreature, .type = 40, .x = 101, .y = 100, .map = 1, .health = most,
                          .maxHealth = divisor, .flags = game::kFlagListed | game::kFlagMobile, .standing = 100,
                          .level = most, .attackable = true, .name = name});
        m_game.AddObject({.id = kOtherPlayer, .type = 1, .x = 102, .y = 101, .map = 1, .health = most,
                          .maxHealth = divisor, .flags = game::kFlagCharacter | game::kFlagListed, .standing = 20,
                          .level = most, .name = name});
        m_game.SetView(3900, 2600, 21, 23);
        m_game.SetWorldWindow(0, 0, 803, 619);
        m_game.AddSprite(kCreature, 1, 380, 280, 420, 330);
        m_game.SetGuild({.name = name,
                         .tag = name,
                         .motd = name,
                         .number = most,
                         .level = most,
                         .experience = Most64(),
                         .nextLevel = Most64(),
                         .levelStart = Most64(),
                         .ranks = {{1, name}, {2, name}},
                         .members = {{kPlayer, name, 2, true}, {kOtherPlayer, name, 1, true}},
                         .ownRank = 2});
        const float price = GetParam().largest ? 3.4e38f : -3.4e38f;
        m_game.OpenShop(false, FieldName(game::kShopTitleMost), 119,
                        {{.typeId = 30, .price = price / 3.4e29f, .entryId = 1, .number = most},
                         {.typeId = 40, .price = price, .entryId = 2, .number = most}});
        m_game.OpenPartyPanel(true, {{.id = 5001, .name = FieldName(game::kPartyNameMost), .bar = Most16(),
                                      .secondBar = Most16(), .x = 101, .y = 99, .map = 1}});
        m_game.PlaceVault({.id = 7001, .name = name, .map = 1, .x = 99, .y = 100, .inside = {stack, bag},
                           .cells = most});
        m_game.ReadyCasting();
        // A buff whose text names figures at the run's numbers.
        const std::string& number = GetParam().number;
        m_game.SetSpell({1, FieldName(game::kSpellNameMost),
                         "Raises your strength by " + number + " for " + number + " hours.", 2, most, most, most,
                         most, false, most, most, most});
        m_game.SetRune(1, 40, most);
        m_game.OpenQuestLog({{.id = 1, .name = FieldName(game::kQuestNameMost), .stage = most,
                              .stages = {{.number = most, .type = 1, .word8 = most, .word12 = most, .text = name}}}});
        m_game.SetFighting(true, kCreature);
        game::Write<uint32_t>(m_game.View() + game::kViewCombatTarget, kCreature);
    }

    // Server messages whose numbers are at the run's end of what the
    // readers take: a shop's prices, hits, wind-ups and the waits the chat
    // names; then the character dies under the hits.
    void TellTheLimits() {
        using namespace ashen::sim;
        const std::string& most = GetParam().number;
        const std::string potion = "You can't drink that for another " + most + " minutes and " + most + " seconds.";
        const int16_t number = GetParam().largest ? INT16_MAX : INT16_MIN;
        const uint64_t price = GetParam().largest ? pricebook::kMostPrice : 0;
        m_game.Receive({ShopOpening(LongName(kGameNameBytes), 0, kOtherPlayer, 119, true, true),
                        ShopListing(30, 60001, number, price, 1), ShopListing(40, 60002, number, price, 0)});
        Play(500);
        m_game.Receive({CombatTextMessage(2, kCreature, MostUnsigned()),
                        CombatTextMessage(6, kCreature, MostUnsigned(), {{1, Most16()}, {10, Most16()}}),
                        WindupMessage(kCreature, 3), SwingMessage(kCreature), SpellWentOffMessage(1, kPlayer),
                        ChatMessage(0, potion),
                        ChatMessage(0, "You cannot loot the corpse for another " + most + " minutes.")});
        Play(500);
        m_game.Receive({DeathMessage()});
    }

    // The world file at the start: a row of each store, and of the vaults
    // and the guild site's accounts, whose every number cell is the run's
    // number and every other text a long name.
    void WriteWorldFile() {
        using namespace ashen::test;
        const std::string name = LongName(kStoredNameBytes);
        const std::string& number = GetParam().number;
        std::string world = SectionAtLimits(casttimes::g_store, MakeTiming(2), name, number);
        world += SectionAtLimits(deathlog::g_store, MakeDeath(2), name, number);
        world += SectionAtLimits(droprates::g_store, MakeMonster(2), name, number);
        world += SectionAtLimits(effects::g_store, MakeLength(2), name, number);
        world += SectionAtLimits(fightrecord::g_store, MakeFight(2), name, number);
        world += SectionAtLimits(guildlog::g_eventStore, MakeEvent(2), name, number);
        world += SectionAtLimits(guildlog::g_memberStore, MakeMember(2), name, number);
        world += SectionAtLimits(holdings::g_dayStore, MakeDay(2), name, number);
        world += SectionAtLimits(holdings::g_rowStore, MakeHolding(2), name, number);
        world += SectionAtLimits(players::g_store, MakePlayer(2), name, number);
        world += SectionAtLimits(pricebook::g_store, MakeEntry(2), name, number);
        world += SectionAtLimits(sessionhistory::g_store, MakeSession(2), name, number);
        world += SectionAtLimits(sightings::g_rareStore, MakeRare(2), name, number);
        world += SectionAtLimits(sightings::g_checkStore, MakeCheck(2), name, number);
        world += SectionAtLimits(sightings::g_placeStore, MakePlace(2), name, number);
        world += SectionAtLimits(stations::g_store, MakeStation(2), name, number);
        world += SectionAtLimits(townsfolk::g_store, MakePerson(2), name, number);
        world += SectionAtLimits(vaults::g_store, MakeVault(2), name, number);
        world += SectionAtLimits(worldgraph::g_store, MakeMapName(2), name, number);
        world += SectionAtLimits(guildhall::g_accounts, guildhall::Account{.server = "Dawnmere", .character = "Wren"},
                                 name, number);
        ASSERT_EQ(ashen::platform::WriteWhole(m_folder / "Tarnwick.world.ini", world, false), ashen::platform::kOk);
    }

    // Each store with rows at the limits its reader keeps of the run's
    // number, named `name`.
    void FillTheStores() {
        using namespace ashen::test;
        const std::string name = LongName(kStoredNameBytes);
        const std::string& most = GetParam().number;
        AddAtLimits(casttimes::g_store, MakeTiming(1), name, most);
        AddAtLimits(deathlog::g_store, MakeDeath(1), name, most);
        AddAtLimits(effects::g_store, MakeLength(1), name, most);
        AddAtLimits(fightrecord::g_store, MakeFight(1), name, most);
        AddAtLimits(guildlog::g_eventStore, MakeEvent(1), name, most);
        AddAtLimits(guildlog::g_memberStore, MakeMember(1), name, most);
        AddAtLimits(holdings::g_dayStore, MakeDay(1), name, most);
        AddAtLimits(players::g_store, MakePlayer(1), name, most);
        AddAtLimits(pricebook::g_store, MakeEntry(1), name, most);
        AddAtLimits(sightings::g_rareStore, MakeRare(1), name, most);
        AddAtLimits(sightings::g_checkStore, MakeCheck(1), name, most);
        AddAtLimits(sightings::g_placeStore, MakePlace(1), name, most);
        AddAtLimits(stations::g_store, MakeStation(1), name, most);
        AddAtLimits(townsfolk::g_store, MakePerson(1), name, most);
        AddAtLimits(worldgraph::g_store, MakeMapName(1), name, most);
        // A holder's wealth from nothing forty days ago to the most
        // yesterday: a change over every span.
        holdings::Day day = AtLimits(holdings::g_dayStore.m_options.fields, MakeDay(1), name, most);
        day.day = wealth::DayNumber() - 1;
        day.at = ashen::platform::UnixSeconds() - 86400;
        holdings::g_dayStore.AddOrMerge(day);
        day.day -= 39;
        day.at -= 39 * 86400;
        day.gold = day.things = day.worn = day.things_paid = day.worn_paid = 0;
        holdings::g_dayStore.AddOrMerge(day);
        // Figures over the least divisor: a corpse's worth.
        droprates::Monster monster = AtLimits(droprates::g_store.m_options.fields, MakeMonster(1), name, most);
        monster.kills = monster.corpses = StoredDivisor();
        droprates::g_store.AddOrMerge(monster);
        // The player's kills of the built-in bestiary's first monster with
        // drops, each of them at the most and dearest.
        droprates::Monster kills = monster;
        const ashen::lore::BuiltInRow& picked = m_tables.Bestiary()[PickedMonster()];
        kills.name = picked.name;
        const std::span<const ashen::lore::DropRow> drops = ashen::lore::DropsOf(picked);
        for (size_t i = 0; i < kills.drops.size() && i < drops.size(); ++i) {
            kills.drops[i].name = ashen::lore::TextOf(drops[i].name);
            pricebook::NoteOffer(kills.drops[i].name, false, GetParam().largest ? pricebook::kMostPrice : 1, name, 1);
        }
        droprates::g_store.AddOrMerge(kills);
        // Texts that hold figures: the things of a holding, a session's
        // kills, skills and maps, a vault's things.
        for (int32_t place = holdings::kCarried; place <= holdings::kSharedBank; ++place) {
            holdings::Row row = AtLimits(holdings::g_rowStore.m_options.fields, MakeHolding(1), name, most);
            row.place = place;
            row.things = "Gold=" + most + ";" + name + "=" + most + ";" + MakeEntry(1).name + "=" + most;
            holdings::g_rowStore.AddOrMerge(row);
        }
        sessionhistory::Session session =
            AtLimits(sessionhistory::g_store.m_options.fields, MakeSession(1), name, most);
        session.killed = name + " " + most + ", " + name + "x " + most;
        session.skills = name + " " + most + ">" + most;
        session.maps = name + " " + most + ", " + name + "x " + most;
        sessionhistory::g_store.AddOrMerge(session);
        // The same a second long (or none), from no gold: rates an hour at
        // their most.
        session.started -= 1;
        session.seconds = StoredDivisor();
        session.gold_from = 0;
        sessionhistory::g_store.AddOrMerge(session);
        vaults::Vault vault = MakeVault(1);
        vault.items = {{.type = 1, .name = name, .count = 1, .slot = 1, .inside = name, .value = 1, .kind = name}};
        vault = AtLimits(vaults::g_store.m_options.fields, vault, name, most);
        vault.type = guildvaults::kGuildVaultTypes[0];
        vault.server = name.substr(0, game::kServerNameMost);
        vault.key = vaults::KeyOf(vault.server, 1, 99, 100);
        vault.map = 1;
        vault.x = 99;
        vault.y = 100;
        vaults::g_store.AddOrMerge(vault);
        // The character in play signed up with the site, in a role of its
        // own naming.
        guildhall::Account account{.server = "Dawnmere", .character = "Wren", .role = "member", .checked = 1};
        account = AtLimits(guildhall::g_accounts.m_options.fields, account, name, most);
        account.server = FieldName(game::kServerNameMost);
        account.character = FieldName(game::kCharacterNameMost);
        account.key = std::string(64, 'a');
        guildhall::g_accounts.AddOrMerge(account);
    }

    // The modules started over the world laid out, the map window's
    // picture in textures in memory.
    void Start() {
        StartModules();
        ashen::overlay::detail::UseTextureCalls(&ashen::map::test::kMemoryCalls);
        ashen::overlay::g_device = reinterpret_cast<void*>(0x1);
    }

    // The line of the Bestiary's list of its first monster with drops.
    size_t PickedMonster() const {
        size_t line = 0;
        while (line + 1 < m_tables.Bestiary().size() && ashen::lore::DropsOf(m_tables.Bestiary()[line]).empty()) ++line;
        return line;
    }

    // Every hosted module switched on by the user.
    void SwitchEverythingOn() {
        const auto hold = ashen::internal::LockHost();
        for (ashen::Module* module : ashen::internal::AllModules()) ashen::internal::SwitchByUser(*module, true);
    }

    // Every setting of every module at its limit: numbers the run's number
    // (past or below every limit: a bounded one is held at its highest or
    // lowest), switches on, texts as long as a name; choices and hotkeys as
    // they are.
    void EverySettingAtItsLimit() {
        const std::string name = LongName(kStoredNameBytes);
        const auto hold = ashen::internal::LockHost();
        for (ashen::Module* module : ashen::internal::AllModules()) {
            ashen::internal::Entry* entry = ashen::internal::EntryOf(module);
            if (!entry) continue;
            ashen::Config section(entry->name);
            for (const ashen::settings::Entry& setting : entry->schema.m_entries) {
                const char* key = setting.m_key.c_str();
                switch (setting.m_kind) {
                case ashen::settings::Kind::Number: section.SetText(key, GetParam().number); break;
                case ashen::settings::Kind::OnOff: section.SetInt(key, 1); break;
                case ashen::settings::Kind::String: section.SetText(key, name); break;
                case ashen::settings::Kind::Text:
                    section.SetText(key, name);
                    m_whole.insert(ashen::text::CutAt(name, static_cast<size_t>(setting.m_size) - 1));
                    break;
                default: break;
                }
            }
            ashen::internal::LoadInto(*entry);
        }
    }

    // The texts of every page (each tab of it chosen in turn) and of the
    // modules' own windows, each with where it was drawn.
    std::vector<std::pair<std::string, std::string>> DrawEverything() {
        std::vector<std::pair<std::string, std::string>> drawn;
        // Picks that show more figures: the Drops page's monster and the
        // Shops and Banks page's person.
        Knowledge::g_selectedMonster = LongName(kStoredNameBytes);
        if (!townsfolk::g_people.empty()) Knowledge::g_selectedPerson = townsfolk::g_people.front().serial;
        std::vector<std::string> titles;
        {
            const auto hold = ashen::internal::LockHost();
            for (const ashen::overlay::MenuModule& m : ashen::overlay::MenuModules()) titles.push_back(m.title);
        }
        for (const std::string& title : titles) {
            ashen::overlay::ShowMenuPage(title.c_str());
            ashen::test::HeadlessFrame();
            // The buff bar's spell chooser, over the spell book.
            if (title == "Buff bar") {
                ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
                for (int frame = 0; frame < 3; ++frame) ashen::test::HeadlessFrame();
            }
            // The Bestiary's monster of which the player has kills.
            if (title == "Bestiary") {
                // The menu in front of the modules' windows, which may lie over the line.
                ImGui::FocusWindow(ImGui::FindWindowByName("Tarnwick###Tarnwick"));
                const int line = static_cast<int>(PickedMonster());
                EXPECT_TRUE(ashen::test::ClickListLine("mobs", line, true, [] { ashen::test::HeadlessFrame(); }));
                ashen::test::HeadlessFrame();
            }
            drawn.emplace_back(title, ashen::test::FrameText());
            std::set<std::string> chosen;
            for (bool more = true; more;) {
                more = false;
                for (const std::string& tab : TabLabels()) {
                    if (!chosen.insert(tab).second) continue;
                    more = true;
                    ashen::test::SelectTab(tab.c_str());
                    ashen::test::HeadlessFrame();
                    ashen::test::HeadlessFrame();
                    drawn.emplace_back(title + ", tab " + tab, ashen::test::FrameText());
                }
            }
        }
        drawn.emplace_back("the windows", DrawWindows());
        // The pointer on the creature in the map window (4 pixels a tile,
        // centred on the character), then off the overlay.
        ImGui::FocusWindow(ImGui::FindWindowByName("Map##lite"));
        const ImVec2 creature = ashen::test::MapTileOnScreen(101, 100, 100, 100, 4);
        ImGui::GetIO().AddMousePosEvent(creature.x, creature.y);
        DrawWindows();
        drawn.emplace_back("the windows, pointing at the creature on the map", DrawWindows());
        ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        // A bag of the backpack under the game's pointer: Container Peek's tooltip.
        m_game.HoverCell(kPlayer, 1);
        Play(3000);
        drawn.emplace_back("the windows, pointing at a bag", DrawWindows());
        return drawn;
    }

    // The labels of the tabs of every tab bar the last frame drew.
    static std::vector<std::string> TabLabels() {
        std::vector<std::string> labels;
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
            ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
            if (!bar || bar->CurrFrameVisible != g.FrameCount) continue;
            for (ImGuiTabItem& tab : bar->Tabs) labels.push_back(ImGui::TabBarGetTabName(bar, &tab));
        }
        return labels;
    }

    // Everything drawn holds no wrapped or non-finite figure and no name cut
    // short; the windows were drawn and no module faulted.
    void ExpectSoundFigures(const std::vector<std::pair<std::string, std::string>>& drawn) {
        for (const auto& [where, text] : drawn) {
            for (const std::string& figure : WrappedFigures(text, m_given)) ADD_FAILURE() << where << ": " << figure;
            for (const std::string& figure : NonFiniteFigures(text)) ADD_FAILURE() << where << ": " << figure;
            for (const std::string& name : CutNames(text, m_whole)) ADD_FAILURE() << where << ": a name cut, " << name;
        }
        for (const char* window : {"Item Search##lite", "Map##lite", "Guild Vaults##lite", "Frames", "Buff Bar##bar"})
            EXPECT_NE(ashen::test::WindowId(window), 0u) << window << " was not drawn";
        EXPECT_TRUE(ErrorMessages().empty()) << ErrorMessages().front();
    }

    // The world at the intakes' limits, every module on (with every setting
    // at its limit when asked), played, then every page and window drawn.
    void PlayAndDrawEverything() {
        WriteSettings();
        WriteWorldFile();
        LayTheWorld();
        Start();
        EXPECT_FALSE(vaults::g_store.m_rows.empty()) << "the world file's vault was not read";
        FillTheStores();
        NoteWhatIsGiven();
        SwitchEverythingOn();
        if (GetParam().settingsAtTheirLimits) EverySettingAtItsLimit();
        TellTheLimits();
        Play(200000, 250);
        ExpectSoundFigures(DrawEverything());
    }

    static constexpr uint32_t kPlayer = 1001, kCreature = 3101, kOtherPlayer = 3102;
    // The sizes of a name drawn whole: as given, or as a reader cuts it on
    // purpose (a site's text, a guild event's, a text setting's room).
    std::set<size_t> m_whole = {kGameNameBytes, kStoredNameBytes, guildhall::kMostAnswerText, guildlog::kLongestWas};
    // The negative figures the intakes gave, as a page may show them.
    std::set<std::string> m_given;
    ashen::sim::FakeGuildSite m_site{"https://guild.example"};
    ashen::test::MadeUpMonsterTables m_tables;
    std::unique_ptr<ashen::test::ScopedMonsterTables> m_tablesInPlace;
};

TEST_P(ExtremeValues, EveryPageAndWindowOverTheIntakesLimits) { PlayAndDrawEverything(); }

INSTANTIATE_TEST_SUITE_P(Runs, ExtremeValues, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<Run>& run) { return std::string(run.param.name); });

}  // namespace
