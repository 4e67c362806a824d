/*
 * Learns bankers and merchants on the player's map and writes them into townsfolk::g_people. Once
 * a second, creatures whose kind or name matches the banker or merchant lists are noted as they
 * are walked past. Every 250 ms the conversation speaker is remembered, the bank window's change
 * to shown is credited to a keeper found by FindKeeper, and a quiet shop listing is closed. A
 * shop-start message notes its keeper as a merchant and sets m_shopRow; item messages then fill
 * that row's wares and takes until ShopEnd finishes. Registration at start-up also gives the price
 * book a ShopKeeperKnown hook.
 */
#include "modules/map/townsfolk_recorder.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/game/client_records.h"
#include "core/game/client_windows.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/shop.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/nav/tile.h"
#include "core/net/decoders.h"
#include "core/overlay/overlay.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/shop_thing_name.h"
#include "learned/worldgraph.h"
#include "modules/bestiary/knowledge.h"
#include "modules/items/price_book_module.h"
#include "modules/combat/use_recorder.h"
#include "places/player_map.h"

namespace ashen::townsfolk_recorder {

std::string StatusText(const std::vector<townsfolk::Person>& rows) {
    // A row flagged both ways counts in both: rows {banker}, {merchant} and {banker, merchant}
    // give "2 bankers, 2 merchants known". The plural is used even for one.
    size_t bankers = 0;
    size_t merchants = 0;
    for (const townsfolk::Person& row : rows) {
        bankers += row.isBanker ? 1 : 0;
        merchants += row.isMerchant ? 1 : 0;
    }
    return std::to_string(bankers) + " bankers, " + std::to_string(merchants) + " merchants known";
}

std::string CompletionLine(const townsfolk::Person& row, const std::string& mapName) {
    // For a gold shop that buys and sells 12 things the line ends "- sells 12 things, buys"; a
    // shop not for gold adds ", not for gold".
    return "Shops and Banks: " + text::LogName(row.name) + " (\"" + text::LogName(row.shop) + "\") at " +
           std::to_string(row.x) + ", " + std::to_string(row.y) + " on " + text::LogName(mapName) + " - sells " +
           std::to_string(row.wares.size()) + " things" + (row.buys ? ", buys" : "") +
           (row.forGold ? "" : ", not for gold");
}

std::string LearnedShopText(const townsfolk::Person& row, const std::string& mapName) {
    // The names cut so that the figures and the map after them show.
    const std::string name = text::ShortName(row.name);
    const std::string map = text::ShortName(mapName);
    if (row.sells) return name + " sells " + std::to_string(row.wares.size()) + " things, on " + map;
    // Reached whenever sells is false, whatever the buys flag holds.
    return name + " only buys, on " + map;
}

void KeepListed(std::vector<townsfolk::Ware>& wares, const std::vector<std::string>& listedLower) {
    // Drops every ware whose lowercased name is missing from listedLower, which must already be
    // lowercase; an empty list drops every ware.
    std::erase_if(wares, [&](const townsfolk::Ware& ware) {
        return std::find(listedLower.begin(), listedLower.end(), text::Lower(ware.name)) == listedLower.end();
    });
}

bool ForGold(uint8_t kind, uint32_t currency) {
    // Only kind 0 can be for gold, and then only with no currency or the gold coin; kind 0 with
    // any other currency, or any other kind, is not.
    return kind == 0 && (currency == 0 || currency == price_book::kGoldCoin);
}

}  // namespace ashen::townsfolk_recorder

