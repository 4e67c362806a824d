/*
 * Builds the Map window: a zoomable map view with marks for places, party members, enemies and
 * other players drawn over it, labels placed by a label packer, a side panel of layers and a find
 * box, a right-click menu, and a finder and saved-places list on the module's menu page. The free
 * functions in ashen::map hold the window's decisions (layer choice, colours, hashing, sorting,
 * geometry), and the Map module calls them while drawing. Each frame, DrawWindow draws the tool
 * bar and side panel, then the view, then DrawMarks fills the label packer, places and draws the
 * labels, and builds the hover tooltip. Several values cross frames: the layer counts, the nearest
 * finds, the hovered label's identity and the found total are written by one frame's DrawMarks and
 * read by the next frame's side panel or hover test. The user's saved places live in m_myPlaces,
 * are offered to the shared places registry through a registered source, and every change to them
 * is followed by places::MarkStale.
 */
#include "modules/map/map.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/game/player.h"
#include "core/host/tick.h"
#include "core/lore/lore.h"
#include "core/nav/tile.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/text/text.h"
#include "core/settings/schema.h"
#include "learned/list_helpers.h"
#include "learned/worldgraph.h"
#include "modules/combat/danger.h"
#include "modules/map/map_label_layout.h"
#include "modules/map/map_view.h"
#include "places/place_sources.h"
#include "places/source_registrations.h"
#include "places/player_map.h"
#include "places/world_picture.h"

