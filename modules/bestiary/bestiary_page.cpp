// BestiaryPage: the menu page "Bestiary" of the group "Monsters". Every
// monster of the built-in bestiary in a sortable table, narrowed by a find
// box and four filters; under it the details of the monster last clicked.
// What the page decides comes first, as plain functions (bestiary_page.h);
// the module class draws with them.
#include "modules/bestiary/bestiary_page.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/item_kinds.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/type_defs.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/lore/lore.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "learned/list_helpers.h"
#include "learned/pricebook.h"
#include "places/habitat.h"
#include "places/list_helpers.h"
#include "places/player_map.h"

namespace ashen::bestiary {

namespace {

using record::Decimal;

// The equipment slot that WeaponKindNow reads the player's weapon from.
constexpr uint32_t kWeaponSlot = 6;

// Ties one flag bit to its short word for the Notes column and its sentence for the details;
// FlagWords and TraitsText both scan kFlags.
struct FlagText {
    uint32_t bit;
    const char* word;
    const char* sentence;
};
// In the order of the flag words.
constexpr FlagText kFlags[] = {
    {lore::Boss, "Boss", "A boss."},
    {lore::Berserks, "Berserks", "Berserks: hits harder when nearly dead."},
    {lore::Social, "Social", "Social: the others nearby join in when you attack one."},
    {lore::Skinnable, "Skinnable", "Its corpse can be skinned."},
    {lore::Tamable, "Tamable", "Can be tamed."},
};
// The order of the details' sentences.
constexpr uint32_t kSentenceOrder[] = {lore::Boss, lore::Social, lore::Berserks, lore::Skinnable, lore::Tamable};

// The lower-cased name, kind and drop names of each bestiary row, each
// closed by a zero byte (which no find text holds, so no match runs from one
// into the next); made once for a table.
struct SearchTexts {
    // This stamp, the two table addresses and the count are compared with the live tables on each
    // call; any difference rebuilds byRow.
    uint64_t stamp = UINT64_MAX;
    const lore::BuiltInRow* rows = nullptr;
    size_t count = 0;
    const lore::DropRow* drops = nullptr;
    // One joined text per bestiary row, indexed like lore::g_bestiary, so FilterRows can use the
    // same index for both.
    std::vector<std::string> byRow;
};

// For example, "Wolf" then "Beast" leave "wolf\0beast\0" in out.
void AddLowered(std::string& out, const char* text) {
    out += text::Lower(lore::TextOf(text));
    out += '\0';
}

// Rebuilds only when the tables' stamp, the bestiary's address or size, or the drops' address has
// changed, so each frame's filtering reuses the texts. The cache is a function-local static, so
// the returned reference holds until the next rebuild.
const std::vector<std::string>& LoweredTexts() {
    static SearchTexts texts;
    if (texts.stamp == lore::TablesStamp() && texts.rows == lore::g_bestiary.data() &&
        texts.count == lore::g_bestiary.size() && texts.drops == lore::g_drops.data())
        return texts.byRow;
    texts.stamp = lore::TablesStamp();
    texts.rows = lore::g_bestiary.data();
    texts.count = lore::g_bestiary.size();
    texts.drops = lore::g_drops.data();
    // Assigning fresh empty strings drops the old texts, which would otherwise be appended to.
    texts.byRow.assign(texts.count, std::string());
    for (size_t i = 0; i < texts.count; ++i) {
        const lore::BuiltInRow& row = lore::g_bestiary[i];
        AddLowered(texts.byRow[i], row.name);
        AddLowered(texts.byRow[i], row.kind);
        for (const lore::DropRow& drop : lore::DropsOf(row)) AddLowered(texts.byRow[i], drop.name);
    }
    return texts.byRow;
}

// Each ticked box only removes rows. With level 40 the band keeps rows from 35 to 43; a level of 0
// or below turns the band off.
bool PassesFlags(const lore::BuiltInRow& row, const Filter& filter) {
    if (filter.skinnable && !(row.flags & lore::Skinnable)) return false;
    if (filter.tamable && !(row.flags & lore::Tamable)) return false;
    if (filter.noBosses && (row.flags & lore::Boss)) return false;
    const int64_t level = filter.level;
    return level <= 0 || (row.level >= level - 5 && row.level <= level + 3);
}

// Compares the texts' contents rather than the pointers' addresses.
std::string_view TextKey(const char* text) { return lore::TextOf(text); }

// Descending swaps the comparison's operands rather than reversing the result, so equal keys keep
// their incoming order in both directions.
template <class Key>
void StableSortBy(std::vector<const lore::BuiltInRow*>& rows, bool descending, Key key) {
    std::stable_sort(rows.begin(), rows.end(), [&](const lore::BuiltInRow* a, const lore::BuiltInRow* b) {
        return descending ? key(*b) < key(*a) : key(*a) < key(*b);
    });
}

// Where the tables come from; empty until they are filled in.
std::string SourceSite() { return lore::g_tableSource.empty() ? "" : lore::TextOf(lore::g_tableSource[0].site); }

}  // namespace

// The cheap flag and level tests run before the text search. The searcher is built once per call
// and reused on every row's text. A find text with no zero byte cannot span the separators, so a
// match always lies within one name.
std::vector<const lore::BuiltInRow*> FilterRows(const Filter& filter) {
    std::vector<const lore::BuiltInRow*> kept;
    kept.reserve(lore::g_bestiary.size());
    const std::vector<std::string>& texts = LoweredTexts();
    const std::string_view find = filter.find.c_str();  // a find text ends at a zero byte
    const std::boyer_moore_horspool_searcher searcher(find.begin(), find.end());
    for (size_t i = 0; i < lore::g_bestiary.size(); ++i) {
        const lore::BuiltInRow& row = lore::g_bestiary[i];
        if (!PassesFlags(row, filter)) continue;
        if (!find.empty() && std::search(texts[i].begin(), texts[i].end(), searcher) == texts[i].end()) continue;
        kept.push_back(&row);
    }
    return kept;
}

// Relies on FilterRows handing rows over in table order, so the Monster column needs no sort:
// ascending keeps that order and descending reverses it. An unknown column leaves the order
// unchanged.
void SortRows(std::vector<const lore::BuiltInRow*>& rows, int32_t column, bool descending) {
    switch (column) {
    case kMonster:
        if (descending) std::reverse(rows.begin(), rows.end());
        break;
    case kLevel: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.level; }); break;
    case kHealth: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.health; }); break;
    case kKind: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return TextKey(r.kind); }); break;
    case kHitsWith:
        StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return TextKey(r.hitsWith); });
        break;
    // Sorts by the raw flag bits, not by the words shown in the cell.
    case kNotes: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.flags; }); break;
    default: break;
    }
}

