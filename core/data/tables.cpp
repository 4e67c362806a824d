/*
 * Holds the data folder, a generation counter and nine lazily read record tables, each in a slot
 * that is never destroyed. Preload, on a worker thread, claims unread slots under their locks and
 * fills each slot's read-ahead copy. RecordTable, on the game's thread, either claims a slot first
 * and reads it itself, or waits on the lock and adopts the read-ahead copy when it came from the
 * current folder. SetFolder resets every slot and raises the generation.
 */
#include "core/data/tables.h"

#include <array>

#include "core/platform/platform.h"

namespace ashen::data {

namespace {

struct TableInfo {
    const char* file;
    const char* title;
    uint32_t start;  // the bytes before the first record
};

// The order must match the index constants kObjectTypes to kEffects; start is passed to
// RecordFile::Read.
constexpr std::array<TableInfo, kRecordTableCount> kTables = {{
    {"Data07", "Object types", 4},
    {"Data09", "Map tiles", 4},
    {"Data13", "Skills", 16},
    {"Data16", "Spells", 8},
    {"Data22", "Professions", 4},
    {"Data23", "Races", 4},
    {"Data27", "Books", 4},
    {"Data15", "Particles", 4},
    {"Data18", "Effects", 4},
}};

// Books and Particles are absent, so they are only read at first use.
constexpr int32_t kReadAheadOrder[] = {kObjectTypes, kSpells, kSkills, kMapTiles, kProfessions, kRaces, kEffects};

// Never destroyed: a read-ahead still running when the process ends must not
// find its table gone.
std::array<RecordTableSlot, kRecordTableCount>& Slots() {
    static auto* slots = new std::array<RecordTableSlot, kRecordTableCount>;
    return *slots;
}

const RecordFile& EmptyFile() {
    static const auto* empty = new RecordFile;
    return *empty;
}

std::string& KeptFolder() {
    static auto* folder = new std::string;
    return *folder;
}

uint64_t g_generation = 0;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsTable(int32_t index) { return index >= 0 && index < kRecordTableCount; }

}  // namespace

std::string Folder() {
    std::string& kept = KeptFolder();
    if (!kept.empty()) return kept;
    std::string path = platform::ExecutablePath();
    const size_t separator = path.find_last_of("\\/");
    path.resize(separator == std::string::npos ? 0 : separator + 1);
    kept = path + "Data\\";
    return kept;
}

uint64_t Generation() { return g_generation; }

void SetFolder(const std::string& folder) {
    std::string& kept = KeptFolder();
    // An empty folder stays empty here, so the next Folder() computes the executable-based default
    // again.
    kept = folder;
    if (!kept.empty() && !IsSeparator(kept.back())) kept += '/';
    ++g_generation;
    for (RecordTableSlot& slot : Slots()) {
        std::lock_guard<std::mutex> hold(slot.lock);
        slot.state.store(NotRead);
        slot.ahead.Clear();
        slot.loaded.Clear();
        slot.taken = false;
    }
}

const RecordFile& RecordTable(int32_t index) {
    if (!IsTable(index)) return EmptyFile();
    RecordTableSlot& slot = Slots()[static_cast<size_t>(index)];
    if (slot.taken) return slot.loaded;
    slot.taken = true;
    const TableInfo& info = kTables[static_cast<size_t>(index)];
    int32_t expected = NotRead;
    // Winning the swap means the read-ahead never claimed the slot; its own swap will now fail and
    // skip it, so this read needs no lock.
    if (slot.state.compare_exchange_strong(expected, Read)) {
        slot.loaded.Read(Folder() + info.file, info.start);
        return slot.loaded;
    }
    // The read-ahead has this table: wait for it, then adopt what it read
    // when it read from the folder in use.
    std::lock_guard<std::mutex> hold(slot.lock);
    const std::string folder = Folder();
    // A copy read from an earlier folder is discarded and the table is read again from the current
    // one.
    if (slot.state.load() == Preloaded && slot.aheadFolder == folder)
        slot.loaded = std::move(slot.ahead);
    else
        slot.loaded.Read(folder + info.file, info.start);
    slot.ahead.Clear();
    slot.state.exchange(Read);
    return slot.loaded;
}

std::string RecordTableFile(int32_t index) { return IsTable(index) ? kTables[static_cast<size_t>(index)].file : ""; }

std::string RecordTableTitle(int32_t index) {
    return IsTable(index) ? kTables[static_cast<size_t>(index)].title : "";
}

void Preload(const std::string& folder) {
    for (int32_t index : kReadAheadOrder) {
        RecordTableSlot& slot = Slots()[static_cast<size_t>(index)];
        std::lock_guard<std::mutex> hold(slot.lock);
        int32_t expected = NotRead;
        // Skips a slot the game's thread already claimed or one read ahead before. The lock is
        // held for the whole read, which is what RecordTable waits on.
        if (!slot.state.compare_exchange_strong(expected, Preloading)) continue;
        const TableInfo& info = kTables[static_cast<size_t>(index)];
        slot.aheadFolder = folder;
        slot.ahead.Read(folder + info.file, info.start);
        slot.state.exchange(Preloaded);
    }
}

}  // namespace ashen::data
