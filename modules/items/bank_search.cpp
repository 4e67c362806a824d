// Item Search ("Bank Search"): writes down what every character played here
// carries, wears and has in its bank, and its account's shared bank, and
// finds a thing among all of it, in a window of its own (with a key) and on
// its page. The decisions are in the first half, the module in the second.
#include "modules/items/bank_search.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/list_helpers.h"

namespace bank_search {

namespace {

using holdings::Row;

// Lower-cases through the shared text helper, so every name comparison in this file uses the same
// case folding as the rest of the program.
std::string Lower(const std::string& text) { return ashen::text::Lower(text); }

// Answers whether an already lower-cased owner name equals one of the account's slot names,
// compared case-insensitively. Empty slots are skipped, so an unfilled slot never matches an empty
// owner.
bool IsSlotName(const std::string& lowerName, const std::array<std::string, accounts::kSlots>& slots) {
    for (const std::string& slot : slots)
        if (!slot.empty() && Lower(slot) == lowerName) return true;
    return false;
}

// A row or day belongs to the browsed holder only when both its holder and its shared flag match.
// A shared bank and a character with the same name on the same server are therefore kept apart.
bool IsPick(const Search& s, const std::string& server, const std::string& owner, bool shared) {
    return shared == s.pickShared && holdings::SameHolder(server, owner, s.pickServer, s.pickName);
}

}  // namespace

// Shifts the newest reading into `previous` before storing the new one. WriteRows relies on this:
// a bank is written only when two passes in a row read the same text, and a leaving character's
// carried and worn things are taken from the pass before the last.
void Reading::Take(std::string text) {
    previous = std::move(current);
    current = std::move(text);
    ++count;
}

// A count below 1 is taken as 1, so a stack that reports 0 still shows up as one thing.
std::string ThingsText(const std::vector<ashen::game::Item>& items) {
    std::vector<holdings::ThingView> pairs;
    pairs.reserve(items.size());
    for (const ashen::game::Item& item : items) pairs.push_back({item.name, item.count < 1 ? 1 : item.count});
    std::string room;
    std::vector<holdings::ThingView> kinds = holdings::GroupThingViews(pairs, room);
    // Applied only when grouping leaves more than kMostKinds kinds. Each kind is ranked by count
    // times the worth of one. Gold gets a worth of 1e300 so that it always ranks first.
    if (kinds.size() > kMostKinds) {
        struct Ranked {
            size_t index;
            double worth;
            int64_t count;
        };
        std::vector<Ranked> ranked;
        ranked.reserve(kinds.size());
        for (size_t i = 0; i < kinds.size(); ++i) {
            const std::string name(kinds[i].name);
            const bool gold = Lower(name) == "gold";
            const double worth =
                gold ? 1e300 : static_cast<double>(kinds[i].count) * ashen::learned::views::ItemWorth(name);
            ranked.push_back({i, worth, kinds[i].count});
        }
        // Ties in worth fall back to the larger count. The stable sort keeps grouped order among
        // full ties, so the same input always keeps the same kinds.
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
            if (a.worth != b.worth) return a.worth > b.worth;
            return a.count > b.count;
        });
        // The kept kinds are marked by index and then copied in their original grouped order. The
        // text keeps its name order, not the rank order.
        std::vector<bool> kept(kinds.size(), false);
        for (size_t i = 0; i < kMostKinds; ++i) kept[ranked[i].index] = true;
        std::vector<holdings::ThingView> fewer;
        fewer.reserve(kMostKinds);
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kept[i]) fewer.push_back(kinds[i]);
        kinds = std::move(fewer);
    }
    size_t size = 0;
    // Reserves room for each name plus '=', up to 20 digits of an int64 count and a ';' separator.
    for (const holdings::ThingView& kind : kinds) size += kind.name.size() + 22;
    std::string text;
    text.reserve(size);
    char digits[24];
    for (const holdings::ThingView& kind : kinds) {
        if (!text.empty()) text += ';';
        text += kind.name;
        text += '=';
        // to_chars writes the count without locale or allocation. The 24-byte buffer holds any
        // int64 value, including the sign.
        text.append(digits, std::to_chars(digits, digits + sizeof digits, kind.count).ptr);
    }
    return text;
}

// std::erase_if removes in place and keeps the order of the remaining items.
std::vector<ashen::game::Item> WithoutBags(std::vector<ashen::game::Item> items) {
    std::erase_if(items, [](const ashen::game::Item& item) {
        return ashen::game::ObjectIsContainer(ashen::game::ObjectById(item.objectId)) &&
               !ashen::game::ContainerWindowEmpty(item.objectId);
    });
    return items;
}