namespace ashen::map {

// Indexed by layer number. The other code uses these positions directly: 0 enemies, 1 players, 2
// party, 9 spawns, 10 ways down, 11 community locations. Reordering the table would break
// PlaceLayer, ObjectLayer, SpawnColour, the preset masks and the groups.
const Layer kLayers[kLayerCount] = {
    {"Enemies", "enemies", 0xFF4646FFu, 0, "Around you"},
    {"Players", "players", 0xFFFFC85Au, 1, "Around you"},
    {"Party", "party", 0xFF8CFF78u, 1, "Around you"},
    {"My places", "places", 0xFFFFA5CDu, 3, "Places and services"},
    {"Banks", "banks", 0xFF00D7FFu, 4, "Places and services"},
    {"Merchants", "merchants", 0xFFC882FFu, 5, "Places and services"},
    {"Stations", "stations", 0xFFFFC896u, 2, "Places and services"},
    {"Spawns seen", "seen", 0xFFC8EB78u, 0, "Creatures"},
    {"Rare watch", "rares", 0xFFE66EFFu, 3, "Creatures"},
    {"Monster spawns", "spawns", 0xFF78DC78u, 3, "Creatures"},
    {"Dungeon entrances", "entrances", 0xFFFFFFFFu, 5, "From the maps of others"},
    {"Community locations", "catalog", 0xFFFFBE8Cu, 3, "From the maps of others"},
};

// A negative zoom is a fraction with a power-of-two denominator, capped at 1/8. For example, -2
// gives "1/4" and -5 still gives "1/8". Any other value prints as a plain factor, such as 3 giving
// "3x".
std::string ZoomText(int32_t zoom) {
    if (zoom < 0) return "1/" + std::to_string(1 << std::min(-zoom, 3));
    return std::to_string(zoom) + "x";
}

// Returns the tooltip text for a layer row. Any index outside 0..11 gives an empty string instead
// of reading past the table.
const char* LayerDescription(int32_t layer) {
    static const char* const kDescriptions[kLayerCount] = {
        "Enemies in view; the Markers page says what counts as dangerous.",
        "Other players in view.",
        "The members of your party, wherever the server last said they are on this map - also out of view.",
        "The places you named: right click on the map, or \"Save where I stand\" on this page.",
        "Bankers you have met. Reference banks are under Community locations.",
        "Shopkeepers you have met. Reference shops are under Community locations.",
        "The anvils, forges, ovens, looms and wells you have walked past (the Stations tab on Knowledge).",
        "Where the monsters you walked past were standing (the Spawns seen tab on Knowledge).",
        "Bosses and the monsters you watch for, where each was last seen (the Rare Watch page).",
        "Where each kind of monster spawns, on the overworld and inside the dungeons, from the DU Vozuvuda "
        "(the DU Vozuvuda's site). Green: at or below your level. Yellow: up to 3 above. Red: more, or it is not in "
        "the game's data.",
        "Dungeon and cave entrances, and inside them the ways down to deeper levels, from the DU Vozuvuda (the DU "
        "Vozuvuda's site).",
        "Shops, banks, trainers, quests, portals and named places from the community map's makers' community map, "
        "and the quest people Tarnwick's own notes place.",
    };
    return layer >= 0 && layer < kLayerCount ? kDescriptions[layer] : "";
}

// Each mask has one bit per layer, read bit i for layer i by ApplyPreset. 0xFFF sets all twelve
// bits. 0xC7C sets bits 2 to 6, 10 and 11 (party, places, banks, merchants, stations, entrances,
// community). 0x787 sets bits 0 to 2 and 7 to 10 (enemies, players, party, seen, rares, spawns,
// entrances).
const Preset kPresets[kPresetCount] = {
    {"All", 0xFFF, "Every layer."},
    {"None", 0, "The bare map."},
    {"Towns", 0xC7C,
     "Where one goes: places, banks, merchants, stations, the community map and the ways into dungeons."},
    {"Monsters", 0x787, "What there is to fight, and where it stands."},
};

// Each group lists its layer indices followed by the number actually used. Trailing zeros only pad
// the fixed array and are never read, because the loops stop at count.
const LayerGroup kGroups[kGroupCount] = {
    {"Around you", {0, 1, 2, 0}, 3},
    {"Places and services", {3, 4, 5, 6}, 4},
    {"Creatures", {7, 8, 9, 0}, 3},
    {"From the maps of others", {10, 11, 0, 0}, 2},
};

// A plain click flips one layer. It also ends any "only this" solo state, so a later right click
// saves the new set rather than restoring the old one.
void ClickLayer(LayerShow& s, int32_t layer) {
    if (layer < 0 || layer >= kLayerCount) return;
    s.show[layer] = !s.show[layer];
    s.only = -1;
}

// Counts how many of the group's first `count` layers are shown. The side panel uses the result to
// draw its full, partial or empty box.
int32_t ShownInGroup(const LayerShow& s, const LayerGroup& group) {
    int32_t shown = 0;
    for (int32_t i = 0; i < group.count; ++i) shown += s.show[group.layers[i]] ? 1 : 0;
    return shown;
}

// If every layer in the group is shown, the click hides them all. Otherwise, with none or only
// some shown, it shows them all.
void ClickGroup(LayerShow& s, const LayerGroup& group) {
    const bool all = ShownInGroup(s, group) == group.count;
    for (int32_t i = 0; i < group.count; ++i) s.show[group.layers[i]] = !all;
    s.only = -1;
}

// Bit i of the mask decides layer i. Bits above 11 are ignored, and the solo state is dropped.
void ApplyPreset(LayerShow& s, uint32_t mask) {
    for (int32_t i = 0; i < kLayerCount; ++i) s.show[i] = (mask >> i & 1u) != 0;
    s.only = -1;
}

// A right click on the layer that is already solo restores the saved set. A right click on another
// layer makes that layer the only one shown.
void RightClickLayer(LayerShow& s, int32_t layer) {
    if (layer < 0 || layer >= kLayerCount) return;
    if (s.only == layer) {
        std::copy(std::begin(s.before), std::end(s.before), s.show);
        s.only = -1;
        return;
    }
    // The set is saved only when no solo is active. Moving the solo from one layer to another
    // therefore keeps the set from before the first solo, and the final restore returns to it.
    if (s.only < 0) std::copy(std::begin(s.show), std::end(s.show), s.before);
    std::fill(std::begin(s.show), std::end(s.show), false);
    s.show[layer] = true;
    s.only = layer;
}

// Picks the layer of a live object, or -1 for none. An attackable object is an enemy if it is not
// friendly, or if it was hit less than 8000 ms ago; a msSinceHit of -1 means never hit. Otherwise,
// a player character in use that is not the user goes on the players layer.
int32_t ObjectLayer(bool attackable, bool friendly, int64_t msSinceHit, bool inUse, bool playerCharacter, bool self) {
    if (attackable && (!friendly || (msSinceHit >= 0 && msSinceHit < 8000))) return 0;
    if (inUse && playerCharacter && !self) return 1;
    return -1;
}

namespace {
// These are the 64-bit FNV-1a offset basis and prime. Each byte is XORed in, then the hash is
// multiplied by the prime.
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
uint64_t Fnv(uint64_t hash, const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
    return hash;
}
// Feeds the integer's four bytes low byte first. The key therefore does not depend on the
// machine's byte order, and negative values hash through their two's-complement bits.
uint64_t FnvInt(uint64_t hash, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return Fnv(hash, bytes, 4);
}
}  // namespace

// Hashes a label's text alone. DrawMarks passes it to the label packer next to the fuller identity
// key.
uint64_t TextKey(const std::string& text) {
    return Fnv(kFnvBasis, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Extends a text key with y, then x. For the same name and tile, this gives the same key that
// PlaceKey builds from name, source, y and x, minus the source bytes.
uint64_t IdentityKey(uint64_t textKey, int32_t x, int32_t y) { return FnvInt(FnvInt(textKey, y), x); }

// Finds where an arrow toward an off-view target meets the view's edge, inset by 10 px. It fails
// when the inset area is empty or the target is within 1 px of its centre; the negated tests also
// fail on NaN.
bool EdgeArrowAt(float x0, float y0, float w, float h, float targetX, float targetY, EdgeArrow& arrow) {
    const float left = x0 + 10, top = y0 + 10, right = x0 + w - 10, bottom = y0 + h - 10;
    if (!(right > left && bottom > top)) return false;
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const float dx = targetX - cx, dy = targetY - cy;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 1.0f)) return false;
    float t = 1.0f;
    // t is the smallest scale that reaches a side of the inset rectangle. For an area at 0,0 of
    // 220 by 120, the centre is 110,60. A target at 410,60 gives dx 300 and t = (210 - 110) / 300
    // = 1/3, so the tip is at 210,60. A target inside the rectangle keeps t = 1, and the tip lands
    // on the target itself.
    if (dx != 0.0f) t = std::min(t, ((dx > 0 ? right : left) - cx) / dx);
    if (dy != 0.0f) t = std::min(t, ((dy > 0 ? bottom : top) - cy) / dy);
    arrow.tipX = cx + t * dx;
    arrow.tipY = cy + t * dy;
    // Stores the unit direction from the centre, which DrawEdgeArrow uses to orient the triangle
    // and offset the label.
    arrow.ux = dx / length;
    arrow.uy = dy / length;
    return true;
}

// Each shape is drawn twice: first a slightly larger dark shadow, then the colour on top. Kinds
// outside 0 to 5 draw nothing.
void DrawIcon(ImDrawList* draw, float x, float y, int32_t kind, uint32_t colour, float r, bool outlined) {
    constexpr uint32_t kShadow = 0xC8000000u;
    switch (kind) {
    case 0:
    case 1:
        draw->AddCircleFilled(ImVec2(x, y), r + 1, kShadow);
        draw->AddCircleFilled(ImVec2(x, y), r, colour);
        // Kind 1 adds a white centre dot at 45% of the radius.
        if (kind == 1) draw->AddCircleFilled(ImVec2(x, y), 0.45f * r, 0xFFFFFFFFu);
        break;
    case 2:
        // When outlined, the square is drawn as a hollow frame instead of a filled one.
        if (outlined) {
            draw->AddRect(ImVec2(x - r - 1, y - r - 1), ImVec2(x + r + 1, y + r + 1), kShadow, 0, 0, 3);
            draw->AddRect(ImVec2(x - r - 1, y - r - 1), ImVec2(x + r + 1, y + r + 1), colour, 0, 0, 1.5f);
        } else {
            draw->AddRectFilled(ImVec2(x - r - 1, y - r - 1), ImVec2(x + r + 1, y + r + 1), kShadow);
            draw->AddRectFilled(ImVec2(x - r, y - r), ImVec2(x + r, y + r), colour);
        }
        break;
    case 3:
        draw->AddQuadFilled(ImVec2(x, y - r - 1.5f), ImVec2(x + r + 1.5f, y), ImVec2(x, y + r + 1.5f),
                            ImVec2(x - r - 1.5f, y), kShadow);
        draw->AddQuadFilled(ImVec2(x, y - r), ImVec2(x + r, y), ImVec2(x, y + r), ImVec2(x - r, y), colour);
        break;
    case 4:
        draw->AddTriangleFilled(ImVec2(x, y - r - 2), ImVec2(x + r + 1.7f, y + r + 1), ImVec2(x - r - 1.7f, y + r + 1),
                                kShadow);
        draw->AddTriangleFilled(ImVec2(x, y - r), ImVec2(x + r, y + r), ImVec2(x - r, y + r), colour);
        break;
    case 5:
        draw->AddTriangleFilled(ImVec2(x, y + r + 2), ImVec2(x - r - 1.7f, y - r - 1), ImVec2(x + r + 1.7f, y - r - 1),
                                kShadow);
        draw->AddTriangleFilled(ImVec2(x, y + r), ImVec2(x - r, y - r), ImVec2(x + r, y - r), colour);
        break;
    default:
        break;
    }
}

// The arrow sits on the view's edge, pointing at the target, with an optional label behind it.
void DrawEdgeArrow(ImDrawList* draw, float x0, float y0, float w, float h, float targetX, float targetY,
                   uint32_t colour, const std::string& label) {
    EdgeArrow a;
    if (!EdgeArrowAt(x0, y0, w, h, targetX, targetY, a)) return;
    // (nx, ny) is the direction turned a quarter turn. `at(along, across)` maps arrow-local
    // coordinates, measured from the tip forward and sideways, to screen coordinates.
    const float nx = -a.uy, ny = a.ux;
    const auto at = [&](float along, float across) {
        return ImVec2(a.tipX + along * a.ux + across * nx, a.tipY + along * a.uy + across * ny);
    };
    // The dark triangle reaches 2 px past the tip and is wider than the coloured one, so it shows
    // as an outline.
    draw->AddTriangleFilled(at(2, 0), at(-16, 8.06f), at(-16, -8.06f), 0xDC000000u);
    draw->AddTriangleFilled(at(0, 0), at(-14, 6.82f), at(-14, -6.82f), colour);
    if (label.empty()) return;
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    const ImVec2 centre = at(-22, 0);
    // std::clamp needs low <= high. When the label is wider or taller than the area less its
    // margins, high falls below low, so the label is pinned to the low margin instead.
    const auto clampLow = [](float v, float low, float high) { return high < low ? low : std::clamp(v, low, high); };
    const float tx = clampLow(centre.x - size.x / 2, x0 + 4, x0 + w - size.x - 4);
    const float ty = clampLow(centre.y - size.y / 2, y0 + 4, y0 + h - size.y - 4);
    draw->AddRectFilled(ImVec2(tx - 3, ty - 1), ImVec2(tx + size.x + 3, ty + size.y + 1), 0xAA000000u, 3);
    draw->AddText(ImVec2(tx, ty), 0xFFFFFFFFu, label.c_str());
}

// Works on a copy, so the stored list keeps its own fields. Each copy is marked as a saved place
// from "My places" with the user's trust before the registry sees it.
std::vector<places::Place> AsListed(const std::vector<places::Place>& saved) {
    std::vector<places::Place> listed = saved;
    for (places::Place& place : listed) {
        place.kind = places::kSavedPlace;
        place.source = "My places";
        place.trust = places::kYours;
    }
    return listed;
}

// Accepts a name only if it is non-empty and contains none of '|', ';', CR or LF. Both save paths
// refuse any other name.
bool SavableName(const std::string& name) {
    return !name.empty() && name.find_first_of("|;\r\n") == std::string::npos;
}

// The source is checked before the kind. A bank from the community map or the notes therefore goes
// to layer 11, not 4. Spawn-table places split into ways down (10) and spawns (9). Any kind not
// listed falls to layer 3, the user's places.
int32_t PlaceLayer(const std::string& source, int32_t kind) {
    if (source == "the community map" || source == "our notes") return 11;
    if (source == placesources::kSpawnTableSource) return kind == places::kWay ? 10 : 9;
    switch (kind) {
    case places::kBank: return 4;
    case places::kMerchant: return 5;
    case places::kStation: return 6;
    case places::kCreatures: return 7;
    case places::kRareCreature: return 8;
    default: return 3;
    }
}

// Colours a spawn by level, following the layer description. For a player at level 10: a level of
// 10 or below gets the spawns layer colour, 11 to 13 get the middle colour, and 14 or above gets
// the far colour. A level of -1, used when the creature is unknown, also gets the far colour. The
// int64_t keeps playerLevel + 3 from overflowing.
uint32_t SpawnColour(int32_t creatureLevel, int32_t playerLevel) {
    if (creatureLevel < 0 || creatureLevel > int64_t{playerLevel} + 3) return 0xFF505AFFu;
    if (creatureLevel <= playerLevel) return kLayers[9].colour;
    return 0xFF50D7FFu;
}

// The first line is the kind, name, source and trust. The detail, when present, goes on a second
// line.
std::string PlaceTooltip(const places::Place& place) {
    std::string text = std::string(places::KindName(place.kind)) + ": " + place.name + " (" + place.source + "; " +
                       places::TrustName(place.trust) + ")";
    if (!place.detail.empty()) text += "\n" + place.detail;
    return text;
}

// Identity of a drawn place: name, then source, then y and x. Two places with the same name on the
// same tile but from different sources keep apart.
uint64_t PlaceKey(const places::Place& place) {
    uint64_t key = Fnv(kFnvBasis, reinterpret_cast<const unsigned char*>(place.name.data()), place.name.size());
    key = Fnv(key, reinterpret_cast<const unsigned char*>(place.source.data()), place.source.size());
    return FnvInt(FnvInt(key, place.y), place.x);
}

// Keeps the 8 nearest finds, sorted by distance ascending. When the list is full, a find no nearer
// than the last is dropped at once. upper_bound puts a new find after any with equal distance, so
// earlier arrivals win ties.
void OfferNearest(std::vector<FoundPlace>& nearest, FoundPlace found) {
    constexpr size_t kNearest = 8;
    if (nearest.size() >= kNearest && found.distance >= nearest.back().distance) return;
    const auto at = std::upper_bound(nearest.begin(), nearest.end(), found.distance,
                                     [](int32_t d, const FoundPlace& f) { return d < f.distance; });
    nearest.insert(at, std::move(found));
    // Inserting into a full list makes 9 entries; the farthest is removed.
    if (nearest.size() > kNearest) nearest.pop_back();
}

// The source is checked first, so community and note places follow only the community box.
// Creatures are listed only while a search is typed, so an empty search does not fill the list
// with every spawn. Kinds not named here are always kept.
bool FinderKeeps(const places::Place& place, const FinderFilter& filter, bool searching) {
    if (place.source == "the community map" || place.source == "our notes") return filter.community;
    switch (place.kind) {
    case places::kWay: return filter.dungeons;
    case places::kCreatures:
    case places::kRareCreature: return filter.monsters && searching;
    case places::kBank:
    case places::kMerchant:
    case places::kStation:
    case places::kPerson: return filter.shops;
    default: return true;
    }
}

// Places on the character's map come first, ordered by the larger of the x and y gaps to the tile.
// The subtraction is done in int64_t so it cannot overflow.
void SortFound(std::vector<const places::Place*>& found, int32_t playerMap, int32_t x, int32_t y) {
    const auto distance = [&](const places::Place& p) {
        return std::max(std::abs(static_cast<int64_t>(p.x) - x), std::abs(static_cast<int64_t>(p.y) - y));
    };
    std::stable_sort(found.begin(), found.end(), [&](const places::Place* a, const places::Place* b) {
        const bool hereA = playerMap >= 0 && a->map == playerMap, hereB = playerMap >= 0 && b->map == playerMap;
        // When neither place is on this map, the comparator returns false both ways. stable_sort
        // then keeps their registry order. A playerMap of -1 puts every place in that group.
        if (hereA != hereB) return hereA;
        return hereA && distance(*a) < distance(*b);
    });
}

// When there are at most 150 matches, every match is ringed. With more, only matches standing on
// the tile of one of last frame's nearest finds are ringed.
bool FindRinged(bool manyMatches, const std::vector<FoundPlace>& lastNearest, int32_t x, int32_t y) {
    if (!manyMatches) return true;
    return std::any_of(lastNearest.begin(), lastNearest.end(),
                       [&](const FoundPlace& f) { return f.x == x && f.y == y; });
}

// A member is shown only if on this map and not at 0,0, which is taken as having no position. The
// user is left out by a case-insensitive name match.
bool PartyMemberShown(const game::PartyMember& member, int32_t playerMap, const std::string& characterName) {
    if (member.map != playerMap || (member.x == 0 && member.y == 0)) return false;
    return !text::SameLower(member.name, characterName);
}

// A loaded tile answers from its walkability. An unloaded tile falls back to the world picture's
// blocked bit, when that terrain is available.
const char* TileState(bool loaded, bool walkable, bool terrainKnown, bool blocked) {
    if (loaded) return walkable ? "walkable" : "not walkable";
    if (!terrainKnown) return "not seen yet";
    return blocked ? "not seen yet: rock or water, by the world's picture"
                   : "not seen yet: open ground, by the world's picture";
}

// Scans from the last label to the first, because later labels are drawn over earlier ones, and
// returns the topmost hit. The box is widened by 2 px on each side so thin labels are easier to
// point at.
int32_t LabelUnder(const std::vector<LabelBox>& labels, float px, float py) {
    for (auto i = static_cast<int32_t>(labels.size()) - 1; i >= 0; --i) {
        const LabelBox& l = labels[static_cast<size_t>(i)];
        if (l.placed && px >= l.x - 2 && px <= l.x + l.width + 2 && py >= l.y - 2 && py <= l.y + l.height + 2) {
            return i;
        }
    }
    return -1;
}

// A request with a negative map is refused even when the player's map is also -1.
bool TakesRequest(const places::MapRequest& request, bool inWorld, int32_t playerMap) {
    return request.map >= 0 && inWorld && request.map == playerMap;
}

}  // namespace ashen::map

