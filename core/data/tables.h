// The client's data folder, the data generation and the nine named-field
// record tables, each read at most once per folder: by the read-ahead on a
// worker thread while the game starts, or on the game's thread at first use.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/data/record_file.h"

namespace ashen::data {

// Table indices, in the order callers pass them.
inline constexpr int32_t kObjectTypes = 0;
inline constexpr int32_t kMapTiles = 1;
inline constexpr int32_t kSkills = 2;
inline constexpr int32_t kSpells = 3;
inline constexpr int32_t kProfessions = 4;
inline constexpr int32_t kRaces = 5;
inline constexpr int32_t kBooks = 6;
inline constexpr int32_t kParticles = 7;
inline constexpr int32_t kEffects = 8;
inline constexpr int32_t kRecordTableCount = 9;

enum TableState : int32_t { NotRead = 0, Preloading = 1, Preloaded = 2, Read = 3 };

// One record table's files and the lock that orders the read-ahead against
// the game's thread.
struct RecordTableSlot {
    RecordFile loaded;         // what RecordTable hands out; never moves
    RecordFile ahead;          // filled by the read-ahead only
    std::string aheadFolder;   // the folder the read-ahead read from
    std::mutex lock;
    std::atomic<int32_t> state{NotRead};
    bool taken = false;        // the game's thread has read or adopted it
};

// The client data folder: the game executable's folder followed by "Data\",
// ending in a separator. Computed once; game thread.
std::string Folder();
// The data generation: caches of client data rebuild when it changes.
uint64_t Generation();
// Replaces the data folder ('/' added when it lacks a final separator),
// raises the generation and empties every record table.
void SetFolder(const std::string& folder);

// The table with that index, read on first use; game thread only. An index
// outside 0..8 gives one empty file. The reference stays valid for good.
const RecordFile& RecordTable(int32_t index);
// The table's file name ("Data07" ...) and title ("Object types" ...); empty
// for an index outside the tables.
std::string RecordTableFile(int32_t index);
std::string RecordTableTitle(int32_t index);

// Reads ahead, from `folder`, the tables 0, 3, 2, 1, 4, 5, 8 in that order,
// skipping any the game's thread has already taken. Runs on a worker thread.
void Preload(const std::string& folder);

}  // namespace ashen::data