// Only the first stored row with the same holder and place is looked at. When its things differ,
// the loop breaks and AddOrMerge records the change. For example, kept.seen 1000 and row.seen 1500
// change nothing, while row.seen 1700 (a gap of at least 600) updates seen.
void WriteRow(const Row& row) {
    ashen::learned::Store<Row>& store = holdings::g_rowStore;
    for (Row& kept : store.m_rows) {
        if (!holdings::SameRow(kept, row)) continue;
        if (kept.things != row.things) break;
        if (row.seen - kept.seen >= kSeenEverySeconds) {
            kept.seen = row.seen;
            // The false argument is passed to Changed when only `seen` moved and the things did
            // not.
            store.Changed(&kept, false);
        }
        return;
    }
    store.AddOrMerge(row);
}

// Called after a shared bank was written, so that it stays filed only under the current account
// name and not under the account's other slot names.
size_t DropOtherNames(const std::string& server, const std::string& account,
                      const std::array<std::string, accounts::kSlots>& slots) {
    const std::string lowerServer = Lower(server);
    // A row goes when it is a shared bank on the same server (case-insensitive), is filed under
    // one of the slot names, and is not this account's own.
    size_t dropped = ashen::learned::DropRows(holdings::g_rowStore, [&](const Row& row) {
        return row.place == holdings::kSharedBank && !holdings::SameHolder(row.server, row.owner, server, account) &&
               Lower(row.server) == lowerServer && IsSlotName(Lower(row.owner), slots);
    });
    // The day store is pruned by the same rule, so the other names also disappear from the daily
    // history.
    dropped += ashen::learned::DropRows(holdings::g_dayStore, [&](const holdings::Day& day) {
        return day.shared && !holdings::SameHolder(day.server, day.who, server, account) &&
               Lower(day.server) == lowerServer && IsSlotName(Lower(day.who), slots);
    });
    return dropped;
}

// A holder is either a character or a shared bank. Characters are counted as all holders minus the
// shared ones. For example, 3 holders with 1 shared give "2 characters and 1 shared bank written
// down".
std::string StatusOf(const std::vector<Row>& rows) {
    const std::vector<holdings::Holder> holders = holdings::Holders(rows);
    if (holders.empty()) return "nothing written down yet";
    const auto shared = std::count_if(holders.begin(), holders.end(), [](const auto& h) { return h.shared; });
    const auto characters = static_cast<long long>(holders.size()) - shared;
    char text[128];
    std::snprintf(text, sizeof text, "%lld character%s", characters, characters == 1 ? "" : "s");
    std::string status = text;
    if (shared > 0) {
        std::snprintf(text, sizeof text, " and %lld shared bank%s", static_cast<long long>(shared),
                      shared == 1 ? "" : "s");
        status += text;
    }
    return status + " written down";
}

// ---- the search

bool Search::BuiltForPick() const {
    // Compares exactly, while Refresh's early return uses SameHolder. This is false from the
    // moment the UI changes the pick or place until the next Refresh copies the pick into the
    // last-pick fields.
    return lastPickServer == pickServer && lastPickName == pickName && lastPickShared == pickShared &&
           lastPickPlace == pickPlace;
}

namespace {

// The lines of a place's row (none without one), made again only when its
// things, the sort or a thing's worth changed.
void MakeLines(Search& s, const Row* row, int32_t sort) {
    // Without a row there is nothing to browse, so the lines and the text and totals they were
    // made from are all cleared.
    if (!row) {
        s.lines.clear();
        s.linesSeen = 0;
        s.linesWorth = 0.0;
        s.linesText.clear();
        return;
    }
    // `seen` is taken from the row even when the lines are reused, so the "Seen" text stays
    // current without a rebuild.
    s.linesSeen = row->seen;
    // Lines are reused only when the same things text, the same sort and every line's stored worth
    // still equal the current ItemWorth. A merchant price seen later therefore rebuilds the lines.
    if (row->things == s.linesText && sort == s.linesSort &&
        std::all_of(s.lines.begin(), s.lines.end(), [](const Line& line) {
            return line.worth == ashen::learned::views::ItemWorth(line.name);
        }))
        return;
    s.linesText.clear();
    s.lines.clear();
    s.linesWorth = 0.0;
    for (holdings::Thing& thing : holdings::ParseThings(row->things)) {
        const double worth = ashen::learned::views::ItemWorth(thing.name);
        // linesWorth is the total of count times the worth of one, summed over every thing of the
        // place.
        s.linesWorth += static_cast<double>(thing.count) * worth;
        s.lines.push_back({std::move(thing.name), thing.count, worth});
    }
    // Sort 1 orders the lines by total worth, largest first. Any other sort keeps the order
    // ParseThings returns them in.
    if (sort == 1) {
        std::stable_sort(s.lines.begin(), s.lines.end(), [](const Line& a, const Line& b) {
            return static_cast<double>(a.count) * a.worth > static_cast<double>(b.count) * b.worth;
        });
    }
    s.linesText = row->things;
    s.linesSort = sort;
}

}  // namespace

