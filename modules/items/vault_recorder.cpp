// VaultRecorder: every 250 ms, each open window of a container standing in
// the world is read and its watch moves on: opening, settled, changing,
// committed, closed. No page, no settings, no switch.
#include "modules/items/vault_recorder.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/data/item_info.h"
#include "core/data/item_kinds.h"
#include "core/data/tables.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/text/text.h"

namespace vault_recorder {

namespace {

namespace game = ashen::game;
namespace data = ashen::data;

// Reinterprets the object id's bits as signed, so an id above INT32_MAX comes out negative; the
// same cast is used when a watch's object id is compared in OnTick, so the two agree.
int32_t Signed(uint32_t id) { return static_cast<int32_t>(id); }

// A field of the type's record in the client's object types; 0 when absent.
int32_t TypeField(int32_t typeId, const char* field) {
    // Looks the row up by type id and reads the named integer field, falling back to 0 when the
    // field is absent.
    return data::RecordTable(data::kObjectTypes).Row(typeId).Int(field, 0);
}

}  // namespace

void SortCanonical(std::vector<vaults::Thing>& things) {
    // An empty `inside` sorts before any name, so things lying in the vault itself come first;
    // stable_sort keeps the client's order among things equal in all three keys.
    std::stable_sort(things.begin(), things.end(), [](const vaults::Thing& a, const vaults::Thing& b) {
        if (a.inside != b.inside) return a.inside < b.inside;
        if (a.slot != b.slot) return a.slot < b.slot;
        return a.id < b.id;
    });
}

bool SameContents(const std::vector<vaults::Thing>& a, const std::vector<vaults::Thing>& b) {
    // The four-iterator std::equal also compares lengths. Id, value, kind and the container flag
    // are left out, so swapping one object for another of the same type, count, cell and name
    // reads as no change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const vaults::Thing& x, const vaults::Thing& y) {
        return x.type == y.type && x.count == y.count && x.slot == y.slot && x.inside == y.inside && x.name == y.name;
    });
}

std::vector<vaults::Thing> ReadContents(uint32_t vaultId) {
    std::vector<vaults::Thing> things;
    std::map<uint32_t, std::string> containerNames;
    // Depth 1 reads the vault's window and the windows of containers directly in it.
    for (const game::Item& item : game::ContainerContents(vaultId, 1)) {
        vaults::Thing thing;
        thing.id = Signed(item.objectId);
        thing.type = item.typeId;
        thing.name = item.name;
        // A count of 0 or less is taken as one thing: a reported 0 becomes 1.
        thing.count = std::max(item.count, 1);
        thing.slot = item.slot;
        // A missing or negative cost is stored as 0.
        thing.value = std::max(TypeField(item.typeId, "cost"), 0);
        thing.kind = data::KindLabel(data::ItemInfo(item).kind);
        thing.container = game::ObjectIsContainer(game::ObjectById(item.objectId));
        // A thing whose container is not the vault lies in a nested container. It gets that
        // container's name only if the container was listed before it; otherwise it is "a
        // container".
        if (item.containerId != vaultId) {
            const auto name = containerNames.find(item.containerId);
            thing.inside = name != containerNames.end() ? name->second : "a container";
        }
        // Recorded after the thing itself, so that things listed later in this container find its
        // name.
        if (thing.container) containerNames[item.objectId] = item.name;
        things.push_back(std::move(thing));
    }
    return things;
}

vaults::Totals BackpackTotals() {
    const uint32_t player = game::PlayerObjectId();
    // Id 0 means there is no player object, which gives empty totals.
    if (player == 0) return {};
    std::vector<vaults::Thing> things;
    // Only type, name and count are filled, because CountThings totals by (type, name).
    for (const game::Item& item : game::ContainerContents(player, 3)) {
        vaults::Thing thing;
        thing.type = item.typeId;
        thing.name = item.name;
        thing.count = std::max(item.count, 1);
        things.push_back(std::move(thing));
    }
    return vaults::CountThings(things);
}

int32_t CellsOf(uint32_t objectId, int32_t typeId) {
    // The client's capacity wins when positive. Otherwise the type's "slots" field is used, and -1
    // when neither is positive: client 0 and slots 20 give 20, both 0 give -1.
    const int32_t client = game::ContainerCapacity(objectId);
    if (client > 0) return client;
    const int32_t slots = TypeField(typeId, "slots");
    return slots > 0 ? slots : -1;
}

std::string ChangeLine(const vaults::Change& change, const std::string& key) {
    // For a change of kind "deposit", count 3 and name "arrows" this reads "Vaults: deposit 3
    // arrows (key)"; OneLine keeps a stray line break in a name out of the log.
    return ashen::text::OneLine("Vaults: " + change.kind + " " + std::to_string(change.count) + " " + change.name +
                                " (" + key + ")");
}