namespace {

using namespace ashen;

// Period of the conversation, bank and shop-end checks.
constexpr int64_t kStepEveryMs = 250;
// Period of the walk-past scan.
constexpr int64_t kScanEveryMs = 1000;
// How long the last use may still pick the keeper in FindKeeper.
constexpr int64_t kUseCountsMs = 12000;
// How long the last conversation speaker may still pick the keeper.
constexpr int64_t kSpeakerCountsMs = 20000;
// A listing is finished after more than this much quiet with the shop window still open, or more
// than the shorter quiet below once it has closed.
constexpr int64_t kOpenShopQuietMs = 2500;
constexpr int64_t kClosedShopQuietMs = 500;
constexpr char kDefaultBankers[] = "Banker";
constexpr char kDefaultMerchants[] = "Shopkeep, Merchant, Vendor";

int64_t Now() { return static_cast<int64_t>(sdk::MsSinceStart()); }

townsfolk::Person* RowBySerial(int32_t serial) {
    // Serial 0 stands for no row and never matches. Otherwise a linear walk returns the first row
    // with that serial, or null once the row has left g_people.
    if (serial == 0) return nullptr;
    for (townsfolk::Person& row : townsfolk::g_people)
        if (row.serial == serial) return &row;
    return nullptr;
}

using nav::Chebyshev;

class TownsfolkRecorder final : public Module {
public:
    TownsfolkRecorder();
    ~TownsfolkRecorder() override;