std::string BandText(int32_t level) {
    // In 64 bits: the game's level may stand at the 32-bit limit.
    const int64_t wide = level;
    // The lower end is clamped to 1, so level 3 gives "(level 3: from 1 to 6)".
    return "(level " + Decimal(wide) + ": from " + Decimal(std::max<int64_t>(wide - 5, 1)) + " to " +
           Decimal(wide + 3) + ")";
}

// The addition is widened like in BandText. A player level of 0 marks no row.
bool AboveBand(int32_t rowLevel, int32_t playerLevel) { return playerLevel > 0 && rowLevel > int64_t{playerLevel} + 3; }

std::string FlagWords(uint32_t flags) {
    std::string text;
    for (const FlagText& flag : kFlags) {
        if (!(flags & flag.bit)) continue;
        if (!text.empty()) text += ", ";
        text += flag.word;
    }
    return text;
}

// A leave kind of 0 or -1 (not looked up yet) adds nothing. Poison and Disease appear as the
// kind's name alone, without "leaves ". The flag words then follow after ", " when there is text
// before them.
std::string NotesText(const lore::BuiltInRow& row, int32_t leaveKind) {
    std::string text;
    if (leaveKind > 0) {
        if (leaveKind != lore::Poison && leaveKind != lore::Disease) text = "leaves ";
        text += lore::DamageKindName(leaveKind);
    }
    const std::string words = FlagWords(row.flags);
    if (!words.empty()) text += (text.empty() ? "" : ", ") + words;
    return text;
}