bool StoreVault(const vaults::Watch& watch, const std::vector<vaults::Thing>& things, int64_t now,
                const std::string& seenBy) {
    auto& store = vaults::g_store;
    const vaults::Vault* stored = nullptr;
    // A linear search for the stored row under the watch's key.
    for (const vaults::Vault& row : store.m_rows) {
        if (row.key == watch.key) {
            stored = &row;
            break;
        }
    }
    const bool same = stored && SameContents(stored->items, things);
    // With the same contents, a row from the site is always rewritten so that the local reading
    // replaces it. Otherwise the write is skipped inside kRewriteSeconds: seen at 1000 and now
    // 1030 skips, while now 1061 rewrites to refresh `seen`.
    if (same && !stored->from_site && ashen::record::SaturatingSub(now, stored->seen) < kRewriteSeconds) return false;
    vaults::Vault row = watch.vault;
    // The watch's row carries no label, so the stored label is carried over.
    row.label = stored ? stored->label : std::string();
    row.items = things;
    row.seen = now;
    row.seen_by = seenBy;
    row.from_site = false;
    // A refresh of unchanged contents keeps the stored change time, so only a real difference
    // moves `changed`.
    row.changed = same ? stored->changed : now;
    store.AddOrMerge(row);
    return true;
}

void Commit(vaults::Watch& watch, const vaults::Totals& backpack, int64_t now, const std::string& seenBy) {
    std::vector<vaults::Change> changes =
        vaults::DescribeChanges(watch.previous, watch.current, watch.backpack, backpack, now);
    for (const vaults::Change& change : changes) ashen::log::Info("%s", ChangeLine(change, watch.key).c_str());
    // Counts every change ever described, including those trimmed below.
    watch.appended += changes.size();
    watch.changes.insert(watch.changes.end(), std::make_move_iterator(changes.begin()),
                         std::make_move_iterator(changes.end()));
    // Keeps only the newest kMostChanges: 498 kept plus 5 new make 503, so the first 3 are erased.
    if (watch.changes.size() > kMostChanges)
        watch.changes.erase(watch.changes.begin(),
                            watch.changes.begin() + static_cast<std::ptrdiff_t>(watch.changes.size() - kMostChanges));
    // The committed contents and backpack become the base the next change is described against.
    watch.previous = watch.current;
    watch.backpack = backpack;
    ++watch.commits;
    watch.pending = false;
    // The result is ignored; a skipped write here only means the store already holds these
    // contents.
    StoreVault(watch, watch.current, now, seenBy);
}

}  // namespace vault_recorder

namespace {

using namespace vault_recorder;
namespace game = ashen::game;

class VaultRecorder : public ashen::Module {
public:
    const char* Title() override { return "Vaults"; }
    const char* Name() override { return "Vaults"; }
    int Kind() override { return 1; }
    bool Listed() override { return false; }
    int StateNow() override { return 2; }
    int RunOrder() override { return 1100; }
    void OnTick() override;

private:
    // The totals now, kept as the last read in the world.
    const vaults::Totals& ReadBackpack() {
        // Stored as well as returned, so that Close can still describe a commit after the world is
        // gone.
        m_lastBackpack = BackpackTotals();
        return m_lastBackpack;
    }
    void Restart(vaults::Watch& watch, const std::string& key, game::Object object, std::vector<vaults::Thing> things,
                 const std::string& server, uint64_t now);
    void Look(vaults::Watch& watch, std::vector<vaults::Thing> things, uint64_t now);
    // Commits what is pending, then closes the watch.
    void Close(vaults::Watch& watch, bool inWorld);

