// UseRecorder: learns the name of every map the player stands on into the
// WorldGraph store, and reads the client's outgoing messages for the last
// object the player used (`ashen::uses::g_lastUse`, read by the cast overlay
// and the townsfolk recorder). Not a registered module: the Knowledge module
// hosts its one instance, calls its tick and flush and shows its page as the
// tab "Map names".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learned/worldgraph.h"

namespace ashen {
class Module;
}

namespace ashen::uses {

// The last object the player used.
struct LastUse {
    int64_t at = 0;  // ms since start when the use was sent; 0: nothing used yet
    bool inContainer = false;  // it lay in a container: used from a bag
    int32_t type = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
};

// Written by UseRecorder's flush only; never reset while the library runs.
inline LastUse g_lastUse;

// The client opcodes whose object id is remembered.
inline constexpr uint8_t kUseObject = 46;
inline constexpr uint8_t kUseObject2 = 156;

// The length in bytes (opcode included) of the client message that begins
// `left` bytes of a block; 0 where the walk of the block stops: an opcode
// or sub-code it does not know, or a message cut short.
uint32_t MessageLength(const unsigned char* data, uint32_t left);
// The object ids that the block's UseObject and UseObject2 messages name, in
// order, up to where the walk stops.
std::vector<uint32_t> UsedObjects(const unsigned char* data, uint32_t size);
// Records the map's name in the WorldGraph store; false when the name is
// empty or the store already holds it for that map.
bool LearnMapName(int32_t map, const std::string& name);
// The WorldGraph rows by map number whose lower-cased name holds `lowerFind`
// (every row when it is empty).
std::vector<worldgraph::MapName> MapRows(const std::string& lowerFind);

namespace detail {
// The last use and the one UseRecorder as at the library's start.
void Forget();
}  // namespace detail

}  // namespace ashen::uses

class UseRecorder {
public:
    // The one UseRecorder, made on the first call.
    static ashen::Module& Instance();
};