// For example, 12 kept of 300 reads "12 of 300 monsters...". The source site appears in brackets
// only once the table source is filled in.
std::string CountLine(size_t kept) {
    const std::string site = SourceSite();
    return Decimal(static_cast<int64_t>(kept)) + " of " + Decimal(static_cast<int64_t>(lore::g_bestiary.size())) +
           " monsters. From the DU Vozuvuda" + (site.empty() ? "" : " (" + site + ")") + ". Click a column to sort.";
}

// Copies the row's resistances into a local int32_t array of kDamageKindCount entries, the form
// that ResistanceLine takes.
std::string SummaryText(const lore::BuiltInRow& row) {
    int32_t resist[lore::kDamageKindCount];
    std::copy(std::begin(row.resist), std::end(row.resist), resist);
    const std::string resists = places::ResistanceLine(resist);
    return "Level " + Decimal(row.level) + ", " + Decimal(row.health) + " health, hits with " +
           lore::TextOf(row.hitsWith) + ". " + (resists.empty() ? "No resistances listed." : "Resists " + resists + ".");
}

// The health range appears only when the damage kind is not negative and max health is positive
// and differs from min; 30 and 40 give "it spawns with 30 to 40 health". The leave part joins with
// ", and " only after a range.
std::string GameDataText(const lore::Creature& creature) {
    std::string text;
    if (creature.damageKind >= 0 && creature.maxHealth > 0 && creature.maxHealth != creature.minHealth)
        text = "it spawns with " + Decimal(creature.minHealth) + " to " + Decimal(creature.maxHealth) + " health";
    if (creature.leaveKind >= 1) {
        text += (text.empty() ? "" : ", and ") + std::string("its hits leave ") +
                lore::DamageKindName(creature.leaveKind);
    }
    return text;
}

// Returns -1 outside the world. An empty weapon slot counts as Blunt. Otherwise the weapon's type
// definition gives the kind, with -1 when it cannot be read or its kind is 0 or below.
int32_t WeaponKindNow() {
    if (!game::InWorld()) return -1;
    const game::Object weapon = game::ObjectById(game::EquippedItemId(kWeaponSlot));
    if (!weapon) return lore::Blunt;
    game::TypeDefinition definition;
    if (game::ReadTypeDefinition(game::ObjectTypeId(weapon), definition) && definition.damageType > 0)
        return definition.damageType;
    return -1;
}

std::string WeaponText(const lore::Creature& creature, int32_t weaponKind) {
    // Range-checks the index into resist before reading it. A resistance of 0 shows nothing.
    if (!creature.resistKnown || weaponKind < 0 || weaponKind >= lore::kDamageKindCount) return "";
    const int32_t resisted = creature.resist[weaponKind];
    if (resisted == 0) return "";
    return "your weapon (" + std::string(lore::g_damageKindNames[weaponKind]) + "): resisted " + Decimal(resisted) +
           "%";
}

// Walks kSentenceOrder and finds each bit's sentence in kFlags, so Social comes before Berserks
// here, while FlagWords puts Berserks first.
std::string TraitsText(uint32_t flags) {
    std::string text;
    for (const uint32_t bit : kSentenceOrder) {
        if (!(flags & bit)) continue;
        for (const FlagText& flag : kFlags) {
            if (flag.bit != bit) continue;
            if (!text.empty()) text += " ";
            text += flag.sentence;
        }
    }
    return text;
}

// The distance is the larger of the x and y gaps, in 64 bits: a player at (10,20) and a spot at
// (13,27) give 7. Spots on another map, or any spot while `here` is null, keep kOffMap and sort
// after every measured one.
std::vector<Spawn> SpawnsOf(const char* name, int32_t playerMap, const int32_t* here) {
    std::vector<Spawn> spawns;
    const std::string_view wanted = lore::TextOf(name);
    for (const places::SpawnPoint& row : places::g_spawnPoints) {
        if (!text::SameLower(lore::TextOf(row.creature), wanted)) continue;
        Spawn spawn{&row, kOffMap};
        if (here && row.map == playerMap)
            spawn.distance = std::max(std::abs(int64_t{row.x} - here[0]), std::abs(int64_t{row.y} - here[1]));
        spawns.push_back(spawn);
    }
    std::stable_sort(spawns.begin(), spawns.end(),
                     [](const Spawn& a, const Spawn& b) { return a.distance < b.distance; });
    return spawns;
}

