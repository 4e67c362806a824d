// Fuzzes learned stores through the settings files, and checks round trips.
//
// The input's first part (up to a line "==") is the world file as the game
// finds it at start; the section "Shared" is assumed before its first line.
// Four stores read it: three share the section "Shared" (a keyed store with a
// nested list that shares rows, a log store without a key, a private store
// whose key is found by scanning), one keeps its rows by their own numbers in
// "Own". The rest of the input is a list of steps: rows recorded, changed,
// erased and taken from elsewhere, saves, failing writes of the world file,
// reloads of the settings and starts afresh.
//
// Checked: whatever a save wrote reads back, into stores made afresh, as the
// rows and records the stores hold; a reload of the settings, after saves that
// failed or not, leaves every store's rows as they were; and a start afresh
// after a save that reached the disk finds exactly what the stores held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"
#include "fuzz/settings_files.h"
#include "learned/nested_lists.h"
#include "learned/row_text.h"
#include "learned/store.h"

namespace {

namespace record = ashen::record;
namespace settings = ashen::settings;
namespace platform = ashen::platform;
using ashen::learned::Options;
using ashen::learned::Store;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// ---- the rows ---------------------------------------------------------------------

struct Row {
    std::string name;
    int64_t count = 0;
    int64_t seen = 0;
    std::vector<townsfolk::Ware> wares;
};

// Stores that share a section give their nested lists names of their own.
template <char kNested>
void RowFields(record::Fields& fields, Row& row) {
    static const char name[2] = {kNested, 0};
    fields.Text("name", row.name);
    fields.Count("count", row.count, 1000000, false);
    fields.Count("seen", row.seen, 4102444800, true);
    std::string wares = fields.m_mode == record::kRead ? std::string() : record::NestedListText(row.wares, townsfolk::WareFields);
    fields.Extra(name, wares);
    if (fields.m_mode == record::kRead) townsfolk::ReadWares(wares, row.wares, false);
}

struct MapName {
    int number = 0;
    std::string name;
};

void MapNameFields(record::Fields& fields, MapName& row) {
    fields.OwnId(row.number);
    fields.Text("name", row.name);
}

bool SameName(const Row& a, const Row& b) { return a.name == b.name; }

template <char kNested>
Options<Row> Shared(const char* list, int capacity) {
    Options<Row> options;
    options.title = "Shared";
    options.list = list;
    options.capacity = capacity;
    options.fields = RowFields<kNested>;
    options.minCells = 3;
    options.keep = [](Row& row) { return !row.name.empty(); };
    return options;
}

Options<Row> Keyed() {
    Options<Row> options = Shared<'w'>("r", 40);
    options.sameKey = SameName;
    options.keyText = [](const Row& row) { return row.name; };
    options.mergeRecorded = [](Row& kept, const Row& incoming) { kept.count = incoming.count; };
    options.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
    return options;
}

Options<Row> Log() { return Shared<'v'>("c", 30); }

Options<Row> Private() {
    Options<Row> options = Shared<'u'>("p", 20);
    options.sameKey = SameName;
    options.mergeRecorded = [](Row& kept, const Row& incoming) { kept = incoming; };
    options.isPrivate = true;
    return options;
}

Options<MapName> Own() {
    Options<MapName> options;
    options.title = "Own";
    options.list = "map";
    options.capacity = 50;
    options.fields = MapNameFields;
    options.minCells = 1;
    options.sameKey = [](const MapName& a, const MapName& b) { return a.number == b.number; };
    options.keyText = [](const MapName& row) { return std::to_string(row.number); };
    options.mergeRecorded = [](MapName& kept, const MapName& incoming) { kept.name = incoming.name; };
    return options;
}

struct Stores {
    std::unique_ptr<Store<Row>> keyed = std::make_unique<Store<Row>>(Keyed());
    std::unique_ptr<Store<Row>> log = std::make_unique<Store<Row>>(Log());
    std::unique_ptr<Store<Row>> scanned = std::make_unique<Store<Row>>(Private());
    std::unique_ptr<Store<MapName>> own = std::make_unique<Store<MapName>>(Own());

