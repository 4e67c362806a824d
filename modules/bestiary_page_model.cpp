/*
 * Works out everything the Bestiary page shows, leaving the drawing to the page. FilterRows
 * matches each bestiary row against the flag filters, the level band and the find text. The find
 * text is searched in per-row lower-cased texts that are cached and rebuilt whenever the lore
 * tables' stamp or storage changes. SortRows then orders the kept pointers for the table's clicked
 * column. The text helpers build the notes, summary, weapon, spawn and drop cells from the
 * built-in tables, the player's own kill records (droprates) and the price book.
 */
#include "modules/bestiary_page_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "core/data/item_kinds.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/type_defs.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "learned/droprates.h"
#include "learned/list_helpers.h"
#include "learned/pricebook.h"
#include "places/habitat.h"

namespace ashen::bestiary {

namespace {

using record::Decimal;

// The equipment slot WeaponKindNow asks game::EquippedItemId for.
constexpr uint32_t kWeaponSlot = 6;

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
    // Together with the rows, count and drops pointers, this is compared with the lore tables on
    // each call; any difference rebuilds byRow.
    uint64_t stamp = UINT64_MAX;
    const lore::BuiltInRow* rows = nullptr;
    size_t count = 0;
    const lore::DropRow* drops = nullptr;
    std::vector<std::string> byRow;
};

// Each text is closed by a zero byte, so a find text, which stops at its first zero, never matches
// across two joined texts.
void AddLowered(std::string& out, const char* text) {
    out += text::Lower(lore::TextOf(text));
    out += '\0';
}

const std::vector<std::string>& LoweredTexts() {
    static SearchTexts texts;
    if (texts.stamp == lore::TablesStamp() && texts.rows == lore::g_bestiary.data() &&
        texts.count == lore::g_bestiary.size() && texts.drops == lore::g_drops.data())
        return texts.byRow;
    texts.stamp = lore::TablesStamp();
    texts.rows = lore::g_bestiary.data();
    texts.count = lore::g_bestiary.size();
    texts.drops = lore::g_drops.data();
    // byRow[i] belongs to g_bestiary[i]; FilterRows relies on that index match.
    texts.byRow.assign(texts.count, std::string());
    for (size_t i = 0; i < texts.count; ++i) {
        const lore::BuiltInRow& row = lore::g_bestiary[i];
        AddLowered(texts.byRow[i], row.name);
        AddLowered(texts.byRow[i], row.kind);
        for (const lore::DropRow& drop : lore::DropsOf(row)) AddLowered(texts.byRow[i], drop.name);
    }
    return texts.byRow;
}

bool PassesFlags(const lore::BuiltInRow& row, const Filter& filter) {
    if (filter.skinnable && !(row.flags & lore::Skinnable)) return false;
    if (filter.tamable && !(row.flags & lore::Tamable)) return false;
    if (filter.noBosses && (row.flags & lore::Boss)) return false;
    // The band runs from five below to three above the player's level; level 20 keeps rows from 15
    // to 23. A level of 0 or less turns the band off.
    return filter.level <= 0 || (row.level >= filter.level - 5 && row.level <= filter.level + 3);
}

std::string_view TextKey(const char* text) { return lore::TextOf(text); }

// Ties keep their incoming order because the sort is stable. Descending swaps the arguments rather
// than reversing, so equal keys are not reversed.
template <class Key>
void StableSortBy(std::vector<const lore::BuiltInRow*>& rows, bool descending, Key key) {
    std::stable_sort(rows.begin(), rows.end(), [&](const lore::BuiltInRow* a, const lore::BuiltInRow* b) {
        return descending ? key(*b) < key(*a) : key(*a) < key(*b);
    });
}

// Where the tables come from; empty until they are filled in.
std::string SourceSite() { return lore::g_tableSource.empty() ? "" : lore::TextOf(lore::g_tableSource[0].site); }

}  // namespace