// A measured distance is padded to four places. Otherwise map 0 reads "overworld" padded to the
// width of "underground", so the place names line up. The area and its comma appear only when the
// area text is not empty.
std::string SpawnLine(const Spawn& spawn) {
    const places::SpawnPoint& row = *spawn.row;
    const char* where = lore::TextOf(row.area);
    char text[512];
    if (spawn.distance < kOffMap) {
        std::snprintf(text, sizeof text, "%4d tiles  %s%s%s  (%s)", static_cast<int>(spawn.distance),
                      lore::TextOf(row.place), *where ? ", " : "", where, lore::TextOf(row.amounts));
    } else {
        std::snprintf(text, sizeof text, "%s  %s%s%s  (%s)", row.map != 0 ? "underground" : "overworld  ",
                      lore::TextOf(row.place), *where ? ", " : "", where, lore::TextOf(row.amounts));
    }
    return text;
}

// Drawn here only when count exceeds kMostSpawns; 15 spawns give "... and 3 more".
std::string MoreSpawnsLine(size_t count) {
    return "... and " + Decimal(static_cast<int64_t>(count - kMostSpawns)) +
           " more; the Map page's search lists them all.";
}

const droprates::Monster* FindKillRecord(const std::string& name) {
    for (const droprates::Monster& monster : droprates::g_monsters)
        if (text::SameLower(monster.name, name)) return &monster;
    return nullptr;
}

const droprates::Drop* FindDropRecord(const droprates::Monster& monster, const std::string& name) {
    for (const droprates::Drop& drop : monster.drops)
        if (text::SameLower(drop.name, name)) return &drop;
    return nullptr;
}

// Per-kill figures divide by corpses opened, not by kills, and DrawDrops shows this only when
// corpses is above 0. Worth sums each drop's quantity times ItemWorth of its name; with 200 gold
// over 10 corpses, a kill gave 20 gold in coin.
std::string OwnKillsText(const droprates::Monster& kills) {
    const droprates::Drop* gold = FindDropRecord(kills, "Gold");
    const double corpses = kills.corpses;
    const double coins = gold ? static_cast<double>(gold->quantity) / corpses : 0.0;
    double worth = 0;
    for (const droprates::Drop& drop : kills.drops)
        worth += static_cast<double>(drop.quantity) * learned::views::ItemWorth(drop.name);
    char text[256];
    std::snprintf(text, sizeof text,
                  "Your own kills: %d, %d corpses opened. A kill gave %.0f gold in coin, about %.0f with the things.",
                  kills.kills, kills.corpses, coins, worth / corpses);
    return text;
}

// A whole of 0 gives "0%"; 3 of 400 is 0.0075 and gives "<1%".
std::string PercentText(int32_t part, int32_t whole) {
    const double f = whole > 0 ? static_cast<double>(part) / whole : 0.0;
    if (f <= 0) return "0%";
    if (f < 0.01) return "<1%";
    return Decimal(ashen::record::SaturatingWhole(f * 100 + 0.5)) + "%";
}

// The sell figure is divided by 100 in whole numbers, so 2550 shows 25, and anything under 100
// shows as a grey "-", just like a missing price.
Cell MerchantPaidCell(const lore::DropRow& drop) {
    const pricebook::Entry* price = pricebook::FindPrice(lore::TextOf(drop.name));
    const int64_t paid = price ? price->sell / 100 : 0;
    if (paid > 0) return {Decimal(paid), false};
    return {"-", true};
}

// Reports 4 confirmed from logs read "logs, +4"; otherwise "+4".
std::string ConfirmedText(const lore::DropRow& drop) {
    return (drop.fromLogs ? "logs, +" : "+") + Decimal(drop.reports);
}