namespace {

using namespace ashen;

// Colour of the requested-spot ring, its edge arrow, and its label.
constexpr uint32_t kRingColour = 0xFF3CEBFFu;

// The Map module: on/off is the window being open. The menu page holds the finder and the saved
// places.
class Map final : public Module {
public:
    // Registers the saved places as a registry source for the saved-place kind. The callback
    // converts m_myPlaces through AsListed each time the registry asks, so edits become visible
    // after places::MarkStale(this).
    Map() {
        m_savedPlaces = places::Register(
            this, "My places", 1 << places::kSavedPlace,
            [this](std::vector<places::Place>& out) { out = map::AsListed(m_myPlaces); }, nullptr, 2000);
    }
    const char* Title() override { return "Map"; }
    const char* Name() override { return "Map"; }
    int Kind() override { return 2; }
    const char* Group() override { return "Map"; }
    int MenuOrder() override { return 10; }
    const char* Description() override {
        return "The map you are on with what is known drawn over it: who is around, your party, shops, banks, "
               "trainers, quests, portals, monster spawns and dungeon entrances.";
    }
    const char* StatusText() override { return m_window ? "the window is open" : "the window is closed"; }
    int StateNow() override { return m_window ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_window; }
    void Switch(bool on) override { m_window = on; }
    // Gives the settings schema the saved places list, with the field layout from
    // places::SavedPlaceFields.
    void Declare(ashen::settings::Schema& schema) override {
        schema.List("places", m_myPlaces, places::SavedPlaceFields);
    }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnDraw() override;
    void OnMenu() override;
    // Lets map::LabelsOf reach m_labelPacer on a Map instance.
    friend map::LabelPacer* map::LabelsOf(Module* module);

private:
    void DrawFinder(bool inWorld, int32_t playerMap, const int32_t tile[2]);
    void DrawMyPlaces(bool inWorld, int32_t playerMap, const int32_t tile[2]);
    void DrawWindow();
    void DrawToolBar();
    void DrawSidePanel(const int32_t player[2]);
    bool DrawMarks(const map::MapViewFrame& frame, const int32_t player[2], bool placed, int32_t playerMap,
                   bool menuOpen);
    void DrawLabels(ImDrawList* draw, bool hoverActive, const ImVec2& pointer);
    void DrawMapMenu(int32_t playerMap);
    void DrawLayersPanel();

