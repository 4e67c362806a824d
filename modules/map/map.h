// The Map module's decisions apart from its drawing: the table of the twelve
// map layers, and which map requests of other pages the window takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/game/party.h"
#include "places/list_helpers.h"
#include "places/place_list.h"

struct ImDrawList;

namespace ashen {
class Module;
}

namespace ashen::map {

class LabelPacer;

struct Layer {
    const char* title;
    const char* key;  // "show_" + key is the layer's setting
    uint32_t colour;  // Dear ImGui's packing: alpha, blue, green, red
    int32_t icon;     // 0 dot, 1 dot with a white centre, 2 square, 3 diamond, 4 and 5 triangles up and down
    const char* group;
};

inline constexpr int kLayerCount = 12;
extern const Layer kLayers[kLayerCount];

// The zoom as the tool bar shows it: "1/8" .. "1/2", "1x" .. "8x".
std::string ZoomText(int32_t zoom);

// The layer of an object around the player: 0 an enemy (attackable, and not
// friendly or it hit the player less than 8000 ms ago; `msSinceHit` below 0:
// never), 1 another player (a player character in use that is not the
// player), -1 neither.
int32_t ObjectLayer(bool attackable, bool friendly, int64_t msSinceHit, bool inUse, bool playerCharacter, bool self);

// Label keys: 64-bit FNV-1a of the text, and that hash continued over the
// tile's y and x (4 bytes each, least significant first).
uint64_t TextKey(const std::string& text);
uint64_t IdentityKey(uint64_t textKey, int32_t x, int32_t y);

// Where the arrow towards a point outside the picture (x0, y0, w, h) sits:
// where the ray from the centre of the rectangle 10 px inside leaves it.
// False when there is nothing to draw (no inner area, the point at the centre).
struct EdgeArrow {
    float tipX = 0, tipY = 0;  // the tip
    float ux = 0, uy = 0;      // the direction it points
};
bool EdgeArrowAt(float x0, float y0, float w, float h, float targetX, float targetY, EdgeArrow& arrow);

// A mark's icon of that kind (see Layer::icon; others draw nothing), over a
// slightly larger black one.
void DrawIcon(ImDrawList* draw, float x, float y, int32_t kind, uint32_t colour, float radius, bool outlined);
// An arrow at the picture's inner edge towards a point outside it, with an
// optional label 22 px further in.
void DrawEdgeArrow(ImDrawList* draw, float x0, float y0, float w, float h, float targetX, float targetY,
                   uint32_t colour, const std::string& label);

// The saved places as the global place list shows them: saved places of
// "My places", trusted as the user's own.
std::vector<places::Place> AsListed(const std::vector<places::Place>& saved);
// Whether a place may be saved under that name: not empty, without "|", ";",
// CR or LF.
bool SavableName(const std::string& name);

// The layer a place of the global list goes to: by its source first, then
// its kind (3 to 11; places never fall into 0 to 2).
int32_t PlaceLayer(const std::string& source, int32_t kind);
// The colour of a Monster spawns mark by its creature's level (-1 unknown)
// against the character's: the layer's own at or below, yellow up to 3
// above, red beyond or unknown.
uint32_t SpawnColour(int32_t creatureLevel, int32_t playerLevel);
// "kind: name (source; trust)" and the where text on a second line.
std::string PlaceTooltip(const places::Place& place);
// The label identity of a place: FNV-1a over name, source, y and x.
uint64_t PlaceKey(const places::Place& place);

// One entry of the find list.
struct FoundPlace {
    int32_t distance = 0;  // Chebyshev, from the character's tile
    std::string name;
    std::string tooltip;
    int32_t x = 0, y = 0;
};
// Offers a place to the list of the 8 nearest, nearest first; of equal
// distances the earlier offered stays first.
void OfferNearest(std::vector<FoundPlace>& nearest, FoundPlace found);

// The layer's description, for the layers panel's tooltip.
const char* LayerDescription(int32_t layer);

// What the layers panel shows: the shown flags, the layer shown alone (-1
// none) and the flags as they were before it.
struct LayerShow {
    bool show[kLayerCount] = {};
    int32_t only = -1;
    bool before[kLayerCount] = {};
};
struct Preset {
    const char* name;
    uint32_t mask;  // bit i: layer i
    const char* tooltip;
};
inline constexpr int kPresetCount = 4;
extern const Preset kPresets[kPresetCount];
struct LayerGroup {
    const char* name;
    int32_t layers[4];
    int32_t count;
};
inline constexpr int kGroupCount = 4;
extern const LayerGroup kGroups[kGroupCount];

// A click on a layer's row flips it; on a group's row shows all of the
// group unless all are shown, then hides them; a preset sets every flag.
// Each ends showing one layer alone, without restoring.
void ClickLayer(LayerShow& s, int32_t layer);
void ClickGroup(LayerShow& s, const LayerGroup& group);
void ApplyPreset(LayerShow& s, uint32_t mask);
// A right click on a layer's row: shows it alone (saving the flags when no
// layer was alone), or, on the layer already alone, restores them.
void RightClickLayer(LayerShow& s, int32_t layer);
// How many of the group's layers are shown.
int32_t ShownInGroup(const LayerShow& s, const LayerGroup& group);

// The finder's check boxes.
struct FinderFilter {
    bool dungeons = true;
    bool monsters = true;
    bool shops = true;
    bool community = true;

    bool operator==(const FinderFilter&) const = default;
};
// Whether the finder lists a place that matched: by its source, then its
// kind; creatures only with a search text.
bool FinderKeeps(const places::Place& place, const FinderFilter& filter, bool searching);
// Places on the character's map first, nearest first; the rest keep their
// order (stable). `playerMap` below 0: not in the world.
void SortFound(std::vector<const places::Place*>& found, int32_t playerMap, int32_t x, int32_t y);

// Whether a mark of the find mode gets a ring (and so a label): every match
// while there are few, else only those on the tiles of the last nearest list.
bool FindRinged(bool manyMatches, const std::vector<FoundPlace>& lastNearest, int32_t x, int32_t y);

// Whether the window draws a party member: on the character's map, at a tile
// other than (0, 0), and not the character (names compared ignoring case).
bool PartyMemberShown(const game::PartyMember& member, int32_t playerMap, const std::string& characterName);

// What the tile tooltip says of a tile's ground: walkable or not where the
// game has the tile, else what the world's picture says where it has terrain.
const char* TileState(bool loaded, bool walkable, bool terrainKnown, bool blocked);

// The label under the pointer: the last placed label whose box, widened by
// 2 px each side, holds the point (edges included); -1 none.
struct LabelBox {
    bool placed = false;
    float x = 0, y = 0, width = 0, height = 0;
};
int32_t LabelUnder(const std::vector<LabelBox>& labels, float px, float py);

// Whether the window takes a request: one for the character's own map,
// while in the world.
bool TakesRequest(const places::MapRequest& request, bool inWorld, int32_t playerMap);

// The labels of the map window; null for any other module. For the
// benchmarks that replay the window's labels.
LabelPacer* LabelsOf(Module* module);

}  // namespace ashen::map