// Grey "-" with no kill record or no corpses, and grey "0 of 12" when the record lacks this drop.
// Otherwise, for example, "3 of 12 (25%)".
Cell YourKillsCell(const droprates::Monster* kills, const lore::DropRow& drop) {
    if (!kills || kills->corpses <= 0) return {"-", true};
    const droprates::Drop* found = FindDropRecord(*kills, lore::TextOf(drop.name));
    if (!found) return {"0 of " + Decimal(kills->corpses), true};
    return {Decimal(found->corpses) + " of " + Decimal(kills->corpses) + " (" +
                PercentText(found->corpses, kills->corpses) + ")",
            false};
}

// One string per drop in DropsOf order, so DrawDrops can index it by the drop's position. It is
// computed once when a row is selected, not every frame.
std::vector<std::string> ComputeUsedIn(const lore::BuiltInRow& row) {
    std::vector<std::string> usedIn;
    for (const lore::DropRow& drop : lore::DropsOf(row)) usedIn.push_back(data::CraftsUsing(lore::TextOf(drop.name)));
    return usedIn;
}

}  // namespace ashen::bestiary

namespace ashen {

namespace {

using bestiary::Cell;
using lore::BuiltInRow;
using record::Decimal;

constexpr ImVec4 kRed(1.0f, 0.5f, 0.4f, 1.0f);
constexpr ImVec4 kWeaponColour(1.0f, 0.8f, 0.35f, 1.0f);
// The most leave-kind lookups made in one frame, shared by all drawn rows through DrawRow's
// counter.
constexpr int kLookupsPerFrame = 4;
// The weapon kind is read again at most once per this many milliseconds while details are shown.
constexpr uint64_t kWeaponCheckMs = 1000;
// The narrowest the two tables lay their columns out in; a narrower page
// scrolls them sideways, so that the names keep their room.
constexpr float kMonstersWidth = 640;
constexpr float kDropsWidth = 600;
constexpr const char* kDropsNote =
    "\"Gold\" is the item's listed value, dearest first; \"a merchant paid\" is from Knowledge's Prices tab. The site "
    "has no drop rates: a drop confirmed from game logs or by many players exists, how often it does not say. \"Your "
    "kills\" does: in how many of the corpses of your own kills the thing lay (Knowledge's Drops tab). \"Used in\" "
    "names the tradeskills with a recipe that takes the item.";

// The inner width of a table that scrolls sideways: 0 (the table's own
// width) when the page is at least `least` wide, else `least`.
float TableWidth(float least) { return ImGui::GetContentRegionAvail().x >= least ? 0.0f : least; }

// Stays on the line when a checkbox of that label still fits there.
void SameLineIfRoom(const char* label) {
    // The width needed is the checkbox square, the inner spacing and the label. SameLine comes
    // first, then NewLine when the space left on the line is too short.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

void DrawCell(const Cell& cell) {
    if (cell.grey) {
        ImGui::TextDisabled("%s", cell.text.c_str());
    } else {
        ImGui::TextUnformatted(cell.text.c_str());
    }
}

// Registered below. Each frame OnMenu draws the controls, builds and sorts a fresh list of row
// pointers, draws the table, then the details of the selection. Across frames it keeps the control
// values, the selection, the leave-kind cache, the selection's used-in texts, and the weapon kind
// with its next check time.
class BestiaryPage final : public Module {
public:
    const char* Title() override { return "Bestiary"; }
    const char* Name() override { return "Bestiary"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Monsters"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "Every monster: level, health, resistances, what it drops and where it spawns.";
    }
    int StateNow() override { return 2; }
    void OnMenu() override;

private:
    // The player's level while the level band applies, else 0.
    int32_t DrawControls();
    void DrawTable(std::vector<const BuiltInRow*>& rows, int32_t level);
    void DrawRow(const BuiltInRow& row, int32_t level, int& lookups);
    // The damage kind the row's hits leave, looked up while the frame's
    // budget lasts; -1 while not known.
    int32_t LeaveKind(const BuiltInRow& row, int& lookups);
    void DrawDetails(const BuiltInRow& row);
    void DrawSpawns(const BuiltInRow& row);
    void DrawDrops(const BuiltInRow& row, const lore::Creature& creature);

    // The buffer that the find box edits in place; its size bounds the typed text.
    char m_find[64] = {};
    bool m_skinnable = false;
    bool m_tamable = false;
    bool m_noBosses = false;
    bool m_aroundMyLevel = false;
    // Points into lore::g_bestiary. It stays set when the filters hide its row, so the details
    // still show.
    const BuiltInRow* m_selected = nullptr;
    std::vector<int8_t> m_leaveKinds;  // by row position; -1 not looked up yet
    // Filled when a row is clicked; it is indexed like that row's drops.
    std::vector<std::string> m_usedIn;
    int32_t m_weaponKind = -1;
    // Starts at 0, so the first details drawn read the weapon at once.
    uint64_t m_weaponCheckAt = 0;
};

// The find text is lower-cased here because FilterRows searches lower-cased texts. The band uses
// the level only while its box is ticked, but DrawTable always gets the level, so red levels show
// whenever it is known.
void BestiaryPage::OnMenu() {
    const int32_t level = DrawControls();
    bestiary::Filter filter;
    filter.find = text::Lower(m_find);
    filter.skinnable = m_skinnable;
    filter.tamable = m_tamable;
    filter.noBosses = m_noBosses;
    filter.level = m_aroundMyLevel ? level : 0;
    std::vector<const BuiltInRow*> rows = bestiary::FilterRows(filter);
    DrawTable(rows, level);
    ImGui::TextDisabled("%s", bestiary::CountLine(rows.size()).c_str());
    if (m_selected) DrawDetails(*m_selected);
}

// "Around my level" appears only in the world with a level above 0. Otherwise this returns 0,
// which turns off both the band and the red levels, while m_aroundMyLevel keeps its value for
// later.
int32_t BestiaryPage::DrawControls() {
    ImGui::SetNextItemWidth(200);
    ImGui::InputTextWithHint("##find", "a monster, a kind, or something it drops", m_find, sizeof m_find);
    SameLineIfRoom("Skinnable");
    ImGui::Checkbox("Skinnable", &m_skinnable);
    SameLineIfRoom("Tamable");
    ImGui::Checkbox("Tamable", &m_tamable);
    SameLineIfRoom("No bosses");
    ImGui::Checkbox("No bosses", &m_noBosses);
    const int32_t level = game::InWorld() ? game::PlayerLevel() : 0;
    if (level <= 0) return 0;
    ImGui::Checkbox("Around my level", &m_aroundMyLevel);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", bestiary::BandText(level).c_str());
    return level;
}

void BestiaryPage::DrawTable(std::vector<const BuiltInRow*>& rows, int32_t level) {
    constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                       ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                       ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY;
    // Returns at once when BeginTable fails, since ImGui wants EndTable only after a BeginTable
    // that returned true.
    if (!ImGui::BeginTable("mobs", 6, kFlags, ImVec2(0, 230), TableWidth(kMonstersWidth))) return;
    // The names stay in view when the table scrolls sideways.
    ImGui::TableSetupScrollFreeze(1, 1);
    // The user ids are the Column values that SortRows switches on. DefaultSort starts on Monster
    // ascending, which keeps the table order.
    ImGui::TableSetupColumn("Monster", ImGuiTableColumnFlags_DefaultSort | ImGuiTableColumnFlags_WidthStretch, 1.2f,
                            bestiary::kMonster);
    ImGui::TableSetupColumn("Level", ImGuiTableColumnFlags_None, 0, bestiary::kLevel);
    ImGui::TableSetupColumn("Health", ImGuiTableColumnFlags_None, 0, bestiary::kHealth);
    ImGui::TableSetupColumn("Kind", ImGuiTableColumnFlags_None, 0, bestiary::kKind);
    ImGui::TableSetupColumn("Hits with", ImGuiTableColumnFlags_None, 0, bestiary::kHitsWith);
    ImGui::TableSetupColumn("Notes", ImGuiTableColumnFlags_WidthStretch, 1.0f, bestiary::kNotes);
    ImGui::TableHeadersRow();
    // Only the first sort spec is used. The rows are sorted every frame because FilterRows builds
    // a fresh list each frame.
    if (const ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsCount > 0) {
        bestiary::SortRows(rows, static_cast<int32_t>(specs->Specs[0].ColumnUserID),
                           specs->Specs[0].SortDirection == ImGuiSortDirection_Descending);
    }
    // The clipper draws only visible rows, so the lookup budget is spent on them alone. Rows past
    // the budget show no leave kind until a later frame.
    int lookups = kLookupsPerFrame;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) DrawRow(*rows[static_cast<size_t>(i)], level, lookups);
    }
    clipper.End();
    ImGui::EndTable();
}

void BestiaryPage::DrawRow(const BuiltInRow& row, int32_t level, int& lookups) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    // Every row's selectable shares the label "##monster"; the row's address makes each ID
    // distinct.
    ImGui::PushID(&row);
    // SpanAllColumns makes the whole row clickable. A click also recomputes the used-in texts for
    // the new selection.
    if (overlay::TextSelectable("##monster", lore::TextOf(row.name), m_selected == &row,
                                ImGuiSelectableFlags_SpanAllColumns)) {
        m_selected = &row;
        m_usedIn = bestiary::ComputeUsedIn(row);
    }
    ImGui::PopID();
    ImGui::TableNextColumn();
    if (bestiary::AboveBand(row.level, level)) {
        ImGui::TextColored(kRed, "%d", row.level);
    } else {
        ImGui::Text("%d", row.level);
    }
    ImGui::TableNextColumn();
    ImGui::Text("%d", row.health);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(lore::TextOf(row.kind));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(lore::TextOf(row.hitsWith));
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(bestiary::NotesText(row, LeaveKind(row, lookups)).c_str());
}