    bool m_window = false;
    int m_hotkey = 0;
    bool m_labels = true;
    bool m_layersPanel = true;
    // Which layers show, plus the solo state and the set saved before it.
    map::LayerShow m_layers;
    // Counts per layer from the last DrawMarks. The side panel is drawn before the view, so it
    // shows the previous frame's counts.
    int32_t m_layerCount[map::kLayerCount] = {};
    // The spot a map request asked for: the map, the tile, and a label. It is drawn as a ring or
    // an edge arrow until cleared or the map changes.
    bool m_ring = false;
    // Set by a taken request. OnDraw focuses the window once, then clears it.
    bool m_ringFocus = false;
    int32_t m_ringMap = -1, m_ringX = 0, m_ringY = 0;
    std::string m_ringLabel;
    std::vector<places::Place> m_myPlaces;
    places::Registration m_savedPlaces;
    char m_search[48] = {};
    map::FinderFilter m_filter;
    // The finder's list on the page as last made, and what it was made for.
    struct FinderList {
        bool made = false;
        uint64_t changes = 0;  // places::Changes()
        int32_t names = 0;     // the generation of the maps' names
        std::string search;
        map::FinderFilter filter;
        int32_t map = -1, x = 0, y = 0;
        // Pointers to places handed out by places::ForEach. The list is rebuilt whenever
        // places::Changes() differs from the remembered value.
        std::vector<const places::Place*> found;
        std::vector<std::string> texts;  // each row's text, made when first drawn
    };
    FinderList m_finder;
    char m_placeName[64] = {};
    map::LabelPacer m_labelPacer;
    // Kept parallel to m_labelPacer.m_labels: addLabel pushes to both, so index i names the same
    // label in both.
    std::vector<std::pair<std::string, uint32_t>> m_labelTexts;  // beside each label: its text and colour
    // A value of 0 means no label is under the pointer. DrawMarks compares each place's identity
    // with this value to let a hovered label pick its mark.
    uint64_t m_hoveredLabel = 0;  // identity of the label under the pointer last frame
    char m_find[48] = {};
    // Written at the end of DrawMarks and listed by the side panel on the next frame. FindRinged
    // also reads it.
    std::vector<map::FoundPlace> m_found;  // last frame's nearest matches
    // Reset and recounted by DrawMarks in find mode. The side panel uses it for its "more" line,
    // and the next frame uses it to test for more than 150 matches.
    int32_t m_foundTotal = 0;
    // Set while a find row is hovered. The side panel is drawn before the view, so DrawMarks marks
    // that spot in the same frame.
    bool m_foundHover = false;
    int32_t m_foundHoverX = 0, m_foundHoverY = 0;
    // Captured on the right click that opens the menu, so the menu acts on that tile and mark even
    // after the pointer moves.
    int32_t m_menuTile[2] = {0, 0};
    bool m_menuOnMark = false;
    int32_t m_menuMarkTile[2] = {0, 0};
    std::string m_menuMarkName;
    char m_spotName[64] = {};
    int32_t m_copied[2] = {0, 0};
    // The time in ms since start until which the tool line shows "Copied".
    uint64_t m_copiedUntil = 0;
    map::MapView m_view;
};

// Every setting has a default when missing: window closed, labels on, panel on, zoom 2, every
// layer shown. The solo state and the find box are not saved, so they start cleared.
void Map::OnLoad(Config& section) {
    m_window = section.Int("window", 0) != 0;
    m_hotkey = section.Int("hotkey", 0);
    m_labels = section.Int("labels", 1) != 0;
    m_layersPanel = section.Int("layers_panel", 1) != 0;
    m_view.SetZoom(section.Int("zoom", 2));
    for (int i = 0; i < map::kLayerCount; ++i) {
        // Each layer's key is "show_" followed by kLayers[i].key, which matches OnSave.
        m_layers.show[i] = section.Int((std::string("show_") + map::kLayers[i].key).c_str(), 1) != 0;
    }
    overlay::DeclareHotkey("Map", &m_hotkey);
    m_layers.only = -1;
    m_find[0] = 0;
    m_found.clear();
    m_foundTotal = 0;
    // Has the registry read m_myPlaces again, since the loaded settings may have replaced the
    // list.
    places::MarkStale(this);
}

// Stores the shown set as it stands. During a solo, that is the solo view, not the set saved
// before it.
void Map::OnSave(Config& section) {
    section.SetInt("window", m_window ? 1 : 0);
    section.SetInt("hotkey", m_hotkey);
    section.SetInt("labels", m_labels ? 1 : 0);
    section.SetInt("layers_panel", m_layersPanel ? 1 : 0);
    section.SetInt("zoom", m_view.m_zoom);
    for (int i = 0; i < map::kLayerCount; ++i) {
        section.SetInt((std::string("show_") + map::kLayers[i].key).c_str(), m_layers.show[i] ? 1 : 0);
    }
}

// The hotkey toggles the window even while a request is pending.
void Map::OnTick() {
    if (m_hotkey != 0 && sdk::KeyPressed(m_hotkey)) m_window = !m_window;
    places::MapRequest& request = places::g_mapRequest;
    if (!request.pending) return;
    // The request is consumed before it is tested. One the window does not take is dropped, not
    // kept for later.
    request.pending = false;
    if (!map::TakesRequest(request, game::InWorld(), nav::PlayerMap())) return;
    m_window = true;
    m_ring = true;
    m_ringFocus = true;
    m_ringMap = request.map;
    m_ringX = request.x;
    m_ringY = request.y;
    m_ringLabel = request.label;
    // Turning off follow is needed, or follow would move the centre back to the character.
    m_view.m_follow = false;
    m_view.m_centreX = request.x;
    m_view.m_centreY = request.y;
}

// Nothing is drawn outside the world or with the window closed. The ring state stays as it was.
void Map::OnDraw() {
    if (!m_window || !game::InWorld()) return;
    ImGui::SetNextWindowSize(ImVec2(880, 640), ImGuiCond_FirstUseEver);
    if (m_ringFocus) {
        m_ringFocus = false;
        ImGui::SetNextWindowFocus();
    }
    // ImGui needs End after every Begin, even when Begin returns false for a collapsed window, so
    // End sits outside the if.
    if (ImGui::Begin("Map##lite", &m_window, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        DrawWindow();
    }
    ImGui::End();
}

// The tool bar, the position line, the side panel, the view with its marks
// and the view's context menu.
void Map::DrawWindow() {
    int32_t player[2] = {0, 0};
    const bool placed = nav::PlayerTile(player);
    const int32_t playerMap = nav::PlayerMap();
    // The ring belongs to one map. It is dropped as soon as the character is on another map.
    if (m_ring && m_ringMap != playerMap) m_ring = false;
    DrawToolBar();

    // The right edge is taken before the position text, which is used to decide whether the hint
    // fits after it.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::Text("%s - you are at %d, %d", text::ShortName(worldgraph::MapNameOf(playerMap)).c_str(), player[0],
                player[1]);
    // The hint or the copied line follows on the same line where it fits,
    // else on the next.
    const bool copied = sdk::MsSinceStart() < m_copiedUntil;
    char line[96];
    if (copied)
        std::snprintf(line, sizeof line, "   Copied \"%d, %d\".", m_copied[0], m_copied[1]);
    else
        std::snprintf(line, sizeof line, "%s",
                      "   Drag: move the view.  Wheel: zoom.  Right click: copy the coordinates, save the spot.");
    // The line starts with three spaces for use beside the position text. When it wraps to its own
    // line, `shown += 3` skips those spaces.
    const char* shown = line;
    if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(line).x <= right)
        ImGui::SameLine();
    else
        shown += 3;
    if (copied)
        ImGui::TextColored(ImVec4(0.45f, 0.8f, 0.45f, 1.0f), "%s", shown);
    else
        ImGui::TextDisabled("%s", shown);

    // The side panel must come before the view. Its find rows set m_foundHover, which DrawMarks
    // reads in the same frame.
    if (m_layersPanel) {
        ImGui::BeginChild("side", ImVec2(214, 0));
        DrawSidePanel(player);
        ImGui::EndChild();
        ImGui::SameLine();
    }
    // Read before the view draws. While the menu is open, marks are not hovered and no tooltip
    // shows.
    const bool menuOpen = ImGui::IsPopupOpen("map menu");
    const map::MapViewFrame frame = m_view.Draw("view");
    bool openMenu = false;
    if (frame.shown) openMenu = DrawMarks(frame, player, placed, playerMap, menuOpen);
    // The view's Draw leaves its child window open so DrawMarks can paint into that child's draw
    // list. It is closed here, after the marks.
    if (m_view.m_childOpen) {
        ImGui::EndChild();
        m_view.m_childOpen = false;
    }
    // Opened here, at the same ID level as the BeginPopup in DrawMapMenu, so both calls name the
    // same popup.
    if (openMenu) ImGui::OpenPopup("map menu");
    DrawMapMenu(playerMap);
}

void Map::DrawToolBar() {
    if (ImGui::SmallButton("-")) m_view.StepZoom(-1);
    ImGui::SameLine();
    if (ImGui::SmallButton("+")) m_view.StepZoom(1);
    ImGui::SameLine();
    ImGui::Text("Zoom %s", map::ZoomText(m_view.m_zoom).c_str());
    ImGui::SetItemTooltip(
        "The mouse wheel over the map zooms too, about the place the pointer is on.\nAt 1/8 the whole overworld "
        "fits a window of 512 pixels.");
    ImGui::SameLine();
    ImGui::Checkbox("Follow me", &m_view.m_follow);
    ImGui::SetItemTooltip("Keeps the character in the middle. Dragging the map switches it off.");
    ImGui::SameLine();
    static const char* const kPictureModes[] = {"No picture", "Picture where unknown", "Picture only"};
    // Clamped into 0..2 so the Combo never indexes past the three names.
    int mode = std::clamp(nav::PictureMode(), 0, 2);
    // Wide enough for the longest mode's name.
    ImGui::SetNextItemWidth(std::max(170.0f, ImGui::CalcTextSize(kPictureModes[1]).x + ImGui::GetFrameHeight() +
                                                 2 * ImGui::GetStyle().FramePadding.x));
    if (ImGui::Combo("##picture", &mode, kPictureModes, 3)) {
        nav::SetPictureMode(mode);
        m_view.m_nextRefresh = 0;
    }
    ImGui::SetItemTooltip(
        "The world map of the DU Vozuvuda (drawn by its makers from what its players walked), one pixel per tile.\n"
        "Overworld only. The client's own map shows what you can walk on; the picture shows everything.");
    ImGui::SameLine();
    ImGui::Checkbox("Layers", &m_layersPanel);
    ImGui::SetItemTooltip("The list of layers at the side: what the map shows, and a box to find things on it.");
    ImGui::SameLine();
    ImGui::Checkbox("Names", &m_labels);
    // The clear button appears only while a ring is set. A click drops the ring and its arrow.
    if (m_ring) {
        // On the same line while it fits.
        const std::string clear = "Clear \"" + m_ringLabel + "\"";
        ImGui::SameLine();
        // Moves to a new line when the label's text and the frame padding do not fit in what
        // remains of the row.
        if (ImGui::GetContentRegionAvail().x < ImGui::CalcTextSize(clear.c_str()).x + 2 * ImGui::GetStyle().FramePadding.x) {
            ImGui::NewLine();
        }
        if (overlay::TextButton("##clear ring", clear, true)) m_ring = false;
    }
}