std::vector<const lore::BuiltInRow*> FilterRows(const Filter& filter) {
    std::vector<const lore::BuiltInRow*> kept;
    kept.reserve(lore::g_bestiary.size());
    const std::vector<std::string>& texts = LoweredTexts();
    // Building the view from c_str() cuts it at the first zero byte.
    const std::string_view find = filter.find.c_str();  // a find text ends at a zero byte
    const std::boyer_moore_horspool_searcher searcher(find.begin(), find.end());
    for (size_t i = 0; i < lore::g_bestiary.size(); ++i) {
        const lore::BuiltInRow& row = lore::g_bestiary[i];
        if (!PassesFlags(row, filter)) continue;
        // The searcher is built even for an empty find, but it is used only when the find is not
        // empty. An empty find keeps every row that passes the flags.
        if (!find.empty() && std::search(texts[i].begin(), texts[i].end(), searcher) == texts[i].end()) continue;
        kept.push_back(&row);
    }
    return kept;
}

void SortRows(std::vector<const lore::BuiltInRow*>& rows, int32_t column, bool descending) {
    switch (column) {
    case kMonster:
        // Rows come from FilterRows in bestiary table order, so the Monster column keeps that
        // order ascending and only reverses it descending.
        if (descending) std::reverse(rows.begin(), rows.end());
        break;
    case kLevel: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.level; }); break;
    case kHealth: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.health; }); break;
    case kKind: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return TextKey(r.kind); }); break;
    case kHitsWith:
        StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return TextKey(r.hitsWith); });
        break;
    // Sorts by the raw flags value, which groups rows with the same set of traits.
    case kNotes: StableSortBy(rows, descending, [](const lore::BuiltInRow& r) { return r.flags; }); break;
    default: break;
    }
}

// Only the shown lower end is kept at 1 or more; level 3 reads "from 1 to 6", though PassesFlags
// compares against -2.
std::string BandText(int32_t level) {
    return "(level " + Decimal(level) + ": from " + Decimal(std::max(level - 5, 1)) + " to " + Decimal(level + 3) +
           ")";
}

bool AboveBand(int32_t rowLevel, int32_t playerLevel) { return playerLevel > 0 && rowLevel > playerLevel + 3; }

std::string FlagWords(uint32_t flags) {
    std::string text;
    for (const FlagText& flag : kFlags) {
        if (!(flags & flag.bit)) continue;
        if (!text.empty()) text += ", ";
        text += flag.word;
    }
    return text;
}

// Only a positive leave kind is shown, so both -1 (not looked up yet) and 0 add nothing. Poison
// and Disease are named without the word "leaves"; other kinds read "leaves <kind>". The flag
// words follow after a comma.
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

// For example "12 of 340 monsters. From the DU Vozuvuda (site). Click a column to sort."; the
// parenthesis is dropped when no source site is filled in.
std::string CountLine(size_t kept) {
    const std::string site = SourceSite();
    return Decimal(static_cast<int64_t>(kept)) + " of " + Decimal(static_cast<int64_t>(lore::g_bestiary.size())) +
           " monsters. From the DU Vozuvuda" + (site.empty() ? "" : " (" + site + ")") + ". Click a column to sort.";
}

std::string SummaryText(const lore::BuiltInRow& row) {
    int32_t resist[lore::kDamageKindCount];
    // The resistances are copied into a plain int32_t array of kDamageKindCount, the form
    // places::ResistanceLine takes.
    std::copy(std::begin(row.resist), std::end(row.resist), resist);
    const std::string resists = places::ResistanceLine(resist);
    return "Level " + Decimal(row.level) + ", " + Decimal(row.health) + " health, hits with " +
           lore::TextOf(row.hitsWith) + ". " + (resists.empty() ? "No resistances listed." : "Resists " + resists + ".");
}

std::string GameDataText(const lore::Creature& creature) {
    std::string text;
    // A health range is given only when the maximum is positive and differs from the minimum, so a
    // fixed health adds nothing.
    if (creature.damageKind >= 0 && creature.maxHealth > 0 && creature.maxHealth != creature.minHealth)
        text = "it spawns with " + Decimal(creature.minHealth) + " to " + Decimal(creature.maxHealth) + " health";
    if (creature.leaveKind >= 1) {
        text += (text.empty() ? "" : ", and ") + std::string("its hits leave ") +
                lore::DamageKindName(creature.leaveKind);
    }
    return text;
}