// The cache is reset when the bestiary's size changes, and a row's index comes from its address in
// g_bestiary. The clamp stores 0..127, never below 0, so each row is looked up once; a leave kind
// of -1 from the game is kept as 0 and shows nothing.
int32_t BestiaryPage::LeaveKind(const BuiltInRow& row, int& lookups) {
    if (m_leaveKinds.size() != lore::g_bestiary.size()) m_leaveKinds.assign(lore::g_bestiary.size(), -1);
    const ptrdiff_t at = &row - lore::g_bestiary.data();
    if (at < 0 || static_cast<size_t>(at) >= m_leaveKinds.size()) return -1;
    int8_t& kind = m_leaveKinds[static_cast<size_t>(at)];
    if (kind < 0 && lookups > 0) {
        --lookups;
        kind = static_cast<int8_t>(std::clamp(lore::Find(lore::TextOf(row.name))->leaveKind, 0, 127));
    }
    return kind;
}

void BestiaryPage::DrawDetails(const BuiltInRow& row) {
    overlay::SectionHeading(lore::TextOf(row.name));
    if (row.flags & lore::Tamable) ImGui::TextDisabled("It can be tamed.");
    ImGui::TextWrapped("%s", bestiary::SummaryText(row).c_str());
    // A copy: the knowledge's record is not kept past this frame.
    const lore::Creature creature = *lore::Find(lore::TextOf(row.name));
    if (const std::string own = bestiary::GameDataText(creature); !own.empty())
        ImGui::TextWrapped("The game's own data: %s.", own.c_str());
    // Reads the clock on each details draw; the weapon itself is read only after the interval
    // passes.
    const uint64_t now = sdk::MsSinceStart();
    if (now >= m_weaponCheckAt) {
        m_weaponCheckAt = now + kWeaponCheckMs;
        m_weaponKind = bestiary::WeaponKindNow();
    }
    if (const std::string weapon = bestiary::WeaponText(creature, m_weaponKind); !weapon.empty())
        ImGui::TextColored(kWeaponColour, "%s", weapon.c_str());
    if (const std::string traits = bestiary::TraitsText(row.flags); !traits.empty())
        overlay::DescriptionLine(traits.c_str());
    DrawSpawns(row);
    places::DrawLandmarksNearHabitat(creature.typeId);
    DrawDrops(row, creature);
}