void Refresh(Search& s, const std::vector<Row>& rows, int32_t generation, int32_t sort, const Player& player,
             uint64_t now) {
    // The query is checked first because a new query alone forces a search, even within the
    // 3-second refresh gap.
    const bool queryChanged = s.lastQuery != s.query;
    // Returns early only when nothing the lists depend on changed and the refresh time has not
    // come. This makes calling Refresh several times a frame cheap.
    if (generation == s.seenGeneration && !queryChanged && sort == s.lastSort &&
        s.pickShared == s.lastPickShared &&
        holdings::SameHolder(s.pickServer, s.pickName, s.lastPickServer, s.lastPickName) &&
        s.pickPlace == s.lastPickPlace && now < s.nextRefresh)
        return;
    s.seenGeneration = generation;
    // Once past the early return, the next timed refresh is kRefreshEveryMs (3000 ms) away.
    s.nextRefresh = now + kRefreshEveryMs;

    // The store counts every change of a row's things, holder or place: the
    // holders, the index and what was found stand while its generation and
    // rows do.
    const bool rowsChanged =
        !s.rowsKnown || generation != s.rowsGeneration || rows.data() != s.rowsAt || rows.size() != s.rowCount;
    if (rowsChanged || queryChanged) {
        // Known again once all is made: a making cut short is begun anew.
        s.rowsKnown = false;
        // The query is copied from the input buffer, so everything built in this pass agrees with
        // lastQuery.
        const std::string query = s.query;
        if (rowsChanged) s.indexed = false;
        // The index is built only once there is a query. Browsing with an empty query takes its
        // holders straight from the rows.
        if (!query.empty() && !s.indexed) {
            holdings::IndexThings(rows, s.index);
            s.indexed = true;
        }
        if (rowsChanged) {
            // The index numbers the holders too.
            s.holders = s.indexed ? s.index.holders : holdings::Holders(rows);
            // Counts the places where neighbouring holders change server (case-insensitive),
            // starting from 1. For example, servers A, A, B give 2. Only a count above 1 shows the
            // server in the texts.
            s.serverCount = s.holders.empty() ? 0 : 1;
            for (size_t i = 1; i < s.holders.size(); ++i)
                if (!ashen::text::SameLower(s.holders[i].server, s.holders[i - 1].server)) ++s.serverCount;
        }
        holdings::FindThings(s.index, rows, query, s.found, &s.foundHolders, &s.foundRows);
        s.totals = holdings::TotalsByThing(s.found, s.foundHolders);
        s.lastQuery = query;
        s.rowsKnown = true;
        s.rowsGeneration = generation;
        s.rowsAt = rows.data();
        s.rowCount = rows.size();
        ++s.builds;
    } else {
        // Without a rebuild, only each found thing's `seen` is refreshed from its row, through
        // foundRows.
        for (size_t i = 0; i < s.found.size(); ++i) s.found[i].seen = rows[s.foundRows[i]].seen;
    }

    // Picks a holder again when the current pick is no longer among the holders, for example after
    // Forget or when nothing was picked yet.
    const bool pickHolds = std::any_of(s.holders.begin(), s.holders.end(), [&](const holdings::Holder& h) {
        return IsPick(s, h.server, h.owner, h.shared);
    });
    if (!pickHolds) {
        const bool playerHolds = std::any_of(s.holders.begin(), s.holders.end(), [&](const holdings::Holder& h) {
            return !h.shared && holdings::SameHolder(h.server, h.owner, player.server, player.character);
        });
        // The character in play is preferred, then the first holder, then no pick. `really` is
        // reset so that a confirmation never carries over to a different holder.
        if (playerHolds) {
            s.pickServer = player.server;
            s.pickName = player.character;
            s.pickShared = false;
        } else if (!s.holders.empty()) {
            s.pickServer = s.holders.front().server;
            s.pickName = s.holders.front().owner;
            s.pickShared = s.holders.front().shared;
        } else {
            s.pickServer.clear();
            s.pickName.clear();
            s.pickShared = false;
        }
        s.really = false;
    }

    // The pick's places, and its row of each.
    std::array<const Row*, 4> placeRows{};
    // Keeps the first row of each place for the pick's server and name. The shared flag is not
    // checked here; the next loop filters by it.
    for (const Row& row : rows) {
        if (row.place < holdings::kCarried || row.place > holdings::kSharedBank || placeRows[row.place]) continue;
        if (holdings::SameHolder(row.server, row.owner, s.pickServer, s.pickName)) placeRows[row.place] = &row;
    }
    s.places.clear();
    for (int32_t place = holdings::kCarried; place <= holdings::kSharedBank; ++place) {
        // A shared pick is offered only the shared bank place, and a character pick only its own
        // places. Places are added in ascending order.
        if ((place == holdings::kSharedBank) != s.pickShared) continue;
        if (placeRows[place]) s.places.push_back(place);
    }
    const auto offered = [&](int32_t place) { return std::count(s.places.begin(), s.places.end(), place) > 0; };
    // Without places the place is reset to 0. Otherwise a place that is no longer offered falls
    // back to the bank when there is one, else to the first offered place.
    if (s.places.empty())
        s.pickPlace = 0;
    else if (!offered(s.pickPlace))
        s.pickPlace = offered(holdings::kBank) ? holdings::kBank : s.places.front();

    // An out-of-range place passes no row, so MakeLines clears the lines.
    MakeLines(s, s.pickPlace >= holdings::kCarried && s.pickPlace <= holdings::kSharedBank ? placeRows[s.pickPlace]
                                                                                          : nullptr,
              sort);
    // These copies are what BuiltForPick and the next early-return check compare against.
    s.lastPickServer = s.pickServer;
    s.lastPickName = s.pickName;
    s.lastPickShared = s.pickShared;
    s.lastPickPlace = s.pickPlace;
    s.lastSort = sort;
}