    // Loaded as the host loads them: only such stores are saved.
    void LoadAll() { ashen::learned::LoadAllStores(); }
    // Loaded one by one, beside the stores of the game.
    void LoadEach() {
        keyed->Load();
        log->Load();
        scanned->Load();
        own->Load();
    }
};

// What a store holds, as its texts: every row in full, the removed-row and
// origin records.
template <class T>
std::vector<std::string> Held(Store<T>& store) {
    std::vector<std::string> texts;
    for (const T& row : store.m_rows) texts.push_back(store.RowText(row, record::kWrite));
    // Rows with numbers of their own are read in the order of their numbers.
    if (store.HasOwnIds()) std::sort(texts.begin(), texts.end());
    texts.push_back("--");
    for (const auto& gone : store.m_gone)
        texts.push_back(record::Decimal(gone.removedAt) + " " + record::Decimal(gone.restoredAt) + " " +
                        store.RowText(gone.row, record::kWriteShared));
    texts.push_back("--");
    for (const auto& [fingerprint, origin] : store.m_origins)
        texts.push_back(ashen::learned::detail::Hex16(fingerprint) + " " + record::Decimal(origin.kind) + " " + origin.from);
    return texts;
}

std::vector<std::vector<std::string>> Held(Stores& stores) {
    return {Held(*stores.keyed), Held(*stores.log), Held(*stores.scanned), Held(*stores.own)};
}

// ---- the files --------------------------------------------------------------------

const std::string& Folder() { return fuzz::Folder("tarnwick-fuzz-stores"); }

bool g_worldWritesFail = false;

void UseFaults() {
    const std::string log = Folder() + "Tarnwick.log";
    const std::string temporary = Folder() + "Tarnwick.world.ini.tmp";
    platform::UseFileFault([log, temporary](const std::string& operation, const std::string& path) -> uint32_t {
        if (operation == "append" && path == log) return platform::kErrorAccessDenied;
        if (g_worldWritesFail && operation == "write" && path == temporary) return platform::kErrorDiskFull;
        return platform::kOk;
    });
}

void StartSettings() { fuzz::StartSettings(Folder() + "Tarnwick.ini"); }

// ---- the steps ----------------------------------------------------------------------

class Steps {
public:
    Steps(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string Text() {
        const size_t length = Byte() % 12;
        std::string text;
        for (size_t i = 0; i < length; ++i) text += static_cast<char>(Byte());
        return text;
    }
    std::string Name() {
        std::string name = Text();
        return name.empty() ? std::string("x") : name;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

Row MakeRow(Steps& steps) {
    Row row;
    row.name = steps.Name();
    row.count = steps.Byte() * 1000;
    row.seen = 1700000000 + steps.Byte() * 3600;
    for (int i = steps.Byte() % 3; i > 0; --i) row.wares.push_back({steps.Name(), steps.Byte()});
    return row;
}

template <class T>
void EraseFirst(Store<T>& store) {
    if (store.m_rows.empty()) return;
    store.m_rows.erase(store.m_rows.begin());
    store.Changed(nullptr, true);
}

// Saves every store and the settings, as the host does.
void Save(Stores& stores, int64_t now) {
    stores.keyed->ForgetOldGone(now);
    ashen::learned::SaveAllStores(static_cast<uint64_t>(now), true);
    settings::SaveAll();
}

// Stores made afresh on the settings as they are read now hold what `stores` hold.
void CheckReadBack(Stores& stores) {
    Stores fresh;
    fresh.LoadEach();
    Check(Held(fresh) == Held(stores));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ForgetLogAtEnd forget(Folder());
    for (const char* name : {"Tarnwick.ini", "Tarnwick.world.ini", "Tarnwick.world.ini.bak", "Tarnwick.world.ini.damaged"})
        platform::Delete(Folder() + name);
    g_worldWritesFail = false;
    UseFaults();

    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find("\n==\n");
    if (split == std::string::npos) split = input.size();
    platform::WriteWhole(Folder() + "Tarnwick.world.ini", "[Shared]\n" + input.substr(0, split), false);
    const size_t stepsAt = split == input.size() ? size : split + 4;
    Steps steps(data + stepsAt, size - stepsAt);

    StartSettings();
    auto stores = std::make_unique<Stores>();
    stores->LoadAll();
    // Rows of a later format are read only: the round trips need the others.
    if (stores->keyed->m_readOnly || stores->log->m_readOnly || stores->scanned->m_readOnly || stores->own->m_readOnly)
        return 0;

    int64_t now = 1700000000;
    for (int step = 0; steps.More() && step < 64; ++step) {
        now += 60;
        switch (steps.Byte() % 12) {
        case 0: stores->keyed->AddOrMerge(MakeRow(steps)); break;
        case 1: stores->log->AddOrMerge(MakeRow(steps)); break;
        case 2: stores->scanned->AddOrMerge(MakeRow(steps)); break;
        case 3: stores->own->AddOrMerge(MapName{steps.Byte() * 7, steps.Name()}); break;
        case 4:
            switch (steps.Byte() % 4) {
            case 0: EraseFirst(*stores->keyed); break;
            case 1: EraseFirst(*stores->log); break;
            case 2: EraseFirst(*stores->scanned); break;
            default: EraseFirst(*stores->own); break;
            }
            break;
        case 5:
            if (!stores->keyed->m_rows.empty()) {
                Row& row = stores->keyed->m_rows[steps.Byte() % stores->keyed->m_rows.size()];
                row.count = steps.Byte();
                row.seen = now;
                stores->keyed->Changed(&row, true);
            }
            break;
        case 6: stores->keyed->NoteRemovals(now); break;
        case 7: {
            // A row from elsewhere: a sound one, or any text at all.
            Row row = MakeRow(steps);
            const std::string text =
                steps.Byte() % 2 ? record::RowToText(RowFields<'w'>, row, record::kWrite) : steps.Text();
            stores->keyed->Take(text, 1 + steps.Byte() % 2, steps.Text(), now);
            break;
        }
        case 8:
            Save(*stores, now);
            CheckReadBack(*stores);
            break;
        case 9:
            g_worldWritesFail = !g_worldWritesFail;
            break;
        case 10: {
            // The settings loaded again, as a profile switch does.
            Save(*stores, now);
            const auto before = Held(*stores);
            settings::LoadAll();
            ashen::learned::LoadAllStores();
            Check(Held(*stores) == before);
            break;
        }
        default: {
            // The game started afresh after a save that reached the disk.
            g_worldWritesFail = false;
            Save(*stores, now);
            const auto before = Held(*stores);
            stores.reset();
            StartSettings();
            stores = std::make_unique<Stores>();
            stores->LoadAll();
            Check(Held(*stores) == before);
            break;
        }
        }
    }
    g_worldWritesFail = false;
    Save(*stores, now);
    CheckReadBack(*stores);
    return 0;
}