// Returns -1 outside the world or when the weapon's type gives no positive damage type. When no
// object is found for the slot's item id, it returns lore::Blunt.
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
    // Nothing is shown when the creature's resistances are unknown, the kind is -1 or out of
    // range, or the resistance to that kind is 0.
    if (!creature.resistKnown || weaponKind < 0 || weaponKind >= lore::kDamageKindCount) return "";
    const int32_t resisted = creature.resist[weaponKind];
    if (resisted == 0) return "";
    return "your weapon (" + std::string(lore::g_damageKindNames[weaponKind]) + "): resisted " + Decimal(resisted) +
           "%";
}

// Sentences follow kSentenceOrder, which puts Social before Berserks, unlike the flag words; each
// sentence is taken from kFlags.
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

std::string SpawnLine(const Spawn& spawn) {
    const places::SpawnPoint& row = *spawn.row;
    const char* where = lore::TextOf(row.area);
    char text[512];
    if (spawn.distance < kOffMap) {
        std::snprintf(text, sizeof text, "%4d tiles  %s%s%s  (%s)", static_cast<int>(spawn.distance),
                      lore::TextOf(row.place), *where ? ", " : "", where, lore::TextOf(row.amounts));
    } else {
        // "overworld" carries two trailing spaces, so it has the same width as "underground" and
        // the lines line up.
        std::snprintf(text, sizeof text, "%s  %s%s%s  (%s)", row.map != 0 ? "underground" : "overworld  ",
                      lore::TextOf(row.place), *where ? ", " : "", where, lore::TextOf(row.amounts));
    }
    return text;
}

std::string MoreSpawnsLine(size_t count) {
    // Called only when count exceeds kMostSpawns; the subtraction is unsigned.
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

// The caller ensures corpses is above 0, since both averages divide by it. Coins are the "Gold"
// record's quantity per corpse. Worth sums each recorded item's quantity times its ItemWorth, then
// divides by the corpses; %.0f rounds both.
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

std::string PercentText(int32_t part, int32_t whole) {
    const double f = whole > 0 ? static_cast<double>(part) / whole : 0.0;
    if (f <= 0) return "0%";
    if (f < 0.01) return "<1%";
    // Rounds half up: 1 of 3 gives 33.3 + 0.5, shown as "33%"; 2 of 3 gives "67%". Any positive
    // share under 1% reads "<1%".
    return Decimal(static_cast<int64_t>(f * 100 + 0.5)) + "%";
}

Cell MerchantPaidCell(const lore::DropRow& drop) {
    const pricebook::Entry* price = pricebook::FindPrice(lore::TextOf(drop.name));
    // The whole part of sell divided by 100: 1250 shows as 12, and anything under 100 or no entry
    // gives a grey "-".
    const int64_t paid = price ? price->sell / 100 : 0;
    if (paid > 0) return {Decimal(paid), false};
    return {"-", true};
}

std::string ConfirmedText(const lore::DropRow& drop) {
    // "logs, +5" when the drop is confirmed from logs, else "+5".
    return (drop.fromLogs ? "logs, +" : "+") + Decimal(drop.reports);
}

// Gives a grey "-" with no kill record, and a grey "0 of 3" when the monster has corpses but this
// item was never found. Otherwise it reads like "2 of 3 (67%)".
Cell YourKillsCell(const droprates::Monster* kills, const lore::DropRow& drop) {
    if (!kills || kills->corpses <= 0) return {"-", true};
    const droprates::Drop* found = FindDropRecord(*kills, lore::TextOf(drop.name));
    if (!found) return {"0 of " + Decimal(kills->corpses), true};
    return {Decimal(found->corpses) + " of " + Decimal(kills->corpses) + " (" +
                PercentText(found->corpses, kills->corpses) + ")",
            false};
}

// One string per drop, in DropsOf order, so the page can index it by the drop's row position.
std::vector<std::string> ComputeUsedIn(const lore::BuiltInRow& row) {
    std::vector<std::string> usedIn;
    for (const lore::DropRow& drop : lore::DropsOf(row)) usedIn.push_back(data::CraftsUsing(lore::TextOf(drop.name)));
    return usedIn;
}

}  // namespace ashen::bestiary