// `here` is passed only when the player's tile was read in the world; otherwise every spot gets
// kOffMap. "###where" keeps the header's ID fixed, so its open state survives a change in the
// count.
void BestiaryPage::DrawSpawns(const BuiltInRow& row) {
    int32_t here[2] = {0, 0};
    const bool known = game::InWorld() && nav::PlayerTile(here);
    const std::vector<bestiary::Spawn> spawns = bestiary::SpawnsOf(row.name, nav::PlayerMap(), known ? here : nullptr);
    const std::string header = "Where it spawns (" + Decimal(static_cast<int64_t>(spawns.size())) + ")###where";
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    for (size_t i = 0; i < spawns.size() && i < bestiary::kMostSpawns; ++i) {
        const places::SpawnPoint& spot = *spawns[i].row;
        // Every line's map link has the label "Map", so the index keeps their IDs apart.
        ImGui::PushID(static_cast<int>(i));
        const int32_t tile[2] = {spot.x, spot.y};
        places::MapLink(spot.map, tile, lore::TextOf(row.name), "Map");
        ImGui::SameLine();
        ImGui::TextUnformatted(bestiary::SpawnLine(spawns[i]).c_str());
        ImGui::PopID();
    }
    if (spawns.empty()) ImGui::TextDisabled("No spawn with coordinates is listed.");
    if (spawns.size() > bestiary::kMostSpawns) ImGui::TextDisabled("%s", bestiary::MoreSpawnsLine(spawns.size()).c_str());
}