// The find box with the last frame's nearest matches, then the layers.
void Map::DrawSidePanel(const int32_t player[2]) {
    // Reset on each draw. Only a hovered row in this frame sets it again.
    m_foundHover = false;
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##find", "find on this map", m_find, sizeof m_find);
    ImGui::SetItemTooltip(
        "Shows only the marks whose name or description holds this - \"bank\", \"forge\", \"wolf\" -\nfrom every "
        "layer, hidden ones too. The nearest are listed here: click one to centre the map on it.");
    // The rows are last frame's nearest finds, already sorted by distance by OfferNearest.
    if (m_find[0] != 0) {
        if (m_found.empty()) ImGui::TextDisabled("Nothing on this map.");
        for (size_t i = 0; i < m_found.size(); ++i) {
            const map::FoundPlace& found = m_found[i];
            ImGui::PushID(static_cast<int>(i));
            // The distance shown is recomputed with nav::Distance from the current tile, not taken
            // from the stored find.
            const int64_t distance = nav::Distance({found.x, found.y}, {player[0], player[1]});
            const std::string line =
                text::Printed("%4lld  %s", static_cast<long long>(distance), text::ShortName(found.name).c_str());
            if (overlay::TextSelectable("##found", line, false)) {
                m_view.m_follow = false;
                m_view.m_centreX = found.x;
                m_view.m_centreY = found.y;
            }
            if (ImGui::IsItemHovered()) {
                m_foundHover = true;
                m_foundHoverX = found.x;
                m_foundHoverY = found.y;
                ImGui::SetTooltip("%s\nClick to centre the map on it.", found.tooltip.c_str());
            }
            ImGui::PopID();
        }
        // The total counts every match on the map, so the rest are those beyond the 8 listed.
        if (m_foundTotal > static_cast<int32_t>(m_found.size())) {
            ImGui::TextDisabled("... and %d more, further off", m_foundTotal - static_cast<int32_t>(m_found.size()));
        }
        if (ImGui::SmallButton("Clear")) m_find[0] = 0;
        ImGui::Separator();
    }
    DrawLayersPanel();
}