    const char* Title() override { return "Shops and Banks"; }
    const char* Name() override { return "Shops and Banks"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 90; }
    bool Listed() override { return false; }
    const char* Description() override {
        return "Remembers the bankers and merchants you meet, and what each merchant sells.";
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
    void OnMessage(const net::Message& message) override;
    void OnMenu() override;

    bool KeeperKnown() const {
        // The price book reaches this through ShopKeeperKnown.
        return m_record && game::ShopOpen() && RowBySerial(m_shopRow) != nullptr;
    }

private:
    game::Object FindKeeper(bool bank);
    void RefreshStatus() { m_status = townsfolk_recorder::StatusText(townsfolk::g_people); }
    // m_shopUseStamp returning to 0 makes any later use count as fresh in ShopOpens.
    void ResetShop() {
        m_shopRow = 0;
        m_shopActivity = 0;
        m_shopUseStamp = 0;
        m_listingDone = false;
        m_listed.clear();
    }
    std::string TypeNameOf(game::Object object);
    int32_t KindOf(int32_t type, const std::string& typeName, const std::string& name);
    void Conversation(int64_t now);
    void Bank();
    void ShopEnd(int64_t now);
    void WalkPast();
    void ShopOpens(const net::StartShop& shop, int64_t now);
    void Listing(const net::SetItem& listing, int64_t now);

    bool m_record = true;
    char m_bankerEdit[townsfolk_recorder::kEditSize] = {};
    char m_merchantEdit[townsfolk_recorder::kEditSize] = {};
    int64_t m_nextStep = 0;
    int64_t m_nextScan = 0;
    // Type id to type name, filled on first sight and never emptied.
    std::map<int32_t, std::string> m_typeNames;
    // Last conversation partner and when it was seen, read by FindKeeper.
    std::string m_speaker;
    int64_t m_speakerAt = 0;
    // m_bankShown is a real reading only while this is set. It is cleared outside the world, so a
    // bank already shown at the first reading is not taken for an opening.
    bool m_bankKnown = false;
    bool m_bankShown = false;
    // Serial of the row whose listing is being gathered, 0 when none; looked up through
    // RowBySerial so a removed row is noticed.
    int32_t m_shopRow = 0;
    // Time of the shop start or of the latest item message; ShopEnd measures quiet from it.
    int64_t m_shopActivity = 0;
    // The last use's time when the current shop opened; only a use after it counts as fresh.
    int64_t m_shopUseStamp = 0;
    bool m_listingDone = false;
    // Lowercased names of wares listed by type in this opening; ShopEnd keeps only these.
    std::set<std::string> m_listed;
    std::string m_status;
    // Kinds found by type and name for the lists in force, so that the word
    // matching runs once for each (at most 2000 kept).
    std::map<std::pair<int32_t, std::string>, int32_t> m_kinds;
    // Both kinds lists joined by a newline, as they stood when m_kinds was filled.
    std::string m_kindsFor;
};

// The live recorder for ShopKeeperKnown; the destructor clears it only while it still points at
// that instance.
TownsfolkRecorder* g_live = nullptr;

TownsfolkRecorder::TownsfolkRecorder() {
    // The buffers hold the default lists until OnLoad replaces them.
    text::CopyCut(m_bankerEdit, sizeof m_bankerEdit, kDefaultBankers);
    text::CopyCut(m_merchantEdit, sizeof m_merchantEdit, kDefaultMerchants);
    g_live = this;
}

TownsfolkRecorder::~TownsfolkRecorder() {
    if (g_live == this) g_live = nullptr;
}

std::string TownsfolkRecorder::TypeNameOf(game::Object object) {
    const int32_t type = game::ObjectTypeId(object);
    auto found = m_typeNames.find(type);
    if (found == m_typeNames.end()) found = m_typeNames.emplace(type, game::ObjectTypeName(object)).first;
    // Returns a copy of the cached name, so the result stays valid whatever happens to the map
    // later.
    return found->second;
}

int32_t TownsfolkRecorder::KindOf(int32_t type, const std::string& typeName, const std::string& name) {
    const std::string lists = townsfolk::g_bankerKinds + '\n' + townsfolk::g_merchantKinds;
    // Either list changing, or 2000 cached entries, empties the cache.
    if (lists != m_kindsFor || m_kinds.size() >= 2000) {
        m_kinds.clear();
        m_kindsFor = lists;
    }
    // try_emplace stores a 0 first, and the real kind is worked out only for a new key: 0 for
    // neither list, 1 for banker, any other value is read as merchant by WalkPast.
    const auto [found, added] = m_kinds.try_emplace({type, name}, 0);
    if (added) found->second = townsfolk::KindOf(typeName, name);
    return found->second;
}

// A recent use (within 12 s, not in a container) gives a candidate: the object of the used name
// nearest the use point, within 3 tiles of it and 10 of the player. A creature candidate wins if
// the use is no older than the last conversation. Next comes the nearest creature with the
// speaker's name within 10 tiles if spoken to in the last 20 s, then a creature candidate anyway.
// A shop stops there; a bank next tries the nearest banker-kind creature within 8 tiles, and
// finally the candidate even if it is not a creature.
game::Object TownsfolkRecorder::FindKeeper(bool bank) {
    const game::Object me = game::PlayerObject();
    if (!me) return {};
    const int32_t map = game::ObjectMap(me);
    const uint32_t myId = game::ObjectId(me);
    const int64_t now = Now();
    const uses::LastUse& use = uses::g_lastUse;
    const auto inUseOnMyMap = [&](game::Object object) {
        return (game::ObjectFlags(object) & 1u) != 0 && !game::ObjectIsCharacter(object) &&
               game::ObjectMap(object) == map;
    };

    game::Object candidate;
    if (use.at != 0 && now - use.at <= kUseCountsMs && !use.inContainer) {
        int32_t best = 0;
        for (const game::Object object : game::AllObjects()) {
            if (!inUseOnMyMap(object) || game::ObjectName(object) != use.name) continue;
            const int32_t d = Chebyshev(game::ObjectX(object), game::ObjectY(object), use.x, use.y);
            // Ties keep the object found first: two at distance 2 leave the earlier one.
            if (d > 3 || game::TileDistance(object, me) > 10 || (candidate && d >= best)) continue;
            candidate = object;
            best = d;
        }
    }
    if (candidate && game::ObjectIsCreature(candidate) && use.at >= m_speakerAt) return candidate;

    // Nearest creature on the map, other than the player, within `within` tiles and accepted by
    // `wanted`.
    const auto nearestCreature = [&](int32_t within, auto&& wanted) {
        game::Object found;
        int32_t best = 0;
        for (const game::Object object : game::AllObjects()) {
            if (!inUseOnMyMap(object) || !game::ObjectIsCreature(object) || game::ObjectId(object) == myId) continue;
            const int32_t d = game::TileDistance(object, me);
            if (d > within || !wanted(object) || (found && d >= best)) continue;
            found = object;
            best = d;
        }
        return found;
    };
    if (!m_speaker.empty() && now - m_speakerAt < kSpeakerCountsMs) {
        const game::Object speaker =
            nearestCreature(10, [&](game::Object object) { return game::ObjectName(object) == m_speaker; });
        if (speaker) return speaker;
    }
    if (candidate && game::ObjectIsCreature(candidate)) return candidate;
    if (!bank) return {};
    const game::Object banker = nearestCreature(8, [&](game::Object object) {
        // Calls townsfolk::KindOf directly, bypassing the cached KindOf member.
        return townsfolk::KindOf(TypeNameOf(object), game::ObjectName(object)) == 1;
    });
    return banker ? banker : candidate;
}

void TownsfolkRecorder::OnTick() {
    const int64_t now = Now();
    // Returns unless the 250 ms step or the 1 s scan is due.
    if (now < m_nextStep && now < m_nextScan) return;
    const bool step = now >= m_nextStep;
    const bool scan = now >= m_nextScan;
    // Both times are booked before the switch and world check, so the pace holds while off or out
    // of the world.
    if (step) m_nextStep = now + kStepEveryMs;
    if (scan) m_nextScan = now + kScanEveryMs;
    // Off or out of the world, the bank reading becomes unknown and the shop in progress is
    // dropped, so neither carries into the next session.
    if (!m_record || !game::InWorld()) {
        m_bankKnown = false;
        ResetShop();
        return;
    }
    if (step) {
        // Runs first so a speaker who just opened the bank is already recorded when Bank calls
        // FindKeeper.
        Conversation(now);
        Bank();
        ShopEnd(now);
    }
    if (scan) WalkPast();
}

void TownsfolkRecorder::Conversation(int64_t now) {
    const game::Conversation conversation = game::ReadConversation();
    if (!conversation.open || conversation.speaker.empty()) return;
    m_speaker = conversation.speaker;
    m_speakerAt = now;
}

void TownsfolkRecorder::Bank() {
    const bool shown = game::ContainerWindowShown(game::BankContainerId);
    // Only the change from a known hidden reading to shown passes; every other case just stores
    // the reading. Readings hidden then shown trigger once, shown then shown do not, and the first
    // reading after m_bankKnown was cleared only sets it.
    if (!(shown && m_bankKnown && !m_bankShown)) {
        m_bankShown = shown;
        m_bankKnown = true;
        return;
    }
    // Marked shown before the lookups, so a failed lookup below is not retried for this opening.
    m_bankShown = true;
    int32_t tile[2] = {};
    if (!nav::PlayerTile(tile)) return;
    const game::Object opener = FindKeeper(true);
    if (!opener) {
        log::Info("Shops and Banks: the bank opened, but who opened it was not seen");
        return;
    }
    const int32_t map = game::ObjectMap(opener);
    townsfolk::Person* row = townsfolk::NotePerson(
        map, game::ObjectName(opener), game::ObjectIsCreature(opener) ? TypeNameOf(opener) : std::string(),
        game::ObjectX(opener), game::ObjectY(opener), platform::UnixSeconds());
    if (!row) return;
    // The row is reported changed to the store before its fields are written.
    townsfolk::g_store.Changed(row, true);
    row->bankOpened += 1;
    // A successful opening clears any refusal and records the tile the player stood on.
    row->refused = 0;
    row->isBanker = true;
    row->refusing = false;
    row->standKnown = true;
    row->standX = tile[0];
    row->standY = tile[1];
    const std::string mapName = worldgraph::MapNameOf(map);
    townsfolk::g_learnedLast = text::ShortName(row->name) + " opens the bank, on " + text::ShortName(mapName);
    log::Info("Shops and Banks: %s at %d, %d on %s opened the bank (we stood at %d, %d)",
              text::LogName(row->name).c_str(), row->x, row->y, text::LogName(mapName).c_str(), tile[0], tile[1]);
    RefreshStatus();
}

// The listing is finished after more than 2.5 s without a shop message while the window is open,
// or 0.5 s after it closed. Its wares are then cut to those listed in this opening and stamped.
// Example: last item at 10000 ms, window open; a step at 12600 ms sees 2600 ms of quiet and
// finishes.
void TownsfolkRecorder::ShopEnd(int64_t now) {
    if (m_shopRow == 0) return;
    townsfolk::Person* row = RowBySerial(m_shopRow);
    // The row has left g_people, so the shop in progress is dropped.
    if (!row) {
        ResetShop();
        return;
    }
    const bool open = game::ShopOpen();
    if (m_listingDone) {
        // Once finished, the only work left is resetting when the window closes.
        if (!open) ResetShop();
        return;
    }
    const int64_t idle = now - m_shopActivity;
    if (!(open ? idle > kOpenShopQuietMs : idle > kClosedShopQuietMs)) return;
    m_listingDone = true;
    townsfolk::g_store.Changed(row, true);
    // m_listed is copied into a vector for KeepListed; its names are already lowercase.
    townsfolk_recorder::KeepListed(row->wares, std::vector<std::string>(m_listed.begin(), m_listed.end()));
    row->waresAt = platform::UnixSeconds();
    const std::string mapName = worldgraph::MapNameOf(row->map);
    townsfolk::g_learnedLast = townsfolk_recorder::LearnedShopText(*row, mapName);
    log::Info("%s", townsfolk_recorder::CompletionLine(*row, mapName).c_str());
    RefreshStatus();
    // While the window stays open the row is kept, so KeeperKnown stays true until it closes.
    if (!open) ResetShop();
}

void TownsfolkRecorder::WalkPast() {
    const game::Object me = game::PlayerObject();
    if (!me) {
        RefreshStatus();
        return;
    }
    const int32_t map = game::ObjectMap(me);
    const uint32_t myId = game::ObjectId(me);
    const int64_t unixNow = platform::UnixSeconds();
    for (const game::Object object : game::AllObjects()) {
        // Only creatures that are not characters, are on the player's map and are not the player.
        if ((game::ObjectFlags(object) & 1u) == 0 || !game::ObjectIsCreature(object) ||
            game::ObjectIsCharacter(object) || game::ObjectMap(object) != map || game::ObjectId(object) == myId)
            continue;
        const std::string type = TypeNameOf(object);
        const std::string name = game::ObjectName(object);
        const int32_t kind = KindOf(game::ObjectTypeId(object), type, name);
        // Kind 0 means neither list matched; nameless creatures are skipped as well.
        if (kind == 0 || name.empty()) continue;
        const size_t before = townsfolk::g_people.size();
        townsfolk::Person* row =
            townsfolk::NotePerson(map, name, type, game::ObjectX(object), game::ObjectY(object), unixNow);
        if (!row) continue;
        bool& flag = kind == 1 ? row->isBanker : row->isMerchant;
        // Skips a row that already existed and already has the flag, so only a new row or a new
        // role is written and logged. A known merchant that also matches the banker list is
        // written again, with isBanker set.
        if (townsfolk::g_people.size() <= before && flag) continue;
        townsfolk::g_store.Changed(row, true);
        flag = true;
        const std::string mapName = worldgraph::MapNameOf(map);
        townsfolk::g_learnedLast =
            (kind == 1 ? "a banker, " : "a merchant, ") + text::ShortName(name) + ", on " + text::ShortName(mapName);
        log::Info("Shops and Banks: saw %s (%s) at %d, %d on %s", text::LogName(name).c_str(),
                  text::LogName(type).c_str(), row->x, row->y, text::OneLine(mapName).c_str());
    }
    // The status is refreshed even when the player object is missing.
    RefreshStatus();
}

void TownsfolkRecorder::OnMessage(const net::Message& message) {
    if (!m_record) return;
    const int64_t now = Now();
    net::StartShop shop;
    // A message read as a shop start is not also read as an item; both kinds are dropped outside
    // the world.
    if (net::ReadStartShop(message, shop)) {
        if (game::InWorld()) ShopOpens(shop, now);
        return;
    }
    net::SetItem listing;
    if (net::ReadSetItem(message, listing) && game::InWorld()) Listing(listing, now);
}

void TownsfolkRecorder::ShopOpens(const net::StartShop& shop, int64_t now) {
    game::Object keeper = game::ObjectById(shop.keeper);
    // The keeper named in the message comes first; FindKeeper, without its banker search, is the
    // fallback.
    if (!keeper) keeper = FindKeeper(false);
    int32_t tile[2] = {};
    // The shop in progress is reset so later items are not filed under an earlier keeper.
    if (!keeper || !nav::PlayerTile(tile)) {
        log::Info("Shops and Banks: the shop \"%s\" opened, but its keeper is not in view",
                  text::OneLine(shop.title).c_str());
        ResetShop();
        return;
    }
    const std::string name = game::ObjectName(keeper);
    const int32_t map = game::ObjectMap(keeper);
    const int32_t x = game::ObjectX(keeper);
    const int32_t y = game::ObjectY(keeper);
    const uses::LastUse& use = uses::g_lastUse;
    // Fresh means the last use was outside a container, of something with the keeper's name, and
    // later than the use that opened the current shop.
    bool fresh = !use.inContainer && use.name == name && use.at > m_shopUseStamp;
    // With a shop already being listed, look for the nearest row of the same name on this map
    // within 12 tiles. If that is the current row and the use is not fresh, the message repeats
    // the open shop and is ignored, so the listing goes on.
    if (m_shopRow != 0) {
        const townsfolk::Person* same = nullptr;
        int32_t best = 0;
        for (const townsfolk::Person& row : townsfolk::g_people) {
            if (row.map != map || row.name != name) continue;
            const int32_t d = Chebyshev(row.x, row.y, x, y);
            if (d > 12 || (same && d >= best)) continue;
            same = &row;
            best = d;
        }
        if (same && same->serial == m_shopRow && !fresh) return;
    }
    const bool forGold = townsfolk_recorder::ForGold(shop.kind, shop.currency);
    townsfolk::Person* row = townsfolk::NotePerson(
        map, name, game::ObjectIsCreature(keeper) ? TypeNameOf(keeper) : std::string(), x, y, platform::UnixSeconds());
    if (!row) return;
    townsfolk::g_store.Changed(row, true);
    row->shopOpened += 1;
    row->refused = 0;
    row->isMerchant = true;
    row->standX = tile[0];
    row->standY = tile[1];
    row->refusing = false;
    row->standKnown = true;
    row->shop = shop.title;
    row->buys = shop.firstFlag;
    row->sells = shop.secondFlag;
    row->forGold = forGold;
    // The currency id is kept only for a kind-0 shop that is not for gold, and 0 otherwise.
    row->currency = shop.kind == 0 && !forGold ? static_cast<int32_t>(shop.currency) : 0;
    // ResetShop zeroes m_shopRow and empties m_listed, so it must come before the new shop's
    // fields are set.
    ResetShop();
    m_shopRow = row->serial;
    m_shopUseStamp = use.at;
    m_shopActivity = now;
}

// Non-type items update the takes list. Type items with a count or the listed flag add or update a
// ware. Anything else removes the ware.
void TownsfolkRecorder::Listing(const net::SetItem& listing, int64_t now) {
    townsfolk::Person* row = RowBySerial(m_shopRow);
    if (!row) return;
    const std::string name = learned::views::ShopThingName(listing);
    // The quiet timer restarts even for an item whose name cannot be read.
    m_shopActivity = now;
    if (name.empty()) return;
    // A price above kHighestPrice is cut to it before being narrowed to int64.
    const int64_t price = static_cast<int64_t>(
        std::min<uint64_t>(listing.price, static_cast<uint64_t>(townsfolk_recorder::kHighestPrice)));
    const std::string lower = text::Lower(name);
    const auto sameName = [&](const townsfolk::Ware& ware) { return text::Lower(ware.name) == lower; };
    if (!listing.byType) {
        townsfolk::g_store.Changed(row, true);
        const auto found = std::find_if(row->takes.begin(), row->takes.end(), sameName);
        if (found != row->takes.end()) {
            // A zero price leaves the known price in place.
            if (listing.price != 0) found->price = price;
        } else {
            // At kMostTakes the oldest entry is dropped to make room.
            if (row->takes.size() >= townsfolk::kMostTakes) row->takes.erase(row->takes.begin());
            row->takes.push_back({name, price});
        }
        return;
    }
    if (listing.count != 0 || listing.listed) {
        townsfolk::g_store.Changed(row, true);
        row->waresAt = platform::UnixSeconds();
        const auto found = std::find_if(row->wares.begin(), row->wares.end(), sameName);
        // A new ware is dropped once kMostWares are held, but its name is still marked listed, so
        // an existing ware is not cut by ShopEnd.
        if (found != row->wares.end())
            found->price = price;
        else if (row->wares.size() < townsfolk::kMostWares)
            row->wares.push_back({name, price});
        m_listed.insert(lower);
        return;
    }
    // Count 0 and not listed: the ware leaves both the row and this opening's list.
    m_listed.erase(lower);
    std::erase_if(row->wares, sameName);
    townsfolk::g_store.Changed(row, true);
}

void TownsfolkRecorder::OnLoad(Config& section) {
    m_record = section.Int("record", 1) != 0;
    townsfolk::g_bankerKinds = section.Text("banker_kinds", kDefaultBankers);
    townsfolk::g_merchantKinds = section.Text("merchant_kinds", kDefaultMerchants);
    text::CopyCut(m_bankerEdit, sizeof m_bankerEdit, townsfolk::g_bankerKinds);
    text::CopyCut(m_merchantEdit, sizeof m_merchantEdit, townsfolk::g_merchantKinds);
    RefreshStatus();
}

void TownsfolkRecorder::OnSave(Config& section) {
    // Fields are taken only with the menu closed, comparing just their first kEditSize - 1
    // characters, so a list longer than the buffer is not replaced by its cut copy.
    if (!overlay::MenuOpen()) {
        const size_t most = townsfolk_recorder::kEditSize - 1;
        if (townsfolk::g_bankerKinds.substr(0, most) != m_bankerEdit) townsfolk::g_bankerKinds = m_bankerEdit;
        if (townsfolk::g_merchantKinds.substr(0, most) != m_merchantEdit) townsfolk::g_merchantKinds = m_merchantEdit;
    }
    section.SetInt("record", m_record ? 1 : 0);
    section.SetText("banker_kinds", townsfolk::g_bankerKinds);
    section.SetText("merchant_kinds", townsfolk::g_merchantKinds);
}

void TownsfolkRecorder::OnMenu() {
    overlay::DescriptionLine(
        "Nothing in the game client lists the banks and the shops, so they are learned: a banker or a shopkeeper "
        "you walk past is written down, and so is whoever opens the bank or a shop for you - with what the shop "
        "sells. The map shows them, and the Prices tab of Knowledge says who sells and buys what. This page only "
        "watches.");
    if (!townsfolk::g_learnedLast.empty()) ImGui::TextDisabled("Learned last: %s", townsfolk::g_learnedLast.c_str());
    Knowledge::ShopsAndBanksPage();
    overlay::SectionHeading("How they are recognised");
    ImGui::InputText("Kinds that are bankers", m_bankerEdit, sizeof m_bankerEdit);
    // Takes effect once the field loses focus after an edit; KindOf then sees changed joined lists
    // and empties its cache.
    if (ImGui::IsItemDeactivatedAfterEdit()) townsfolk::g_bankerKinds = m_bankerEdit;
    ImGui::InputText("Kinds that are merchants", m_merchantEdit, sizeof m_merchantEdit);
    if (ImGui::IsItemDeactivatedAfterEdit()) townsfolk::g_merchantKinds = m_merchantEdit;
    overlay::HelpMarker(
        "Comma-separated name fragments, looked for in the name of the NPC's kind in the game's data (\"Night Elf "
        "Banker\", \"Port Shopkeeper\") and in its own name. Whoever matches is written down as you walk past. A "
        "blacksmith or an innkeeper who trades is learned the other way: the first time its shop opens. What you "
        "type counts once you leave the field.");
    overlay::DescriptionLine(
        "One list for every settings profile. What a merchant sells is what its window showed the last time it was "
        "open; what it pays is noted for the things you carried then.");
}

// Runs during static initialisation: points the price book at ShopKeeperKnown and registers the
// factory that makes the module.
const bool g_townsfolkRecorderRegistered = [] {
    price_book::g_shopKeeperKnown = &townsfolk_recorder::ShopKeeperKnown;
    internal::RegisterFactory(&internal::MakeModule<TownsfolkRecorder>, "TownsfolkRecorder");
    return true;
}();

}  // namespace

// False until a recorder exists and again after it is destroyed.
bool ashen::townsfolk_recorder::ShopKeeperKnown() { return g_live && g_live->KeeperKnown(); }