std::string TotalText(const holdings::ThingTotal& total) {
    // Counts are grouped by GroupedNumber, and " and" appears only when there are both characters
    // and shared banks.
    std::string text = total.name + ": " + holdings::GroupedNumber(total.total);
    if (total.characters > 0)
        text += " on " + std::to_string(total.characters) + (total.characters == 1 ? " character" : " characters");
    if (total.sharedBanks > 0) {
        if (total.characters > 0) text += " and";
        text += " in " + std::to_string(total.sharedBanks) + (total.sharedBanks == 1 ? " shared bank" : " shared banks");
    }
    return text;
}

std::string WhoText(const holdings::Found& found, bool withServer, const Player& player) {
    const bool shared = found.place == holdings::kSharedBank;
    std::string text = holdings::OwnerText({found.server, found.owner, shared}, withServer);
    // " - you" is added only for a character holder while a character is known to be in play,
    // never for a shared bank.
    if (player.known && !shared && holdings::SameHolder(found.server, found.owner, player.server, player.character))
        text += " - you";
    return text;
}

// The shared flag of a row is taken from its place, so only the picked kind of holder is dropped
// from both stores.
size_t Forget(Search& s) {
    size_t dropped = ashen::learned::DropRows(holdings::g_rowStore, [&](const Row& row) {
        return IsPick(s, row.server, row.owner, row.place == holdings::kSharedBank);
    });
    dropped += ashen::learned::DropRows(holdings::g_dayStore,
                        [&](const holdings::Day& day) { return IsPick(s, day.server, day.who, day.shared); });
    // The holder text is made before the pick is cleared, so the log names what was forgotten.
    const std::string who = ashen::text::LogName(holdings::OwnerText({s.pickServer, s.pickName, s.pickShared}, true));
    ashen::log::Info("Bank Search: forgot %s, %u rows", who.c_str(), static_cast<unsigned>(dropped));
    s.really = false;
    // Clearing the pick lets the next Refresh choose a holder again through its fallback.
    s.pickServer.clear();
    s.pickName.clear();
    s.pickShared = false;
    return dropped;
}

}  // namespace bank_search