// The marks, their labels and the tooltip over the view; answers whether a
// right click asks for the context menu.
bool Map::DrawMarks(const map::MapViewFrame& frame, const int32_t player[2], bool placed, int32_t playerMap,
                    bool menuOpen) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Maps a tile to the pixel centre of that tile, hence the + 0.5.
    const auto screenOf = [&](int32_t x, int32_t y) {
        return ImVec2(frame.imageX + (static_cast<float>(x - frame.left) + 0.5f) * frame.pixelsPerTile,
                      frame.imageY + (static_cast<float>(y - frame.top) + 0.5f) * frame.pixelsPerTile);
    };
    // The view's tile range is half-open: left and top are inside, left + tilesWide and top +
    // tilesHigh are outside.
    const auto inView = [&](int32_t x, int32_t y) {
        return x >= frame.left && y >= frame.top && x < frame.left + frame.tilesWide && y < frame.top + frame.tilesHigh;
    };
    // Distance in tiles: the larger of the x and y gaps. It is used only to rank finds.
    const auto distance = [&](int32_t x, int32_t y) { return std::max(std::abs(x - player[0]), std::abs(y - player[1])); };

    // The hover state.
    const bool hoverActive = frame.hovered && !menuOpen;
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    // The hover reach grows with the zoom but never drops below 6 px.
    const float hoverRadius = std::max(6.0f, frame.pixelsPerTile);
    const auto hovers = [&](const ImVec2& at) {
        const float dx = at.x - pointer.x, dy = at.y - pointer.y;
        return hoverActive && dx * dx + dy * dy <= hoverRadius * hoverRadius;
    };
    std::vector<std::string> hoverLines;
    const auto addHoverLine = [&](std::string line) {
        // The tooltip keeps the first 8 lines under the pointer and drops the rest.
        if (hoverLines.size() < 8) hoverLines.push_back(std::move(line));
    };
    bool markFound = false;
    float markDistance = 0.0f;
    int32_t markX = 0, markY = 0;
    std::string markName;

    // Examples: at 4 pixels per tile the radius is 4 / 2 + 2 = 4. At 1/8 zoom, the max lifts the
    // pixels to 1, giving 2.5.
    const float baseRadius = std::max(1.0f, frame.pixelsPerTile) / 2 + 2;
    // Find mode needs the side panel, since the find box lives there. Hiding the panel stops the
    // filter without clearing the text.
    const bool findMode = m_layersPanel && m_find[0] != 0;
    const std::string find = text::Lower(m_find);
    // Uses the previous frame's total, read before it is reset and counted again below.
    const bool manyMatches = m_foundTotal > 150;
    m_foundTotal = 0;
    // The label packer is refilled every frame. Its bounds are the image rectangle, and the
    // obstacles are the drawn marks.
    m_labelPacer.m_bounds = {frame.imageX, frame.imageY, frame.imageX + frame.imageWidth,
                             frame.imageY + frame.imageHeight};
    m_labelPacer.m_obstacles.clear();
    m_labelPacer.m_labels.clear();
    m_labelTexts.clear();
    std::vector<map::FoundPlace> nearest;
    int32_t counts[map::kLayerCount] = {};
    const auto addLabel = [&](const ImVec2& at, float r, const std::string& name, int32_t priority, uint64_t identity,
                              uint64_t textKey, uint32_t colour) {
        const ImVec2 size = ImGui::CalcTextSize(name.c_str());
        m_labelPacer.m_labels.push_back({at.x, at.y, r, size.x, ImGui::GetFontSize(), priority, identity, textKey});
        m_labelTexts.emplace_back(name, colour);
    };
    // In find mode only what matches counts and shows, hidden layers too.
    const auto counted = [&](int32_t layer, const std::string& name) {
        if (findMode && !places::ContainsLowered(name, find)) return false;
        ++counts[layer];
        return findMode || m_layers.show[layer];
    };

    // The places of the global list on this map.
    places::Query query;
    query.map = playerMap;
    // With a search set, the registry query does the text filtering, so each place reaching the
    // callback already matches.
    if (findMode) query.search = find;
    const int32_t playerLevel = game::PlayerLevel();
    places::ForEach(query, [&](const places::Place& place) {
        const int32_t layer = map::PlaceLayer(place.source, place.kind);
        // The count comes before the visibility test, so hidden layers still show their counts in
        // the panel.
        ++counts[layer];
        if (findMode) {
            ++m_foundTotal;
            // Every match on the map, in view or not, is counted in the total and offered to the
            // nearest list.
            map::OfferNearest(nearest, {distance(place.x, place.y), place.name, map::PlaceTooltip(place), place.x,
                                        place.y});
        } else if (!m_layers.show[layer]) {
            return;
        }
        if (!inView(place.x, place.y)) return;
        const ImVec2 at = screenOf(place.x, place.y);
        uint32_t colour = map::kLayers[layer].colour;
        if (layer == 9) {
            const lore::Creature* creature = lore::Find(place.what);
            // An unknown creature, or one not marked known, passes level -1, which SpawnColour
            // treats like a far higher level.
            colour = map::SpawnColour(creature && creature->known ? creature->level : -1, playerLevel);
        }
        const float r = baseRadius + (place.highlight ? 1.5f : 0.0f);
        map::DrawIcon(draw, at.x, at.y, map::kLayers[layer].icon, colour, r, layer == 11 && !place.highlight);
        // Each mark's square becomes an obstacle, so labels are placed off the marks.
        m_labelPacer.m_obstacles.push_back({at.x - r, at.y - r, at.x + r, at.y + r});
        bool labelled = false;
        const uint64_t identity = map::PlaceKey(place);
        if (findMode) {
            // In find mode, only ringed matches get labels, which keeps large result sets
            // readable.
            if (map::FindRinged(manyMatches, m_found, place.x, place.y)) {
                draw->AddCircle(at, baseRadius + 7, colour, 0, 1.5f);
                labelled = m_labels;
            }
        } else {
            // Spawn labels are left out below 3 pixels per tile, where they would crowd the map.
            labelled = m_labels && !(layer == 9 && frame.pixelsPerTile < 3);
        }
        if (labelled) {
            // The last number passed to the label packer is 0 for finds, 3 for spawns, 2 for
            // community places and 1 for other places.
            addLabel(at, r, place.name, findMode ? 0 : layer == 9 ? 3 : layer == 11 ? 2 : 1, identity,
                     map::TextKey(place.name), colour);
        }
        if (!hoverActive) return;
        float d2 = (at.x - pointer.x) * (at.x - pointer.x) + (at.y - pointer.y) * (at.y - pointer.y);
        // If this place's label was under the pointer last frame, the distance is forced to 0. The
        // place then enters the tooltip and wins the right-click mark, however far the label
        // stands from it.
        if (labelled && m_hoveredLabel != 0 && identity == m_hoveredLabel) {
            d2 = 0.0f;
        } else if (d2 > hoverRadius * hoverRadius) {
            return;
        }
        addHoverLine(map::PlaceTooltip(place));
        // Keeps the place nearest the pointer. The right-click menu offers its name and can centre
        // on it.
        if (!markFound || d2 < markDistance) {
            markFound = true;
            markDistance = d2;
            markX = place.x;
            markY = place.y;
            markName = place.name;
        }
    });

    // The party, also out of view.
    if (game::InParty()) {
        const std::string self = game::CharacterName();
        for (const game::PartyMember& member : game::PartyMembers()) {
            // Counted before the view test, so members off the view still count and can get an
            // edge arrow.
            if (!map::PartyMemberShown(member, playerMap, self) || !counted(2, member.name)) continue;
            const ImVec2 at = screenOf(member.x, member.y);
            // A member outside the view gets an arrow at the edge with the name instead of a mark.
            if (!inView(member.x, member.y)) {
                map::DrawEdgeArrow(draw, frame.imageX, frame.imageY, frame.imageWidth, frame.imageHeight, at.x, at.y,
                                   map::kLayers[2].colour, member.name);
                continue;
            }
            const float r = baseRadius + 1.5f;
            map::DrawIcon(draw, at.x, at.y, 1, map::kLayers[2].colour, r, false);
            m_labelPacer.m_obstacles.push_back({at.x - r, at.y - r, at.x + r, at.y + r});
            if (m_labels) {
                const uint64_t key = map::TextKey(member.name);
                // The identity comes from the name and tile, since party members have no registry
                // entry to hash.
                addLabel(at, r, member.name, 0, map::IdentityKey(key, member.x, member.y), key,
                         map::kLayers[2].colour);
            }
            if (hovers(at))
                addHoverLine(text::Printed("%s (party, %d%% health)", text::ShortName(member.name).c_str(),
                                           member.barPercent));
        }
    }

    // Enemies and other players in view: marks without labels.
    const game::Object self = game::PlayerObject();
    // Milliseconds since start. The danger module's last-hit times are compared against it.
    const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
    const danger::Combat& combat = danger::CombatMemory();
    for (const game::Object object : game::AllObjects()) {
        if (game::ObjectMap(object) != playerMap) continue;
        const auto id = static_cast<int32_t>(game::ObjectId(object));
        const auto hit = combat.lastHit.find(id);
        // The user is recognised by id, or by sharing the player object's record. ObjectLayer then
        // keeps the user off the players layer.
        const bool isSelf = game::ObjectId(object) == game::PlayerId() || (self && object.record == self.record);
        // Bit 0 of the object flags is passed as the in-use test. A missing hit entry passes -1,
        // meaning never hit.
        const int32_t layer = map::ObjectLayer(game::IsAttackable(object), game::IsFriendly(object),
                                               hit == combat.lastHit.end() ? -1 : now - hit->second,
                                               (game::ObjectFlags(object) & 1u) != 0, game::ObjectIsCharacter(object),
                                               isSelf);
        if (layer < 0) continue;
        const std::string name = game::ObjectName(object);
        // Objects are counted even when out of view, but, unlike the party, they are drawn only in
        // view.
        if (!counted(layer, name)) continue;
        const int32_t x = game::ObjectX(object), y = game::ObjectY(object);
        if (!inView(x, y)) continue;
        const ImVec2 at = screenOf(x, y);
        const float r = baseRadius + 0.5f;
        map::DrawIcon(draw, at.x, at.y, map::kLayers[layer].icon, map::kLayers[layer].colour, r, false);
        m_labelPacer.m_obstacles.push_back({at.x - r, at.y - r, at.x + r, at.y + r});
        if (!hovers(at)) continue;
        const std::string shown = text::ShortName(name);
        const int32_t health = game::ObjectHealth(object), most = game::ObjectMaxHealth(object);
        // The 64-bit product avoids overflow for large health values. For example, 250 health of
        // 100 shows 250%.
        if (layer == 0 && most > 0) {
            // Health may stand far above its most: the percentage is whole, not narrowed.
            addHoverLine(text::Printed("%s (enemy, level %d, %lld%% health)", shown.c_str(), game::ObjectLevel(object),
                                       static_cast<long long>(int64_t{health} * 100 / most)));
        } else {
            addHoverLine(text::Printed("%s (%s, level %d)", shown.c_str(), layer == 0 ? "enemy" : "player",
                                       game::ObjectLevel(object)));
        }
    }
    // Stored after places, party and objects are counted. The ring is not a layer and is never
    // counted.
    std::copy(std::begin(counts), std::end(counts), m_layerCount);
    if (placed && inView(player[0], player[1])) {
        const ImVec2 at = screenOf(player[0], player[1]);
        // A 14 px box around the character keeps labels off the player's own mark, which the view
        // draws itself.
        m_labelPacer.m_obstacles.push_back({at.x - 7, at.y - 7, at.x + 7, at.y + 7});
    }

    if (m_ring && inView(m_ringX, m_ringY)) {
        const ImVec2 at = screenOf(m_ringX, m_ringY);
        const float r = std::max(1.0f, frame.pixelsPerTile) + 12;
        // The obstacle is widened by 6 px on each side for the ring's side strokes.
        m_labelPacer.m_obstacles.push_back({at.x - r - 6, at.y - r, at.x + r + 6, at.y + r});
        if (m_labels && !m_ringLabel.empty()) {
            const uint64_t key = map::TextKey(m_ringLabel);
            // Clear of the ring's strokes, which reach 6 px past it.
            addLabel(at, r + 6, m_ringLabel, 0, map::IdentityKey(key, m_ringX, m_ringY), key, kRingColour);
        }
    }
    // Placement must run after every label and obstacle has been added, and before DrawLabels
    // reads the placements.
    m_labelPacer.Place();
    DrawLabels(draw, hoverActive, pointer);

    // Handed over for the side panel's next frame and for the next frame's FindRinged.
    m_found = std::move(nearest);
    // A hovered find row outside the view gets an unlabelled white edge arrow. Inside the view, it
    // gets a white ring over a dark one.
    if (m_foundHover && !inView(m_foundHoverX, m_foundHoverY)) {
        const ImVec2 at = screenOf(m_foundHoverX, m_foundHoverY);
        map::DrawEdgeArrow(draw, frame.imageX, frame.imageY, frame.imageWidth, frame.imageHeight, at.x, at.y,
                           0xFFFFFFFFu, "");
    } else if (m_foundHover) {
        const ImVec2 at = screenOf(m_foundHoverX, m_foundHoverY);
        draw->AddCircle(at, baseRadius + 11, 0xDC000000u, 0, 4);
        draw->AddCircle(at, baseRadius + 11, 0xFFFFFFFFu, 0, 2);
    }

    // The ring and its arrow are drawn after the labels, so they stay on top.
    if (m_ring && !inView(m_ringX, m_ringY)) {
        const ImVec2 at = screenOf(m_ringX, m_ringY);
        map::DrawEdgeArrow(draw, frame.imageX, frame.imageY, frame.imageWidth, frame.imageHeight, at.x, at.y,
                           kRingColour, m_ringLabel);
    } else if (m_ring) {
        const ImVec2 at = screenOf(m_ringX, m_ringY);
        const float r = std::max(1.0f, frame.pixelsPerTile) + 12;
        draw->AddCircle(at, r, 0xDC000000u, 0, 4.5f);
        draw->AddCircle(at, r, kRingColour, 0, 2.5f);
        for (const float side : {-1.0f, 1.0f}) {
            // Short strokes on the left and right, running from 6 px outside the ring to 3 px
            // inside it.
            const ImVec2 from(at.x + side * (r + 6), at.y), to(at.x + side * (r - 3), at.y);
            draw->AddLine(from, to, 0x96000000u, 4);
            draw->AddLine(from, to, kRingColour, 2);
        }
    }

    if (!hoverActive) return false;
    const int32_t tileX = frame.mouseX, tileY = frame.mouseY;
    // A negative tile means the pointer is not over map tiles, so no tooltip is drawn. A right
    // click can still open the menu below.
    if (tileX >= 0 && tileY >= 0) {
        ImGui::BeginTooltip();
        ImGui::Text("%d, %d", tileX, tileY);
        const bool loaded = nav::TileLoaded(tileX, tileY);
        // The world picture is consulted only when the client has not loaded the tile.
        const bool terrain = !loaded && nav::TerrainAvailable(playerMap, 0);
        const char* state = map::TileState(loaded, loaded && nav::TileWalkable(tileX, tileY), terrain,
                                           terrain && nav::TerrainBit(playerMap, tileX, tileY, 0));
        const std::string type = nav::TileTypeName(tileX, tileY);
        if (type.empty()) {
            ImGui::TextDisabled("%s", state);
        } else {
            ImGui::TextDisabled("%s - %s", type.c_str(), state);
        }
        if (!hoverLines.empty()) ImGui::Separator();
        for (const std::string& line : hoverLines) ImGui::TextUnformatted(line.c_str());
        ImGui::Separator();
        ImGui::TextDisabled("Right click: copy the coordinates, centre the view, save the spot");
        ImGui::EndTooltip();
    }
    // A right click snapshots the tile and the nearest mark for the menu and clears the name box.
    // The caller opens the popup after closing the view's child.
    if (!frame.clickedRight) return false;
    m_menuTile[0] = tileX;
    m_menuTile[1] = tileY;
    m_menuOnMark = markFound;
    m_menuMarkTile[0] = markX;
    m_menuMarkTile[1] = markY;
    m_menuMarkName = markName;
    m_spotName[0] = 0;
    return true;
}