    // In milliseconds since start; no pass runs before it.
    uint64_t m_nextPass = 0;
    // What the world showed last while the player was in it: the backpack
    // totals and the character. A commit at leaving the world is described
    // and signed with them, the world being gone by then.
    vaults::Totals m_lastBackpack;
    // The last non-empty character name seen in the world, used to sign stored rows.
    std::string m_character;
};

void VaultRecorder::OnTick() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    if (now < m_nextPass) return;
    // The next pass is set from this pass's time, not from the old deadline, so passes stay at
    // least kPassEveryMs apart.
    m_nextPass = now + vault_recorder::kPassEveryMs;
    // Out of the world, each open watch is closed; a pending change is committed with the last
    // backpack totals.
    if (!game::InWorld()) {
        for (auto& [key, watch] : vaults::g_watches)
            if (watch.open) Close(watch, false);
        return;
    }
    const std::string server = game::ServerName();
    // Only a non-empty name replaces the kept one, so a blank read during loading leaves it in
    // place.
    if (const std::string character = game::CharacterName(); !character.empty()) m_character = character;
    // The keys found open in this pass; any open watch missing from it is closed below.
    std::set<std::string> seen;
    for (const uint32_t id : game::OpenContainers(false)) {
        const game::Object object = game::ObjectById(id);
        // Skips non-containers, characters, creatures and objects with ObjectTypeFlag21.
        if (!object || !game::ObjectIsContainer(object) || game::ObjectTypeFlag21(object) ||
            game::ObjectIsCharacter(object) || game::ObjectIsCreature(object))
            continue;
        // Skips a container whose item has a positive containerId, that is, one inside another
        // object; only containers without one are watched.
        if (static_cast<int32_t>(game::MakeItem(object).containerId) > 0) continue;
        if (!game::ContainerWindowOpen(id)) continue;
        // The key depends only on server, map and tile, so two containers on one tile share a
        // watch.
        const std::string key =
            vaults::KeyOf(server, game::ObjectMap(object), game::ObjectX(object), game::ObjectY(object));
        seen.insert(key);
        // operator[] creates an empty watch the first time a key is met.
        vaults::Watch& watch = vaults::g_watches[key];
        watch.key = key;
        std::vector<vaults::Thing> things = ReadContents(id);
        // Sorted before comparing, so a change in the client's listing order alone does not count
        // as a change of contents.
        SortCanonical(things);
        // A watch that is closed, or whose key now holds a different object, starts over;
        // otherwise the reading moves the open watch on.
        if (!watch.open || watch.objectId != static_cast<int32_t>(id))
            Restart(watch, key, object, std::move(things), server, now);
        else
            Look(watch, std::move(things), now);
    }
    bool pending = false;
    for (auto& [key, watch] : vaults::g_watches) {
        // A watch whose window is no longer open is closed while still in the world, so its
        // pending change is committed with the backpack read now.
        if (watch.open && !seen.count(key)) Close(watch, true);
        pending = pending || (watch.open && watch.pending);
    }
    // Kept fresh while a change waits, for a commit after leaving the world.
    if (pending) ReadBackpack();
}

void VaultRecorder::Restart(vaults::Watch& watch, const std::string& key, game::Object object,
                            std::vector<vaults::Thing> things, const std::string& server, uint64_t now) {
    // The whole watch is reset, so the committed base and kept changes of an earlier opening do
    // not carry over; the store keeps the vault's row.
    watch = vaults::Watch{};
    watch.key = key;
    watch.objectId = static_cast<int32_t>(game::ObjectId(object));
    watch.open = true;
    watch.openedAt = now;
    watch.current = std::move(things);
    vaults::Vault& row = watch.vault;
    row.key = key;
    row.server = server;
    row.map = game::ObjectMap(object);
    row.x = game::ObjectX(object);
    row.y = game::ObjectY(object);
    row.type = game::ObjectTypeId(object);
    row.name = game::ObjectName(object);
    row.cells = vaults::HeldCells(CellsOf(game::ObjectId(object), row.type));
}

void VaultRecorder::Look(vaults::Watch& watch, std::vector<vaults::Thing> things, uint64_t now) {
    // Unix seconds go to the store; `now` (milliseconds since start) times the settling and
    // committing.
    const int64_t unixNow = ashen::platform::UnixSeconds();
    const bool same = SameContents(things, watch.current);
    // Until settled, each reading replaces the current one. Settling needs two equal readings in a
    // row at least kSettleMs after opening: opened at 1000, readings differ at 1250 and match at
    // 1500 (too early, 500 ms) and again at 1750, where it settles.
    if (!watch.settled) {
        watch.current = std::move(things);
        if (!same || now - watch.openedAt < kSettleMs) return;
        watch.settled = true;
        // The first settled contents become the committed base without describing any change.
        watch.previous = watch.current;
        watch.backpack = ReadBackpack();
        ++watch.commits;
        watch.opening = true;
        StoreVault(watch, watch.current, unixNow, m_character);
    } else if (!same) {
        // Each new difference restarts the timer, so a commit waits until the contents stop
        // changing.
        watch.current = std::move(things);
        watch.changedAt = now;
        watch.pending = true;
    } else if (watch.pending) {
        // With the last change at 5000, the commit comes at the first pass at or after 6200.
        if (now - watch.changedAt >= kCommitMs) Commit(watch, ReadBackpack(), unixNow, m_character);
    } else {
        // Unchanged with nothing pending: the row is offered for a refresh, which StoreVault skips
        // within kRewriteSeconds.
        StoreVault(watch, things, unixNow, m_character);
    }
}

void VaultRecorder::Close(vaults::Watch& watch, bool inWorld) {
    // A watch that never settled closes without storing; a pending change is committed first, with
    // the backpack read now if in the world, else the last totals kept.
    if (watch.settled && watch.pending)
        Commit(watch, inWorld ? ReadBackpack() : m_lastBackpack, ashen::platform::UnixSeconds(), m_character);
    watch.open = false;
}

// Runs during static initialisation, so the module is registered before any code asks for it by
// name.
const bool g_vaultRecorderRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<VaultRecorder>, "VaultRecorder");
    return true;
}();

}  // namespace