// Kill records are looked up by the table's name first, then by the creature's own name from the
// game's data.
void BestiaryPage::DrawDrops(const BuiltInRow& row, const lore::Creature& creature) {
    const std::string header = "What it drops (" + Decimal(row.dropCount) + ")###drops";
    if (!ImGui::CollapsingHeader(header.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    const droprates::Monster* kills = bestiary::FindKillRecord(lore::TextOf(row.name));
    if (!kills && !creature.name.empty()) kills = bestiary::FindKillRecord(creature.name);
    if (kills && kills->corpses > 0) ImGui::TextWrapped("%s", bestiary::OwnKillsText(*kills).c_str());
    const std::span<const lore::DropRow> drops = lore::DropsOf(row);
    // Empty is judged by row.dropCount, while the table's rows come from the DropsOf span.
    if (row.dropCount == 0) {
        ImGui::TextDisabled("Nothing is listed.");
    } else {
        constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                           ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollX |
                                           ImGuiTableFlags_ScrollY;
        if (ImGui::BeginTable("drops", 6, kFlags, ImVec2(0, 170), TableWidth(kDropsWidth))) {
            ImGui::TableSetupScrollFreeze(1, 1);
            ImGui::TableSetupColumn("Item", ImGuiTableColumnFlags_WidthStretch);
            for (const char* column : {"Gold", "A merchant paid", "Confirmed", "Your kills", "Used in"})
                ImGui::TableSetupColumn(column);
            ImGui::TableHeadersRow();
            for (size_t i = 0; i < drops.size(); ++i) {
                const lore::DropRow& drop = drops[i];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(lore::TextOf(drop.name));
                ImGui::TableNextColumn();
                ImGui::Text("%d", drop.value);
                ImGui::TableNextColumn();
                DrawCell(bestiary::MerchantPaidCell(drop));
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(bestiary::ConfirmedText(drop).c_str());
                ImGui::TableNextColumn();
                DrawCell(bestiary::YourKillsCell(kills, drop));
                ImGui::TableNextColumn();
                // Guards the index, so a drop beyond the used-in texts leaves its cell blank.
                if (i < m_usedIn.size()) ImGui::TextUnformatted(m_usedIn[i].c_str());
            }
            ImGui::EndTable();
        }
    }
    overlay::DescriptionLine(kDropsNote);
}

// Registers the factory while this file's statics are initialised; the bool exists only to run the
// lambda.
const bool g_bestiaryPageRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<BestiaryPage>, "BestiaryPage");
    return true;
}();

}  // namespace

}  // namespace ashen