namespace {

using bank_search::Reading;
using holdings::Row;

// The order matches the sort values used by Refresh and the radio buttons: 0 is name, 1 is value.
const char* const kSorts[] = {"name", "value"};
const ImVec4 kWarning(1.0f, 0.75f, 0.4f, 1.0f);

constexpr const char* kSearchHint = "what are you looking for?";
constexpr const char* kSearchHelp =
    "A part of the name finds everything that has it: \"ore\". Several things with commas between them: \"ore, "
    "logs\". =Iron Ore names that thing alone. Leave it empty to look through one character's things.";
constexpr const char* kNothingYet = "Nothing is written down yet. It begins as soon as a character is in the world.";

// True only for bank places whose time is known (`seen` above 0) and older than kStaleBankSeconds.
// SaturatingSub keeps a far-off `seen` from overflowing the difference.
bool StaleBank(int32_t place, int64_t seen, int64_t now) {
    return place >= holdings::kBank && seen > 0 &&
           ashen::record::SaturatingSub(now, seen) > bank_search::kStaleBankSeconds;
}

class BankSearch : public ashen::Module {
public:
    const char* Title() override { return "Item Search"; }
    const char* Name() override { return "Bank Search"; }
    int Kind() override { return 2; }
    const char* Group() override { return "Items"; }
    int MenuOrder() override { return 20; }
    const char* Description() override {
        return "Finds a thing in the backpack, the gear, the bank and the shared bank of every character you play on "
               "this computer - in a window of its own, with a key.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return 2; }
    bool HasSwitch() override { return true; }
    // The module's on/off switch is the search window's visibility, which is also saved as the
    // "window" setting.
    bool IsOn() override { return m_window; }
    void Switch(bool on) override { m_window = on; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.Choice("sort", m_sort, kSorts, 2);
        schema.OnOff("window", m_window);
        schema.Hotkey("hotkey", m_hotkey);
    }
    // On save, a known character's rows are written using the current readings, not the previous
    // ones.
    void OnSave(ashen::Config&) override {
        if (m_known) WriteRows(false);
    }
    int RunOrder() override { return 1100; }
    void OnTick() override;
    void OnMenu() override;
    void OnDraw() override;

    // Public so that SearchOf can hand it to tests. The window and the page draw from this one
    // instance.
    bank_search::Search m_search;

private:
    void Pass(uint64_t now);
    void ReadWindowPlace(int32_t place, uint32_t containerId);
    void WriteRows(bool final);
    void LeaveCharacter();
    void RefreshStatus();

    void SearchBox(float width);
    void Refresh();
    void MakeTexts(const bank_search::Player& player);
    void Views();
    void ResultsView();
    void BrowseView();
    void ForgetControls();

    bool m_known = false;
    std::string m_server;
    std::string m_character;
    std::string m_account;
    bool m_onAccount = false;
    // Time of the character's arrival in the world, used to hold back carried and worn readings
    // until kSettleMs has passed.
    uint64_t m_arrivedAt = 0;
    // Indexed by place; each entry is that place's readings for the character in play.
    std::array<Reading, 4> m_readings;
    uint64_t m_nextPass = 0;
    std::string m_status;
    // The store generation the status text was made from. RefreshStatus remakes the text only when
    // this differs.
    int32_t m_statusGeneration = 0;
    bool m_window = false;
    int m_hotkey = 0;
    int m_sort = 0;
    // True while the separate window draws and false on the page. It decides the table heights and
    // whether the forget controls show.
    bool m_inWindow = false;
    // The texts of the lists' rows, made when the lists were rebuilt or the
    // character in play changed, not each frame.
    int32_t m_textsOf = -1;
    bank_search::Player m_textsFor;
    std::vector<std::string> m_totalTexts;
    // Who holds the found things: one text for each row they are in.
    std::vector<std::string> m_whoTexts;
    std::vector<uint32_t> m_whoOf;     // each found thing's text
    std::vector<uint32_t> m_whoOfRow;  // each row's text, or none
    std::vector<std::string> m_holderTexts;
};

// ---- recording

void BankSearch::OnTick() {
    // The hotkey is polled every tick so a key press is not missed between passes.
    if (ashen::sdk::KeyPressed(m_hotkey)) m_window = !m_window;
    const uint64_t now = ashen::sdk::MsSinceStart();
    if (now < m_nextPass) return;
    // Passes run at most every kPassEveryMs (1500 ms). The next time is set before the pass runs.
    m_nextPass = now + bank_search::kPassEveryMs;
    Pass(now);
}

void BankSearch::Pass(uint64_t now) {
    namespace game = ashen::game;
    // Leaving the world ends the character: its last readings are written and cleared.
    if (!game::InWorld()) {
        if (m_known) LeaveCharacter();
        RefreshStatus();
        return;
    }
    const std::string server = game::ServerName();
    const std::string character = game::CharacterName();
    // Returns while either name is unknown, without touching the recorded character or the status.
    if (server.empty() || character.empty()) return;
    if (!m_known || !holdings::SameHolder(server, character, m_server, m_character)) {
        // The old character is written out before m_server and m_character change, because
        // WriteRows files under those names.
        if (m_known) LeaveCharacter();
        m_known = true;
        m_server = server;
        m_character = character;
        m_arrivedAt = now;
    }
    // The account filing is read on every pass, so the shared-bank owner follows the character's
    // current filing.
    const accounts::Filing filing = accounts::FilingOf(m_character);
    m_onAccount = filing.onAccount;
    m_account = filing.account;

    const uint32_t player = game::PlayerObjectId();
    // Carried and worn things are read only once a player object exists and the character has been
    // in the world for kSettleMs.
    if (player != 0 && now - m_arrivedAt >= bank_search::kSettleMs) {
        m_readings[holdings::kCarried].Take(
            bank_search::ThingsText(bank_search::WithoutBags(game::ContainerContents(player, 3))));
        m_readings[holdings::kWorn].Take(bank_search::ThingsText(game::EquippedItems()));
    }
    ReadWindowPlace(holdings::kBank, game::BankContainerId);
    ReadWindowPlace(holdings::kSharedBank, game::SharedBankContainerId);
    RefreshStatus();
}

void BankSearch::ReadWindowPlace(int32_t place, uint32_t containerId) {
    Reading& reading = m_readings[place];
    // A closed window resets the count. WriteRows then skips that place, and a reopened bank needs
    // two equal passes again.
    if (!ashen::game::ContainerWindowOpen(containerId)) {
        reading.count = 0;
        return;
    }
    std::string text = bank_search::ThingsText(bank_search::WithoutBags(ashen::game::ContainerContents(containerId, 3)));
    // An open window that lists nothing and is not shown is not taken as an empty bank; the place
    // counts as not read.
    if (text.empty() && !ashen::game::ContainerWindowShown(containerId)) {
        reading.count = 0;
        return;
    }
    reading.Take(std::move(text));
}

void BankSearch::WriteRows(bool final) {
    // All rows of one call share the same `seen`, in Unix seconds.
    const int64_t seen = ashen::platform::UnixSeconds();
    bool sharedTaken = false;
    for (int32_t place = holdings::kCarried; place <= holdings::kSharedBank; ++place) {
        const Reading& reading = m_readings[place];
        if (reading.count == 0) continue;
        const std::string* things = &reading.current;
        // Carried and worn places are written from the current reading. On a final write they need
        // two readings and use the previous one, taken before the leaving pass.
        if (place <= holdings::kWorn) {
            if (final) {
                if (reading.count < 2) continue;
                things = &reading.previous;
            }
        } else {
            // A bank place is written only when the last two readings agree, so a bank still
            // filling its window is not recorded half read.
            if (reading.count < 2 || reading.current != reading.previous) continue;
            if (place == holdings::kSharedBank) sharedTaken = true;
        }
        // The shared bank is filed under the account and everything else under the character. A
        // place without a server or owner is skipped.
        const std::string& owner = place == holdings::kSharedBank ? m_account : m_character;
        if (m_server.empty() || owner.empty()) continue;
        bank_search::WriteRow(Row{m_server, owner, place, *things, seen});
    }
    // Other slot names are pruned only after a shared bank was actually written and the character
    // is filed on an account.
    if (sharedTaken && m_onAccount) bank_search::DropOtherNames(m_server, m_account, accounts::g_slotNames);
}

void BankSearch::LeaveCharacter() {
    WriteRows(true);
    m_known = false;
    // The readings are cleared so the next character starts with counts of 0 and no texts carried
    // over.
    m_readings = {};
}

void BankSearch::RefreshStatus() {
    const int32_t generation = holdings::g_rowStore.Generation();
    // The empty-status check forces the first build, even when the store's generation still equals
    // the initial 0.
    if (generation == m_statusGeneration && !m_status.empty()) return;
    m_statusGeneration = generation;
    m_status = bank_search::StatusOf(holdings::g_rowStore.m_rows);
}

// ---- the window and the page

void BankSearch::Refresh() {
    // The player passed is the character the recording knows, so " - you" and the fallback pick
    // follow it.
    bank_search::Refresh(m_search, holdings::g_rowStore.m_rows, holdings::g_rowStore.Generation(), m_sort,
                         {m_known, m_server, m_character}, ashen::sdk::MsSinceStart());
}

void BankSearch::MakeTexts(const bank_search::Player& player) {
    const bank_search::Search& s = m_search;
    // The texts are rebuilt only after a rebuild of the found things or holders, a change in their
    // sizes, or a change of the character in play.
    if (m_textsOf == s.builds && m_whoOf.size() == s.found.size() && m_holderTexts.size() == s.holders.size() &&
        m_textsFor.known == player.known && m_textsFor.server == player.server &&
        m_textsFor.character == player.character)
        return;
    m_textsOf = s.builds;
    m_textsFor = player;
    m_totalTexts.clear();
    for (size_t i = 0; i < s.totals.size() && i < bank_search::kTotalLines; ++i)
        m_totalTexts.push_back(bank_search::TotalText(s.totals[i]));
    constexpr uint32_t kNone = UINT32_MAX;
    m_whoTexts.clear();
    m_whoOf.clear();
    // One slot per row, so found things in the same row share one holder text. For example, three
    // found things in two rows give two texts and m_whoOf = {0, 0, 1}.
    m_whoOfRow.assign(s.rowCount, kNone);
    for (size_t i = 0; i < s.found.size(); ++i) {
        uint32_t& text = m_whoOfRow[s.foundRows[i]];
        if (text == kNone) {
            text = static_cast<uint32_t>(m_whoTexts.size());
            m_whoTexts.push_back(bank_search::WhoText(s.found[i], s.serverCount > 1, player));
        }
        m_whoOf.push_back(text);
    }
    m_holderTexts.clear();
    for (const holdings::Holder& holder : s.holders)
        m_holderTexts.push_back(holdings::OwnerText(holder, s.serverCount > 1));
}

void BankSearch::SearchBox(float width) {
    ImGui::SetNextItemWidth(width);
    // The buffer size bounds the query to the 96-byte array, including the terminator.
    ImGui::InputTextWithHint("##search", kSearchHint, m_search.query, sizeof m_search.query);
    ashen::overlay::HelpMarker(kSearchHelp);
}

void BankSearch::Views() {
    // Refresh is called every frame but returns early unless something changed or 3 seconds
    // passed.
    Refresh();
    // An empty store shows the hint. Otherwise a non-empty query shows the results and an empty
    // one shows the browser.
    if (holdings::g_rowStore.m_rows.empty())
        ImGui::TextDisabled("%s", kNothingYet);
    else if (m_search.query[0])
        ResultsView();
    else
        BrowseView();
}

void BankSearch::OnDraw() {
    if (!m_window) return;
    // The size applies only the first time the window appears, so a size the user sets is kept.
    ImGui::SetNextWindowSize(ImVec2(620, 520), ImGuiCond_FirstUseEver);
    // Begin's result only says whether the contents are visible; End is called either way, as
    // ImGui requires.
    if (ImGui::Begin("Item Search##lite", &m_window)) {
        m_inWindow = true;
        // Across the window, with room for the help marker.
        SearchBox(-(ImGui::CalcTextSize("(?)").x + ImGui::GetStyle().ItemSpacing.x));
        Views();
    }
    ImGui::End();
}

void BankSearch::OnMenu() {
    ImGui::Checkbox("Show the search window", &m_window);
    ImGui::SameLine();
    ashen::overlay::HotkeyButton("Show / hide key", &m_hotkey);
    ashen::overlay::DescriptionLine(
        "What each of your characters carries, wears and has in the bank is written down while you play it, and kept "
        "on this computer. A bank is known as it was when its window was last open: open it once on each character, "
        "and open your bags once after logging in so that what is in them is counted too.");
    // Cleared before drawing on the page, so the page gets fixed-height tables and the forget
    // controls.
    m_inWindow = false;
    SearchBox(320);
    if (m_search.query[0]) {
        ImGui::SameLine();
        // Ending the string at its first byte empties the query, and the next Refresh searches
        // again.
        if (ImGui::SmallButton("Clear")) m_search.query[0] = '\0';
    }
    Views();
}

void BankSearch::ResultsView() {
    const bank_search::Search& s = m_search;
    if (s.found.empty()) {
        ImGui::TextDisabled("Nobody has anything of that name, as far as it was seen.");
        return;
    }
    const bank_search::Player player{m_known, m_server, m_character};
    MakeTexts(player);
    for (const std::string& total : m_totalTexts) ImGui::TextUnformatted(total.c_str());
    // Only the first kTotalLines totals get a line; the rest are counted here.
    if (s.totals.size() > bank_search::kTotalLines)
        ImGui::TextDisabled("... and %d more things: the list below has them all.",
                            static_cast<int>(s.totals.size() - bank_search::kTotalLines));

    const int64_t now = ashen::platform::UnixSeconds();
    const bool anyStale = std::any_of(s.found.begin(), s.found.end(), [now](const holdings::Found& f) {
        return StaleBank(f.place, f.seen, now);
    });
    // In the window a negative height fills the space while leaving about one line below for the
    // stale warning. On the page the height is fixed.
    const float height = m_inWindow ? -1.3f * ImGui::GetTextLineHeightWithSpacing() : 340.0f;
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("found", 5, flags, ImVec2(0, height))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Thing", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("How many", ImGuiTableColumnFlags_WidthFixed, 70);
        // A holder's text is longer than most names.
        ImGui::TableSetupColumn("Who", ImGuiTableColumnFlags_WidthStretch, 2.0f);
        ImGui::TableSetupColumn("Where", ImGuiTableColumnFlags_WidthFixed, 85);
        ImGui::TableSetupColumn("Seen", ImGuiTableColumnFlags_WidthFixed, 90);
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        // The clipper lays out only the visible rows, so long result lists cost little per frame.
        clipper.Begin(static_cast<int>(s.found.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const holdings::Found& f = s.found[static_cast<size_t>(i)];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(f.name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(holdings::GroupedNumber(f.count).c_str());
                ImGui::TableNextColumn();
                const std::string& who = m_whoTexts[m_whoOf[static_cast<size_t>(i)]];
                // Measured before drawing, so the tooltip appears only when the holder text does
                // not fit in its column.
                const bool cut = ImGui::CalcTextSize(who.c_str()).x > ImGui::GetContentRegionAvail().x;
                ImGui::TextUnformatted(who.c_str());
                if (cut && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", who.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(holdings::g_placeNames[f.place]);
                ImGui::TableNextColumn();
                const std::string ago = ashen::learned::views::TimeAgo(f.seen, now);
                if (StaleBank(f.place, f.seen, now))
                    ImGui::TextColored(kWarning, "%s", ago.c_str());
                else
                    ImGui::TextUnformatted(ago.c_str());
            }
        }
        ImGui::EndTable();
    }
    if (anyStale) ImGui::TextColored(kWarning, "A bank last looked into that long ago may hold something else by now.");
}

void BankSearch::BrowseView() {
    bank_search::Search& s = m_search;
    MakeTexts({m_known, m_server, m_character});
    const float height = 6.5f * ImGui::GetTextLineHeightWithSpacing();
    if (ImGui::BeginListBox("##who", ImVec2(300, height))) {
        for (size_t i = 0; i < s.holders.size(); ++i) {
            const holdings::Holder& holder = s.holders[i];
            // The index gives each holder's selectable a distinct ID even when two holders show
            // the same text.
            ImGui::PushID(static_cast<int>(i));
            const bool picked = holder.shared == s.pickShared &&
                                holdings::SameHolder(holder.server, holder.owner, s.pickServer, s.pickName);
            if (ashen::overlay::TextSelectable("##holder", m_holderTexts[i], picked)) {
                // A click changes only the pick. The place and lines follow at the next Refresh,
                // and `really` is reset so the confirmation does not carry over.
                s.pickServer = holder.server;
                s.pickName = holder.owner;
                s.pickShared = holder.shared;
                s.really = false;
            }
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    ImGui::SameLine();
    if (ImGui::BeginListBox("##where", ImVec2(140, height))) {
        for (const int32_t place : s.places)
            if (ImGui::Selectable(holdings::g_placeNames[place], place == s.pickPlace)) s.pickPlace = place;
        ImGui::EndListBox();
    }
    // Refreshed after the list boxes so a new pick or place takes effect in this frame.
    Refresh();
    ImGui::TextUnformatted("Sorted by");
    ImGui::SameLine();
    ImGui::RadioButton("name", &m_sort, 0);
    ImGui::SameLine();
    ImGui::RadioButton("value", &m_sort, 1);
    ashen::overlay::HelpMarker(
        "A thing's value is what a merchant was seen paying for it; for a thing no merchant was seen buying, the "
        "value the game lists.");
    // Refreshed again after the radio buttons so a new sort reorders the lines before they are
    // drawn.
    Refresh();
    // Nothing more is drawn until the lists match the current pick and place, or when the pick has
    // no places.
    if (!s.BuiltForPick() || s.places.empty()) return;

    const int64_t now = ashen::platform::UnixSeconds();
    const std::string ago = ashen::learned::views::TimeAgo(s.linesSeen, now);
    ImGui::TextDisabled("%d kinds of thing, worth about %s gold. Seen %s.", static_cast<int>(s.lines.size()),
                        holdings::WholeGold(s.linesWorth).c_str(), ago.c_str());
    if (StaleBank(s.pickPlace, s.linesSeen, now))
        ImGui::TextColored(kWarning, "This bank was last looked into %s: it may hold something else by now.",
                           ago.c_str());
    const float tableHeight = m_inWindow ? -1.3f * ImGui::GetTextLineHeightWithSpacing() : 300.0f;
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable("things", 4, flags, ImVec2(0, tableHeight))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Thing", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("How many", ImGuiTableColumnFlags_WidthFixed, 70);
        ImGui::TableSetupColumn("One is worth", ImGuiTableColumnFlags_WidthFixed, 85);
        ImGui::TableSetupColumn("All of it", ImGuiTableColumnFlags_WidthFixed, 85);
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(s.lines.size()));
        while (clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const bank_search::Line& line = s.lines[static_cast<size_t>(i)];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(line.name.c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(holdings::GroupedNumber(line.count).c_str());
                ImGui::TableNextColumn();
                // A thing without a known worth shows dashes in both worth columns instead of a
                // zero.
                if (line.worth > 0) {
                    ImGui::Text("%.2f", line.worth);
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(holdings::WholeGold(static_cast<double>(line.count) * line.worth).c_str());
                } else {
                    ImGui::TextDisabled("-");
                    ImGui::TableNextColumn();
                    ImGui::TextDisabled("-");
                }
            }
        }
        ImGui::EndTable();
    }
    // Forgetting is offered only on the module's page, never in the separate window.
    if (!m_inWindow) ForgetControls();
}

void BankSearch::ForgetControls() {
    bank_search::Search& s = m_search;
    ashen::overlay::SectionHeading(s.pickShared ? "A shared bank that is no more" : "A character that was deleted");
    ImGui::Checkbox("really", &s.really);
    ImGui::SameLine();
    // The button stays disabled until `really` is ticked. The press is checked against `really`
    // again before Forget runs.
    ImGui::BeginDisabled(!s.really);
    const bool pressed = ImGui::Button(s.pickShared ? "Forget this shared bank" : "Forget this character");
    ImGui::EndDisabled();
    ashen::overlay::HelpMarker(
        "Takes it off this list and out of the Wealth page's history. One that is still played is written down again "
        "when it is next seen.");
    if (pressed && s.really) bank_search::Forget(s);
}

// The registration runs during static initialization, so the module's factory is known before any
// module is made.
const bool g_bankSearchRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<BankSearch>, "BankSearch");
    return true;
}();

}  // namespace

bank_search::Search* bank_search::SearchOf(ashen::Module* module) {
    // The dynamic_cast yields null for any module that is not this one, and the function answers
    // null too.
    auto* search = dynamic_cast<BankSearch*>(module);
    return search ? &search->m_search : nullptr;
}
