// Container contents: the rows of what lies in a container, each with its
// item kind; the memory of the contents of every container window the player
// had open under the bank, the shared bank or the backpack; the gathering of
// one container's rows, from its open window or from memory, with one level
// of containers inside it; and the summary of what lies directly in it.
// Game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/game/containers.h"

namespace ashen::data {

// One thing in a container.
struct ContentRow {
    int32_t objectId = 0;
    int32_t typeId = 0;
    std::string name;
    int32_t count = 1;        // at least 1
    int32_t containerId = 0;
    int32_t slot = 0;
    bool flagBit3 = false;    // from the item information
    bool isContainer = false; // as the client knows the object now
    int32_t kind = 0;
    int32_t purpose = 0;
};

// What is remembered of one container.
struct KnownContents {
    std::string name;
    uint64_t seenAt = 0;  // MsSinceStart when it was seen
    std::vector<ContentRow> rows;
};

// The remembered containers by object id. Whoever shows them empties it
// when the player leaves the world.
extern std::map<int32_t, KnownContents> g_knownContents;

// The caller's state while it gathers one container.
struct Gathering {
    int32_t rootId = 0;  // bank, shared bank or player the container lies under; 0 for none
    bool openNow = false;
    bool fromMemory = false;
    uint64_t seenAt = 0;
    std::vector<ContentRow> rows;
    std::set<int32_t> known;  // containers whose contents are known
};

struct SummaryLine {
    std::string name;
    int32_t kind = 0;
    int32_t stacks = 0;   // rows merged into the line
    int64_t total = 0;    // their summed counts
    bool flagBit3 = false;
    bool isContainer = false;
    int32_t inside = -1;  // known rows inside this container, or -1
};

struct ContentSummary {
    std::vector<std::pair<int32_t, int32_t>> perKind;  // (kind, rows), most first
    std::vector<SummaryLine> lines;
    int32_t things = 0;  // rows directly in the container
};

std::vector<ContentRow> RowsOf(const std::vector<game::Item>& items);
// Replaces what is remembered of the container.
void RememberContents(int32_t id, const std::string& name, std::vector<ContentRow> rows);
// Remembers the open containers under the open bank, shared bank and backpack
// windows (not those three themselves).
void NoteOpenContainers();
// Adds the container's rows, and at depth 0 those of the containers in it.
void GatherContents(Gathering& gathering, int32_t id, const std::string& name, int depth);
// The things directly in container `id`: counts per kind and lines grouped
// by type and name, each container a line of its own.
ContentSummary Summarise(const std::vector<ContentRow>& rows, int32_t id, const std::set<int32_t>& known);

}  // namespace ashen::data