// The placed labels, the one under the pointer on a dark box and ringed.
void Map::DrawLabels(ImDrawList* draw, bool hoverActive, const ImVec2& pointer) {
    // placements, labels and m_labelTexts share indices, since the label packer makes one
    // placement per label.
    const std::vector<map::LabelPlacement>& placements = m_labelPacer.m_placements;
    const std::vector<map::MapLabel>& labels = m_labelPacer.m_labels;
    int32_t hovered = -1;
    if (hoverActive) {
        // Only placed labels can be hit. The box uses the placed corner and the label's measured
        // size.
        std::vector<map::LabelBox> boxes;
        boxes.reserve(placements.size());
        for (size_t i = 0; i < placements.size(); ++i) {
            boxes.push_back({placements[i].placed, placements[i].x, placements[i].y, labels[i].width,
                             labels[i].height});
        }
        hovered = map::LabelUnder(boxes, pointer.x, pointer.y);
    }
    // Remembered for the next frame's DrawMarks, where it lets the label's own mark win the hover.
    m_hoveredLabel = hovered >= 0 ? labels[static_cast<size_t>(hovered)].identity : 0;
    // Leader lines get their own first pass, so every line lies under every label's text.
    for (size_t i = 0; i < placements.size(); ++i) {
        const map::LabelPlacement& p = placements[i];
        if (!p.placed || !p.leader) continue;
        const bool lit = static_cast<int32_t>(i) == hovered;
        const uint32_t colour = m_labelTexts[i].second;
        draw->AddLine(ImVec2(p.fromX, p.fromY), ImVec2(p.toX, p.toY), 0x96000000u, lit ? 3.5f : 3.0f);
        // Keeps the label's colour channels and replaces its alpha: full when lit, partial
        // otherwise.
        draw->AddLine(ImVec2(p.fromX, p.fromY), ImVec2(p.toX, p.toY),
                      (colour & 0x00FFFFFFu) | (lit ? 0xFF000000u : 0xAA000000u), lit ? 1.5f : 1.0f);
    }
    for (size_t i = 0; i < placements.size(); ++i) {
        const map::LabelPlacement& p = placements[i];
        if (!p.placed) continue;
        const bool lit = static_cast<int32_t>(i) == hovered;
        const map::MapLabel& l = labels[i];
        const auto& [text, colour] = m_labelTexts[i];
        // A dark box is drawn behind a label that stands off its mark on a leader line, or one
        // under the pointer.
        if (p.leader || lit) {
            draw->AddRectFilled(ImVec2(p.x - 3, p.y - 1), ImVec2(p.x + l.width + 3, p.y + l.height + 1),
                                lit ? 0xD2000000u : 0x8C000000u, 3);
        }
        // Shadow text 1 px down and right, then the text itself. A lit label is drawn white.
        draw->AddText(ImVec2(p.x + 1, p.y + 1), 0xE6000000u, text.c_str());
        draw->AddText(ImVec2(p.x, p.y), lit ? 0xFFFFFFFFu : colour, text.c_str());
        if (lit) {
            // A lit label also rings its mark, 6 px outside the mark's radius.
            draw->AddCircle(ImVec2(l.x, l.y), l.radius + 6, 0xDC000000u, 0, 3.5f);
            draw->AddCircle(ImVec2(l.x, l.y), l.radius + 6, 0xFFFFFFFFu, 0, 1.5f);
        }
    }
}

// The context menu of a right click on the view.
void Map::DrawMapMenu(int32_t playerMap) {
    if (!ImGui::BeginPopup("map menu")) return;
    ImGui::TextDisabled("%d, %d", m_menuTile[0], m_menuTile[1]);
    if (m_menuOnMark) ImGui::TextUnformatted(m_menuMarkName.c_str());
    ImGui::Separator();
    // Copying also starts the 5000 ms "Copied" line in the window's position row.
    if (ImGui::MenuItem("Copy the coordinates")) {
        char coordinates[32];
        std::snprintf(coordinates, sizeof coordinates, "%d, %d", m_menuTile[0], m_menuTile[1]);
        ImGui::SetClipboardText(coordinates);
        m_copied[0] = m_menuTile[0];
        m_copied[1] = m_menuTile[1];
        m_copiedUntil = sdk::MsSinceStart() + 5000;
    }
    if (ImGui::MenuItem("Centre the view here")) {
        m_view.m_follow = false;
        // When the right click was on a mark, the view centres on the mark's tile rather than the
        // clicked tile.
        m_view.m_centreX = m_menuOnMark ? m_menuMarkTile[0] : m_menuTile[0];
        m_view.m_centreY = m_menuOnMark ? m_menuMarkTile[1] : m_menuTile[1];
    }
    // Offered only while follow is off.
    if (!m_view.m_follow && ImGui::MenuItem("Follow me again")) m_view.m_follow = true;
    if (m_ring) {
        const std::string clear = "Clear \"" + m_ringLabel + "\"";
        if (overlay::TextMenuItem("##clear ring", clear)) m_ring = false;
    }
    ImGui::Separator();
    ImGui::TextDisabled("Save this spot as a place of my own");
    ImGui::SetNextItemWidth(170);
    const bool entered = ImGui::InputTextWithHint("##name", "its name", m_spotName, sizeof m_spotName,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    const bool clicked = ImGui::SmallButton("Save");
    // Saves on Enter or on the button, and only with a name SavableName accepts. The place gets
    // the clicked tile, and its other fields keep their defaults until AsListed sets them.
    if ((entered || clicked) && map::SavableName(m_spotName)) {
        places::Place place;
        place.map = playerMap;
        place.x = m_menuTile[0];
        place.y = m_menuTile[1];
        place.name = m_spotName;
        m_myPlaces.push_back(place);
        // Has the registry rebuild its list from m_myPlaces, so the new place appears on the map
        // and in the finder.
        places::MarkStale(this);
        m_spotName[0] = 0;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// Outside the world, the map is -1 and the tile stays 0,0. The finder then sorts nothing as being
// on this map, and saving is disabled.
void Map::OnMenu() {
    const bool inWorld = game::InWorld();
    const int32_t playerMap = inWorld ? nav::PlayerMap() : -1;
    int32_t tile[2] = {0, 0};
    if (inWorld) {
        nav::PlayerTile(tile);
        ImGui::Text("%s (map %d)   you are at %d, %d", text::ShortName(nav::MapName()).c_str(), playerMap, tile[0],
                    tile[1]);
    } else {
        ImGui::TextDisabled("Not in the world: the map shows where you are once you are.");
    }
    overlay::SectionHeading("The map window");
    ImGui::Checkbox("Show the map window", &m_window);
    ImGui::SameLine();
    overlay::HotkeyButton("Show / hide key", &m_hotkey);
    ImGui::Checkbox("Write names next to the marks", &m_labels);
    overlay::DescriptionLine("What the map shows is chosen in the list at the side of its window.");
    DrawFinder(inWorld, playerMap, tile);
    DrawMyPlaces(inWorld, playerMap, tile);
}

// The text of a place's row: distance on this map, else the map's name and the tile.
std::string RowText(const places::Place& place, int32_t playerMap, const int32_t tile[2]) {
    const std::string name = text::ShortName(place.name);
    if (playerMap >= 0 && place.map == playerMap) {
        const int64_t d = nav::Distance({place.x, place.y}, {tile[0], tile[1]});
        return text::Printed("%4lld tiles  %s: %s", static_cast<long long>(d), places::KindName(place.kind),
                             name.c_str());
    }
    return text::Printed("%s  %s: %s (%d, %d)", text::ShortName(worldgraph::MapNameOf(place.map)).c_str(),
                         places::KindName(place.kind), name.c_str(), place.x, place.y);
}

// The in-world flag is not used here. An out-of-world map of -1 already stops SortFound and
// RowText from treating any place as local.
void Map::DrawFinder(bool, int32_t playerMap, const int32_t tile[2]) {
    overlay::SectionHeading("Find a place, a monster or a service");
    ImGui::SetNextItemWidth(220);
    ImGui::InputTextWithHint("##database", "place, service or monster", m_search, sizeof m_search);
    ImGui::SameLine();
    ImGui::Checkbox("Dungeons", &m_filter.dungeons);
    ImGui::SameLine();
    ImGui::Checkbox("Monsters", &m_filter.monsters);
    // On the same line while it fits.
    const float shopsWidth = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
                             ImGui::CalcTextSize("Shops, banks, stations").x;
    ImGui::SameLine();
    // Moves the shops box to a new line when it does not fit after the two boxes before it.
    if (ImGui::GetContentRegionAvail().x < shopsWidth) ImGui::NewLine();
    ImGui::Checkbox("Shops, banks, stations", &m_filter.shops);
    ImGui::Checkbox("Community map locations", &m_filter.community);

    // The list is made again only when the places, the search, the filter,
    // the character's tile or the maps' names changed; a row's text when the
    // row is first drawn.
    places::Query query;
    // Refreshes the registry before places::Changes() is compared, so the test sees any new
    // change.
    places::Refresh(query);
    FinderList& f = m_finder;
    // The generation of the maps' names. When it moves, the cached row texts, which include map
    // names, are rebuilt.
    const int32_t names = worldgraph::g_store.Generation();
    if (!f.made || f.changes != places::Changes() || f.names != names || f.search != m_search ||
        !(f.filter == m_filter) || f.map != playerMap || f.x != tile[0] || f.y != tile[1]) {
        f.made = true;
        f.names = names;
        f.search = m_search;
        f.filter = m_filter;
        f.map = playerMap;
        f.x = tile[0];
        f.y = tile[1];
        // The registry search is given the lowered text, while the cache compares the text as
        // typed.
        query.search = text::Lower(m_search);
        const bool searching = m_search[0] != 0;
        f.found.clear();
        places::ForEach(query, [&](const places::Place& place) {
            if (map::FinderKeeps(place, m_filter, searching)) f.found.push_back(&place);
        });
        f.changes = places::Changes();
        map::SortFound(f.found, playerMap, tile[0], tile[1]);
        // Every row text starts empty and is made the first time its row is drawn.
        f.texts.assign(f.found.size(), std::string());
    }

    ImGui::BeginChild("database", ImVec2(0, 170), ImGuiChildFlags_Borders);
    if (f.found.empty()) ImGui::TextDisabled("Nothing matches. Type a monster's name to include spawn points.");
    ImGuiListClipper clipper;
    // The clipper draws only the visible rows, so a long list makes texts only for rows scrolled
    // into view.
    clipper.Begin(static_cast<int>(f.found.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const places::Place& place = *f.found[static_cast<size_t>(i)];
            std::string& text = f.texts[static_cast<size_t>(i)];
            if (text.empty()) text = RowText(place, playerMap, tile);
            ImGui::PushID(i);
            const int32_t at[2] = {place.x, place.y};
            // The "Map" link passes the place's map and tile on, presumably through
            // places::g_mapRequest, which OnTick takes only when the place is on the character's
            // map.
            places::MapLink(place.map, at, place.name, "Map");
            ImGui::SameLine();
            ImGui::TextUnformatted(text.c_str());
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", map::PlaceTooltip(place).c_str());
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    overlay::DescriptionLine("Places on this map come first, nearest first. \"Map\" opens the map window on one; a "
                             "place on another map says which map it is on.");
}

void Map::DrawMyPlaces(bool inWorld, int32_t playerMap, const int32_t tile[2]) {
    overlay::SectionHeading("My places");
    // Both controls are disabled outside the world, and the save test checks inWorld again before
    // using the tile.
    ImGui::BeginDisabled(!inWorld);
    ImGui::SetNextItemWidth(170);
    const bool entered = ImGui::InputTextWithHint("##place", "its name", m_placeName, sizeof m_placeName,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    const bool clicked = ImGui::Button("Save where I stand");
    ImGui::EndDisabled();
    if (inWorld && (entered || clicked) && map::SavableName(m_placeName)) {
        places::Place place;
        place.map = playerMap;
        place.x = tile[0];
        place.y = tile[1];
        place.name = m_placeName;
        m_myPlaces.push_back(place);
        places::MarkStale(this);
        m_placeName[0] = 0;
    }
    // The removal waits until after the loop, so erasing does not disturb the indices the loop is
    // walking.
    int forget = -1;
    for (size_t i = 0; i < m_myPlaces.size(); ++i) {
        const places::Place& place = m_myPlaces[i];
        ImGui::PushID(static_cast<int>(i));
        const int32_t at[2] = {place.x, place.y};
        places::MapLink(place.map, at, place.name, "Map");
        ImGui::SameLine();
        if (ImGui::SmallButton("x")) forget = static_cast<int>(i);
        ImGui::SetItemTooltip("Forget this place.");
        ImGui::SameLine();
        ImGui::Text("%s (%d, %d on %s)", text::ShortName(place.name).c_str(), place.x, place.y,
                    text::ShortName(worldgraph::MapNameOf(place.map)).c_str());
        ImGui::PopID();
    }
    if (m_myPlaces.empty()) ImGui::TextDisabled("None yet. A right click on the map saves the spot under it too.");
    if (forget >= 0) {
        m_myPlaces.erase(m_myPlaces.begin() + forget);
        places::MarkStale(this);
    }
}

// The layers by group with their counts, and the presets.
void Map::DrawLayersPanel() {
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    for (int p = 0; p < map::kPresetCount; ++p) {
        const map::Preset& preset = map::kPresets[p];
        if (p > 0) {
            const float needed = style.ItemSpacing.x + ImGui::CalcTextSize(preset.name).x + 2 * style.FramePadding.x;
            // Each preset button after the first stays on the line only if it fits. Otherwise
            // ImGui starts a new line.
            if (ImGui::GetItemRectMax().x + needed <= right) ImGui::SameLine();
        }
        if (ImGui::SmallButton(preset.name)) map::ApplyPreset(m_layers, preset.mask);
        ImGui::SetItemTooltip("%s", preset.tooltip);
    }
    const float rowHeight = ImGui::GetFontSize() + 4;
    // Rows fill the panel's width, but never less than 60 px.
    const auto rowWidth = [] { return std::max(60.0f, ImGui::GetContentRegionAvail().x); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 disabled = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 hoveredFill = ImGui::GetColorU32(ImGuiCol_HeaderHovered);
    for (const map::LayerGroup& group : map::kGroups) {
        ImGui::PushID(group.name);
        const int32_t shown = map::ShownInGroup(m_layers, group);
        const bool all = shown == group.count;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The group row is an invisible button with a drawn box. The box is full when every layer
        // is shown, a bar when some are, and empty when none are.
        if (ImGui::InvisibleButton("##group", ImVec2(rowWidth(), rowHeight))) map::ClickGroup(m_layers, group);
        if (ImGui::IsItemHovered()) {
            draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), hoveredFill, 4);
            ImGui::SetTooltip(all ? "Click to hide all of these." : "Click to show all of these.");
        }
        const ImVec2 box(at.x + 2, at.y + (rowHeight - 10) / 2);
        draw->AddRect(box, ImVec2(box.x + 10, box.y + 10), disabled);
        if (all) {
            draw->AddRectFilled(ImVec2(box.x + 2.5f, box.y + 2.5f), ImVec2(box.x + 7.5f, box.y + 7.5f), disabled);
        } else if (shown > 0) {
            draw->AddRectFilled(ImVec2(box.x + 2.5f, box.y + 4), ImVec2(box.x + 7.5f, box.y + 6), disabled);
        }
        draw->AddText(ImVec2(at.x + 18, at.y + 2), disabled, group.name);
        for (int32_t i = 0; i < group.count; ++i) {
            const int32_t layer = group.layers[i];
            const map::Layer& row = map::kLayers[layer];
            ImGui::PushID(layer);
            const ImVec2 rowAt = ImGui::GetCursorScreenPos();
            const float width = rowWidth();
            // The row takes both mouse buttons. The release test below tells a right click, which
            // toggles the solo, from a left click, which toggles the layer.
            if (ImGui::InvisibleButton("##layer", ImVec2(width, rowHeight),
                                       ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight)) {
                if (ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
                    map::RightClickLayer(m_layers, layer);
                } else {
                    map::ClickLayer(m_layers, layer);
                }
            }
            const bool on = m_layers.show[layer];
            if (ImGui::IsItemHovered()) {
                draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), hoveredFill, 4);
                ImGui::SetTooltip("%s\n%s Right click: %s.", map::LayerDescription(layer),
                                  on ? "Click to hide." : "Hidden. Click to show.",
                                  m_layers.only == layer ? "what was shown before" : "only this");
            }
            // A hidden layer's icon is drawn in a fixed grey instead of its colour.
            map::DrawIcon(draw, rowAt.x + 20, rowAt.y + rowHeight / 2, row.icon, on ? row.colour : 0xFF76706Eu, 4,
                          false);
            draw->AddText(ImVec2(rowAt.x + 32, rowAt.y + 2), on ? ImGui::GetColorU32(ImGuiCol_Text) : disabled,
                          row.title);
            // Counts come from the last DrawMarks and are right-aligned 4 px from the row's end. A
            // zero count is left blank.
            if (m_layerCount[layer] > 0) {
                const std::string count = std::to_string(m_layerCount[layer]);
                draw->AddText(ImVec2(rowAt.x + width - 4 - ImGui::CalcTextSize(count.c_str()).x, rowAt.y + 2),
                              disabled, count.c_str());
            }
            ImGui::PopID();
        }
        ImGui::PopID();
    }
}

// Runs during static initialisation and registers the factory under the name "Map".
const bool g_mapRegistered = [] {
    internal::RegisterFactory(&internal::MakeModule<Map>, "Map");
    return true;
}();

}  // namespace

// Returns the label packer of a Map module, or nullptr for any other module or for a null one.
ashen::map::LabelPacer* ashen::map::LabelsOf(ashen::Module* module) {
    auto* window = dynamic_cast<Map*>(module);
    return window ? &window->m_labelPacer : nullptr;
}
