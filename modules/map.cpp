/*
 * Draws the current map with marks over it, taken from the game's objects and from the shared
 * place list, and offers a place finder and a list of saved places on its menu page. The functions
 * in ashen::map hold the layer tables and the rules the module applies each frame: which layer an
 * object or place falls in, how clicks show and hide layers, hash keys for labels, edge arrows and
 * the sorting of found places. OnTick takes a pending map request from places::g_mapRequest and
 * rings that spot; DrawWindow then fills m_labelLayout with obstacles and labels, lets it arrange
 * them, and draws each placement with the text kept at the same index. Saved places live in
 * m_myPlaces, reach the place list through the registration made in the constructor, and are
 * marked stale after every change.
 */
#include "modules/map.h"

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
#include "core/overlay/hotkeys.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/text/text.h"
#include "core/settings/schema.h"
#include "learned/worldgraph.h"
#include "modules/danger.h"
#include "modules/map_label_layout.h"
#include "modules/map_view.h"
#include "places/place_sources.h"
#include "places/player_map.h"

namespace ashen::map {

// The order here fixes each layer's index: ObjectLayer returns 0 or 1, PlaceLayer returns 3 to 11,
// SpawnColour reads entry 9, bit i of a preset mask is layer i, and kGroups lists these indices.
// The fourth field is the icon kind DrawIcon draws.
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

std::string ZoomText(int32_t zoom) {
    // A negative zoom is a fraction capped at 1/8: -1 gives "1/2", -3 and -5 both give "1/8". Zero
    // or more gives "Nx".
    if (zoom < 0) return "1/" + std::to_string(1 << std::min(-zoom, 3));
    return std::to_string(zoom) + "x";
}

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
    // A layer outside 0 .. kLayerCount-1 gets an empty description rather than an out-of-range
    // read.
    return layer >= 0 && layer < kLayerCount ? kDescriptions[layer] : "";
}

// Bit i of a mask shows layer i through ApplyPreset. For example, 0xFFF sets all twelve layers,
// and 0x787 sets layers 0, 1, 2, 7, 8, 9 and 10.
const Preset kPresets[kPresetCount] = {
    {"All", 0xFFF, "Every layer."},
    {"None", 0, "The bare map."},
    {"Towns", 0xC7C,
     "Where one goes: places, banks, merchants, stations, the community map and the ways into dungeons."},
    {"Monsters", 0x787, "What there is to fight, and where it stands."},
};

// Only the first `count` entries of each group's four slots are read, so the trailing zeros in the
// shorter groups are filler and never show layer 0 twice.
const LayerGroup kGroups[kGroupCount] = {
    {"Around you", {0, 1, 2, 0}, 3},
    {"Places and services", {3, 4, 5, 6}, 4},
    {"Creatures", {7, 8, 9, 0}, 3},
    {"From the maps of others", {10, 11, 0, 0}, 2},
};

void ClickLayer(LayerShow& s, int32_t layer) {
    if (layer < 0 || layer >= kLayerCount) return;
    s.show[layer] = !s.show[layer];
    // Any plain toggle ends the "only this" mode, so the saved `before` set is no longer restored
    // by a later right click.
    s.only = -1;
}

int32_t ShownInGroup(const LayerShow& s, const LayerGroup& group) {
    int32_t shown = 0;
    // Counts only the group's first `count` layers.
    for (int32_t i = 0; i < group.count; ++i) shown += s.show[group.layers[i]] ? 1 : 0;
    return shown;
}

void ClickGroup(LayerShow& s, const LayerGroup& group) {
    // A fully shown group is hidden; a group with none or only some of its layers shown becomes
    // fully shown.
    const bool all = ShownInGroup(s, group) == group.count;
    for (int32_t i = 0; i < group.count; ++i) s.show[group.layers[i]] = !all;
    s.only = -1;
}

void ApplyPreset(LayerShow& s, uint32_t mask) {
    // Shift binds tighter than &, so this tests bit i of the mask.
    for (int32_t i = 0; i < kLayerCount; ++i) s.show[i] = (mask >> i & 1u) != 0;
    s.only = -1;
}

// Right click shows one layer alone, and a second right click on that layer brings back what was
// shown before.
void RightClickLayer(LayerShow& s, int32_t layer) {
    if (layer < 0 || layer >= kLayerCount) return;
    if (s.only == layer) {
        std::copy(std::begin(s.before), std::end(s.before), s.show);
        s.only = -1;
        return;
    }
    // `before` is saved only when entering the mode. Moving the solo from one layer to another
    // keeps the set from before the first right click, so the later restore goes back to that set.
    if (s.only < 0) std::copy(std::begin(s.show), std::end(s.show), s.before);
    std::fill(std::begin(s.show), std::end(s.show), false);
    s.show[layer] = true;
    s.only = layer;
}

int32_t ObjectLayer(bool attackable, bool friendly, int64_t msSinceHit, bool inUse, bool playerCharacter, bool self) {
    // An attackable object is an enemy when it is not friendly, or when it was hit less than 8000
    // ms ago. msSinceHit is -1 when no hit is known. A friendly attackable object hit 5000 ms ago
    // is therefore layer 0, while one hit 8000 ms ago is not.
    if (attackable && (!friendly || (msSinceHit >= 0 && msSinceHit < 8000))) return 0;
    // Other players are objects in use that are player characters and not the player; anything
    // else gets -1 and no mark.
    if (inUse && playerCharacter && !self) return 1;
    return -1;
}

namespace {
// The 64-bit FNV-1a offset basis and prime.
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
// FNV-1a: each byte is xored in, then the hash is multiplied by the prime. Passing in a running
// hash lets several fields be chained into one key.
uint64_t Fnv(uint64_t hash, const unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * kFnvPrime;
    return hash;
}
uint64_t FnvInt(uint64_t hash, int32_t value) {
    // The value is hashed as four little-endian bytes taken by shifts, so the key does not depend
    // on the host's byte order.
    const auto v = static_cast<uint32_t>(value);
    const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return Fnv(hash, bytes, 4);
}
}  // namespace

uint64_t TextKey(const std::string& text) {
    return Fnv(kFnvBasis, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Folds y and then x into a text key, the same order PlaceKey uses for its coordinates.
uint64_t IdentityKey(uint64_t textKey, int32_t x, int32_t y) { return FnvInt(FnvInt(textKey, y), x); }

bool EdgeArrowAt(float x0, float y0, float w, float h, float targetX, float targetY, EdgeArrow& arrow) {
    // The arrow stays 10 px inside each side of the frame.
    const float left = x0 + 10, top = y0 + 10, right = x0 + w - 10, bottom = y0 + h - 10;
    // A frame 20 px or less in either dimension has no room for an arrow.
    if (!(right > left && bottom > top)) return false;
    const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
    const float dx = targetX - cx, dy = targetY - cy;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A target less than 1 px from the centre has no direction. The negated test also rejects a
    // NaN length.
    if (!(length >= 1.0f)) return false;
    // t is the smallest scale along (dx, dy) that reaches a side of the inset box, capped at 1, so
    // a target already inside the box gets the tip on the target itself. Example: frame
    // 0,0,200,100 gives an inset of 10..190 by 10..90 and a centre of (100,50); a target at
    // (400,50) gives dx=300, t=90/300=0.3, a tip at (190,50) and a unit vector of (1,0).
    float t = 1.0f;
    if (dx != 0.0f) t = std::min(t, ((dx > 0 ? right : left) - cx) / dx);
    if (dy != 0.0f) t = std::min(t, ((dy > 0 ? bottom : top) - cy) / dy);
    arrow.tipX = cx + t * dx;
    arrow.tipY = cy + t * dy;
    arrow.ux = dx / length;
    arrow.uy = dy / length;
    return true;
}

// Kinds: 0 is a disc, 1 a disc with a white centre, 2 a square (only its frame when outlined), 3 a
// diamond, 4 a triangle pointing up and 5 one pointing down. Each is first drawn slightly larger
// in kShadow, and other kinds draw nothing.
void DrawIcon(ImDrawList* draw, float x, float y, int32_t kind, uint32_t colour, float r, bool outlined) {
    constexpr uint32_t kShadow = 0xC8000000u;
    switch (kind) {
    case 0:
    case 1:
        draw->AddCircleFilled(ImVec2(x, y), r + 1, kShadow);
        draw->AddCircleFilled(ImVec2(x, y), r, colour);
        if (kind == 1) draw->AddCircleFilled(ImVec2(x, y), 0.45f * r, 0xFFFFFFFFu);
        break;
    case 2:
        if (outlined) {
            // The outline is a 3 px kShadow stroke under a 1.5 px stroke in the icon's colour.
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

void DrawEdgeArrow(ImDrawList* draw, float x0, float y0, float w, float h, float targetX, float targetY,
                   uint32_t colour, const std::string& label) {
    EdgeArrow a;
    if (!EdgeArrowAt(x0, y0, w, h, targetX, targetY, a)) return;
    // (nx, ny) is the arrow's direction turned a quarter turn. at(along, across) maps offsets in
    // the arrow's own frame to the screen, with `along` growing toward the target.
    const float nx = -a.uy, ny = a.ux;
    const auto at = [&](float along, float across) {
        return ImVec2(a.tipX + along * a.ux + across * nx, a.tipY + along * a.uy + across * ny);
    };
    // The shadow triangle reaches 2 px past the tip and 16 px back; the coloured one has its point
    // on the tip and its base 14 px back.
    draw->AddTriangleFilled(at(2, 0), at(-16, 8.06f), at(-16, -8.06f), 0xDC000000u);
    draw->AddTriangleFilled(at(0, 0), at(-14, 6.82f), at(-14, -6.82f), colour);
    if (label.empty()) return;
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    // The label is centred 22 px behind the tip, then kept 4 px inside the frame.
    const ImVec2 centre = at(-22, 0);
    // When the label is wider or taller than the frame, high is below low. std::clamp would then
    // be undefined, so the text is pinned to the low (left or top) edge.
    const auto clampLow = [](float v, float low, float high) { return high < low ? low : std::clamp(v, low, high); };
    const float tx = clampLow(centre.x - size.x / 2, x0 + 4, x0 + w - size.x - 4);
    const float ty = clampLow(centre.y - size.y / 2, y0 + 4, y0 + h - size.y - 4);
    draw->AddRectFilled(ImVec2(tx - 3, ty - 1), ImVec2(tx + size.x + 3, ty + size.y + 1), 0xAA000000u, 3);
    draw->AddText(ImVec2(tx, ty), 0xFFFFFFFFu, label.c_str());
}

// Copies the saved places and stamps each as a saved place from "My places" with trust kYours. The
// stored entries carry only map, tile and name, as DrawMyPlaces writes them.
std::vector<places::Place> AsListed(const std::vector<places::Place>& saved) {
    std::vector<places::Place> listed = saved;
    for (places::Place& place : listed) {
        place.kind = places::kSavedPlace;
        place.source = "My places";
        place.trust = places::kYours;
    }
    return listed;
}

bool SavableName(const std::string& name) {
    // Refuses an empty name and any name holding '|', ';', a carriage return or a line feed, so no
    // such name reaches m_myPlaces.
    return !name.empty() && name.find_first_of("|;\r\n") == std::string::npos;
}

int32_t PlaceLayer(const std::string& source, int32_t kind) {
    // The community map and our notes go to layer 11 whatever their kind; the spawn table's ways
    // go to layer 10 and its other entries to 9.
    if (source == "the community map" || source == "our notes") return 11;
    if (source == placesources::kSpawnTableSource) return kind == places::kWay ? 10 : 9;
    switch (kind) {
    case places::kBank: return 4;
    case places::kMerchant: return 5;
    case places::kStation: return 6;
    case places::kCreatures: return 7;
    case places::kRareCreature: return 8;
    // Any other kind falls into layer 3, so the result is always between 3 and 11, which
    // DrawWindow relies on when it indexes its counts.
    default: return 3;
    }
}

uint32_t SpawnColour(int32_t creatureLevel, int32_t playerLevel) {
    // Three bands: an unknown level (negative) or more than 3 above the player, at or below the
    // player (the layer's own colour), and 1 to 3 above. For a player at level 10, level 13 is in
    // the third band and 14 in the first.
    if (creatureLevel < 0 || creatureLevel > playerLevel + 3) return 0xFF505AFFu;
    if (creatureLevel <= playerLevel) return kLayers[9].colour;
    return 0xFF50D7FFu;
}

std::string PlaceTooltip(const places::Place& place) {
    // Reads as "Kind: name (source; trust)", followed by the place's detail on a second line when
    // it has one.
    std::string text = std::string(places::KindName(place.kind)) + ": " + place.name + " (" + place.source + "; " +
                       places::TrustName(place.trust) + ")";
    if (!place.detail.empty()) text += "\n" + place.detail;
    return text;
}

uint64_t PlaceKey(const places::Place& place) {
    // Chains the name's bytes, then the source's bytes, then y and x.
    uint64_t key = Fnv(kFnvBasis, reinterpret_cast<const unsigned char*>(place.name.data()), place.name.size());
    key = Fnv(key, reinterpret_cast<const unsigned char*>(place.source.data()), place.source.size());
    return FnvInt(FnvInt(key, place.y), place.x);
}

void OfferNearest(std::vector<FoundPlace>& nearest, FoundPlace found) {
    constexpr size_t kNearest = 8;
    // The list holds at most 8 entries in ascending distance. When it is full, an offer no nearer
    // than the last entry is refused.
    if (nearest.size() >= kNearest && found.distance >= nearest.back().distance) return;
    // upper_bound places a new entry after any entries of equal distance, so the earlier offer
    // keeps its rank on a tie.
    const auto at = std::upper_bound(nearest.begin(), nearest.end(), found.distance,
                                     [](int32_t d, const FoundPlace& f) { return d < f.distance; });
    nearest.insert(at, std::move(found));
    if (nearest.size() > kNearest) nearest.pop_back();
}

bool FinderKeeps(const places::Place& place, const FinderFilter& filter, bool searching) {
    // Community map and notes entries follow only the community box, whatever their kind.
    if (place.source == "the community map" || place.source == "our notes") return filter.community;
    switch (place.kind) {
    case places::kWay: return filter.dungeons;
    case places::kCreatures:
    // Spawn points are listed only while search text is typed, so an empty search never lists
    // monsters. This matches the finder's empty message.
    case places::kRareCreature: return filter.monsters && searching;
    case places::kBank:
    case places::kMerchant:
    case places::kStation:
    case places::kPerson: return filter.shops;
    // Kinds without a box of their own are always kept.
    default: return true;
    }
}

void SortFound(std::vector<places::Place>& found, int32_t playerMap, int32_t x, int32_t y) {
    const auto distance = [&](const places::Place& p) {
        // Chebyshev distance: the larger of the x and y gaps, taken in 64 bits so that the
        // subtraction cannot overflow.
        return std::max(std::abs(static_cast<int64_t>(p.x) - x), std::abs(static_cast<int64_t>(p.y) - y));
    };
    // Places on the player's map come first, nearest first. The comparator is false between two
    // places on other maps, so the stable sort keeps their order. With playerMap below 0 no place
    // counts as here, and the order is left unchanged.
    std::stable_sort(found.begin(), found.end(), [&](const places::Place& a, const places::Place& b) {
        const bool hereA = playerMap >= 0 && a.map == playerMap, hereB = playerMap >= 0 && b.map == playerMap;
        if (hereA != hereB) return hereA;
        return hereA && distance(a) < distance(b);
    });
}

bool TakesRequest(const places::MapRequest& request, bool inWorld, int32_t playerMap) {
    // A request is taken only in the world, and only for the map the player is on; a negative map
    // is never taken.
    return request.map >= 0 && inWorld && request.map == playerMap;
}

}  // namespace ashen::map

namespace {

using namespace ashen;

// Used for the ring, its ticks, the edge arrow and the ring's label.
constexpr uint32_t kRingColour = 0xFF3CEBFFu;

class Map final : public Module {
public:
    Map() {
        // Publishes m_myPlaces as the "My places" source for the saved-place kind. The callback
        // hands out a fresh AsListed copy each time it is asked.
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
    // Only the saved places are declared in the schema, as the list "places"; the window, view and
    // layer settings go through OnLoad and OnSave.
    void Declare(settings::Schema& schema) override {
        schema.List("places", m_myPlaces, places::SavedPlaceFields);
    }
    void OnLoad(Config& section) override;
    void OnSave(Config& section) override;
    void OnTick() override;
    void OnDraw() override;
    void OnMenu() override;

private:
    void DrawFinder(bool inWorld, int32_t playerMap, const int32_t tile[2]);
    void DrawMyPlaces(bool inWorld, int32_t playerMap, const int32_t tile[2]);
    void DrawWindow();
    void DrawLayersPanel();

    bool m_window = false;
    int m_hotkey = 0;
    bool m_labels = true;
    bool m_layersPanel = true;
    map::LayerShow m_layers;
    // Counts from the last drawn frame, taken over the whole map, with hidden layers and marks
    // outside the view included. The layer panel shows them.
    int32_t m_layerCount[map::kLayerCount] = {};
    bool m_ring = false;
    // Set when a request is taken and cleared at the next draw, so the window is brought to the
    // front once.
    bool m_ringFocus = false;
    // The ringed spot and its map. DrawWindow drops the ring as soon as the player's map differs.
    int32_t m_ringMap = -1, m_ringX = 0, m_ringY = 0;
    std::string m_ringLabel;
    std::vector<places::Place> m_myPlaces;
    places::Registration m_savedPlaces;
    char m_search[48] = {};
    map::FinderFilter m_filter;
    char m_placeName[64] = {};
    map::LabelLayout m_labelLayout;
    map::MapView m_view;
};

void Map::OnLoad(Config& section) {
    // Without saved keys: the window closed, names and the panel on, zoom 2 and every layer shown.
    m_window = section.Int("window", 0) != 0;
    m_hotkey = section.Int("hotkey", 0);
    m_labels = section.Int("labels", 1) != 0;
    m_layersPanel = section.Int("layers_panel", 1) != 0;
    m_view.SetZoom(section.Int("zoom", 2));
    for (int i = 0; i < map::kLayerCount; ++i) {
        // Each layer's key is "show_" followed by its key, for example "show_banks".
        m_layers.show[i] = section.Int((std::string("show_") + map::kLayers[i].key).c_str(), 1) != 0;
    }
    overlay::DeclareHotkey("Map", &m_hotkey);
    // `before` is never saved, so a loaded view always starts outside the "only this" mode.
    m_layers.only = -1;
    // The place source is marked stale after loading m_myPlaces, just as it is after each change
    // to them.
    places::MarkStale(this);
}

void Map::OnSave(Config& section) {
    section.SetInt("window", m_window ? 1 : 0);
    section.SetInt("hotkey", m_hotkey);
    section.SetInt("labels", m_labels ? 1 : 0);
    section.SetInt("layers_panel", m_layersPanel ? 1 : 0);
    section.SetInt("zoom", m_view.m_zoom);
    for (int i = 0; i < map::kLayerCount; ++i) {
        // A solo view is saved as it is shown; the set from before it is lost.
        section.SetInt((std::string("show_") + map::kLayers[i].key).c_str(), m_layers.show[i] ? 1 : 0);
    }
}

void Map::OnTick() {
    // The hotkey toggles the window whenever it is pressed, whether or not the window is drawn.
    if (m_hotkey != 0 && sdk::KeyPressed(m_hotkey)) m_window = !m_window;
    places::MapRequest& request = places::g_mapRequest;
    if (!request.pending) return;
    // The request is consumed even when it is refused, so a request for another map is dropped
    // instead of waiting for that map.
    request.pending = false;
    if (!map::TakesRequest(request, game::InWorld(), nav::PlayerMap())) return;
    m_window = true;
    m_ring = true;
    m_ringFocus = true;
    m_ringMap = request.map;
    m_ringX = request.x;
    m_ringY = request.y;
    m_ringLabel = request.label;
    // Following is switched off so that the view stays centred on the requested spot.
    m_view.m_follow = false;
    m_view.m_centreX = request.x;
    m_view.m_centreY = request.y;
}

void Map::OnDraw() {
    // Nothing is drawn outside the world, though m_window keeps its state.
    if (!m_window || !game::InWorld()) return;
    ImGui::SetNextWindowSize(ImVec2(880, 640), ImGuiCond_FirstUseEver);
    if (m_ringFocus) {
        m_ringFocus = false;
        ImGui::SetNextWindowFocus();
    }
    if (ImGui::Begin("Map##lite", &m_window, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse)) {
        DrawWindow();
    }
    // End is called whether or not Begin returned true, as ImGui requires.
    ImGui::End();
}

// The tool bar, the position line and the view with the ringed spot.
void Map::DrawWindow() {
    int32_t player[2] = {0, 0};
    const bool placed = nav::PlayerTile(player);
    const int32_t playerMap = nav::PlayerMap();
    // A ring from another map would point at the wrong tiles here, so it is dropped.
    if (m_ring && m_ringMap != playerMap) m_ring = false;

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
    ImGui::Checkbox("Layers", &m_layersPanel);
    ImGui::SetItemTooltip("The list of layers at the side: what the map shows, and a box to find things on it.");
    ImGui::SameLine();
    ImGui::Checkbox("Names", &m_labels);
    if (m_ring) {
        ImGui::SameLine();
        const std::string clear = "Clear \"" + m_ringLabel + "\"";
        if (ImGui::SmallButton(clear.c_str())) m_ring = false;
    }
    if (placed) {
        ImGui::Text("%s - you are at %d, %d", worldgraph::MapNameOf(playerMap).c_str(), player[0], player[1]);
        ImGui::SameLine();
        ImGui::TextDisabled("   Drag: move the view.  Wheel: zoom.");
    }

    if (m_layersPanel) {
        ImGui::BeginChild("side", ImVec2(214, 0));
        DrawLayersPanel();
        ImGui::EndChild();
        ImGui::SameLine();
    }
    // When the view leaves its child window open, the marks below draw into that child's draw
    // list; the child is closed at the end of this method.
    const map::MapViewFrame frame = m_view.Draw("view");
    if (frame.shown) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // Maps a tile to the centre of its square on screen. With pixelsPerTile 4 and frame.left
        // 100, tile 103 lands at imageX + 14.
        const auto screenOf = [&](int32_t x, int32_t y) {
            return ImVec2(frame.imageX + (static_cast<float>(x - frame.left) + 0.5f) * frame.pixelsPerTile,
                          frame.imageY + (static_cast<float>(y - frame.top) + 0.5f) * frame.pixelsPerTile);
        };
        // The layout is rebuilt each frame: its bounds are the map image, and its obstacles and
        // labels start empty.
        m_labelLayout.m_bounds = {frame.imageX, frame.imageY, frame.imageX + frame.imageWidth,
                                  frame.imageY + frame.imageHeight};
        m_labelLayout.m_obstacles.clear();
        m_labelLayout.m_labels.clear();
        std::vector<std::pair<std::string, uint32_t>> texts;  // beside each label: its text and colour
        std::vector<std::string> hoverLines;
        // The pointer hovers a mark within 6 px, or within one tile when tiles are larger.
        const float hoverRadius = std::max(6.0f, frame.pixelsPerTile);
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        const auto hovers = [&](const ImVec2& at) {
            const float dx = at.x - pointer.x, dy = at.y - pointer.y;
            return frame.hovered && dx * dx + dy * dy <= hoverRadius * hoverRadius;
        };
        if (placed) {
            const ImVec2 at = screenOf(player[0], player[1]);
            // The player's own spot is a 14 px obstacle, so labels keep clear of it.
            m_labelLayout.m_obstacles.push_back({at.x - 7, at.y - 7, at.x + 7, at.y + 7});
        }
        const auto inView = [&](int32_t x, int32_t y) {
            return x >= frame.left && y >= frame.top && x < frame.left + frame.tilesWide &&
                   y < frame.top + frame.tilesHigh;
        };
        // Half a tile plus 2 px, and at least 2.5 px: a tile of 4 px gives a radius of 4.
        const float baseRadius = std::max(1.0f, frame.pixelsPerTile) / 2 + 2;
        int32_t counts[map::kLayerCount] = {};
        // Enemies and other players in view: marks without labels.
        const game::Object self = game::PlayerObject();
        const int64_t now = static_cast<int64_t>(sdk::MsSinceStart());
        const danger::Combat& combat = danger::CombatMemory();
        for (const game::Object object : game::AllObjects()) {
            if (game::ObjectMap(object) != playerMap) continue;
            const auto id = static_cast<int32_t>(game::ObjectId(object));
            const auto hit = combat.lastHit.find(id);
            // The player is matched by id or by the same record, so it never shows as another
            // player.
            const bool isSelf = game::ObjectId(object) == game::PlayerId() || (self && object.record == self.record);
            const int32_t layer = map::ObjectLayer(game::IsAttackable(object), game::IsFriendly(object),
                                                   hit == combat.lastHit.end() ? -1 : now - hit->second,
                                                   (game::ObjectFlags(object) & 1u) != 0,
                                                   game::ObjectIsCharacter(object), isSelf);
            if (layer < 0) continue;
            // Counted before the show and view tests, so the panel's counts include hidden and
            // off-view marks.
            ++counts[layer];
            const int32_t x = game::ObjectX(object), y = game::ObjectY(object);
            if (!m_layers.show[layer] || !inView(x, y)) continue;
            const ImVec2 at = screenOf(x, y);
            const float r = baseRadius + 0.5f;
            map::DrawIcon(draw, at.x, at.y, map::kLayers[layer].icon, map::kLayers[layer].colour, r, false);
            m_labelLayout.m_obstacles.push_back({at.x - r, at.y - r, at.x + r, at.y + r});
            // Hover lines are capped at 8, shared between objects and places.
            if (hovers(at) && hoverLines.size() < 8) {
                char line[160];
                const std::string name = game::ObjectName(object);
                const int32_t health = game::ObjectHealth(object), most = game::ObjectMaxHealth(object);
                // Health is given as a percent only for enemies with a known maximum, which avoids
                // dividing by zero; integer division gives 37 of 80 as 46%.
                if (layer == 0 && most > 0) {
                    std::snprintf(line, sizeof line, "%s (enemy, level %d, %d%% health)", name.c_str(),
                                  game::ObjectLevel(object), health * 100 / most);
                } else {
                    std::snprintf(line, sizeof line, "%s (%s, level %d)", name.c_str(),
                                  layer == 0 ? "enemy" : "player", game::ObjectLevel(object));
                }
                hoverLines.emplace_back(line);
            }
        }

        // The places of the global list on this map.
        places::Query query;
        query.map = playerMap;
        const int32_t playerLevel = game::PlayerLevel();
        places::ForEach(query, [&](const places::Place& place) {
            const int32_t layer = map::PlaceLayer(place.source, place.kind);
            // PlaceLayer's 3..11 range keeps this index inside counts.
            ++counts[layer];
            if (!m_layers.show[layer] || !inView(place.x, place.y)) return;
            const ImVec2 at = screenOf(place.x, place.y);
            uint32_t colour = map::kLayers[layer].colour;
            // Spawn marks are coloured by the creature's level against the player's. A creature
            // not found, or not known, passes -1 and gets the out-of-range colour.
            if (layer == 9) {
                const lore::Creature* creature = lore::Find(place.what);
                colour = map::SpawnColour(creature && creature->known ? creature->level : -1, playerLevel);
            }
            // Highlighted places grow by 1.5 px.
            const float r = baseRadius + (place.highlight ? 1.5f : 0.0f);
            map::DrawIcon(draw, at.x, at.y, map::kLayers[layer].icon, colour, r, layer == 11 && !place.highlight);
            m_labelLayout.m_obstacles.push_back({at.x - r, at.y - r, at.x + r, at.y + r});
            // Spawn marks get no names when tiles are smaller than 3 px.
            if (m_labels && !(layer == 9 && frame.pixelsPerTile < 3)) {
                const ImVec2 size = ImGui::CalcTextSize(place.name.c_str());
                m_labelLayout.m_labels.push_back({at.x, at.y, r, size.x, ImGui::GetFontSize(),
                                                  layer == 9 ? 3 : layer == 11 ? 2 : 1, map::PlaceKey(place),
                                                  map::TextKey(place.name)});
                // One text is pushed for each label in the same order, so texts[i] belongs to the
                // i-th placement after Arrange.
                texts.emplace_back(place.name, colour);
            }
            if (hovers(at) && hoverLines.size() < 8) hoverLines.push_back(map::PlaceTooltip(place));
        });
        std::copy(std::begin(counts), std::end(counts), m_layerCount);

        // screenOf works for tiles outside the view too, so the arrow points toward where the spot
        // would be.
        if (m_ring && !inView(m_ringX, m_ringY)) {
            const ImVec2 at = screenOf(m_ringX, m_ringY);
            map::DrawEdgeArrow(draw, frame.imageX, frame.imageY, frame.imageWidth, frame.imageHeight, at.x, at.y,
                               kRingColour, m_ringLabel);
        } else if (m_ring) {
            const ImVec2 at = screenOf(m_ringX, m_ringY);
            // The ring is one tile plus 12 px across its radius. Its obstacle is widened 6 px on
            // each side to cover the ticks.
            const float r = std::max(1.0f, frame.pixelsPerTile) + 12;
            m_labelLayout.m_obstacles.push_back({at.x - r - 6, at.y - r, at.x + r + 6, at.y + r});
            draw->AddCircle(at, r, 0xDC000000u, 0, 4.5f);
            draw->AddCircle(at, r, kRingColour, 0, 2.5f);
            for (const float side : {-1.0f, 1.0f}) {
                // On each side, a tick runs from 6 px outside the ring to 3 px inside it.
                const ImVec2 from(at.x + side * (r + 6), at.y), to(at.x + side * (r - 3), at.y);
                draw->AddLine(from, to, 0x96000000u, 4);
                draw->AddLine(from, to, kRingColour, 2);
            }
            if (m_labels && !m_ringLabel.empty()) {
                const ImVec2 size = ImGui::CalcTextSize(m_ringLabel.c_str());
                const uint64_t key = map::TextKey(m_ringLabel);
                // Clear of the ring's strokes, which reach 6 px past it.
                m_labelLayout.m_labels.push_back(
                    {at.x, at.y, r + 6, size.x, size.y, 0, map::IdentityKey(key, m_ringX, m_ringY), key});
                texts.emplace_back(m_ringLabel, kRingColour);
            }
        }
        // Arrange fills m_placements. The loop below reads one placement for each label, in the
        // order the labels were pushed.
        m_labelLayout.Arrange();
        for (size_t i = 0; i < texts.size(); ++i) {
            const map::LabelPlacement& p = m_labelLayout.m_placements[i];
            if (!p.placed) continue;
            const auto& [text, colour] = texts[i];
            // A label moved away from its mark gets a leader line and a dark backing box.
            if (p.leader) {
                draw->AddLine(ImVec2(p.fromX, p.fromY), ImVec2(p.toX, p.toY), 0x96000000u, 3);
                // Keeps the colour's low three bytes and sets the top byte, which ImGui's packed
                // colours use for alpha.
                draw->AddLine(ImVec2(p.fromX, p.fromY), ImVec2(p.toX, p.toY), (colour & 0x00FFFFFFu) | 0xAA000000u);
                const ImVec2 size = ImGui::CalcTextSize(text.c_str());
                draw->AddRectFilled(ImVec2(p.x - 3, p.y - 1), ImVec2(p.x + size.x + 3, p.y + size.y + 1), 0x8C000000u,
                                    3);
            }
            // A copy shifted by 1 px is drawn under the text as its shadow.
            draw->AddText(ImVec2(p.x + 1, p.y + 1), 0xE6000000u, text.c_str());
            draw->AddText(ImVec2(p.x, p.y), colour, text.c_str());
        }
        if (!hoverLines.empty()) {
            std::string tip;
            for (const std::string& line : hoverLines) tip += (tip.empty() ? "" : "\n") + line;
            ImGui::SetTooltip("%s", tip.c_str());
        } else if (frame.hovered && frame.mouseX >= 0 && frame.mouseY >= 0) {
            ImGui::SetTooltip("%d, %d", frame.mouseX, frame.mouseY);
        }
    }
    if (m_view.m_childOpen) {
        ImGui::EndChild();
        m_view.m_childOpen = false;
    }
}

void Map::OnMenu() {
    const bool inWorld = game::InWorld();
    // Outside the world playerMap is -1, so the finder and RowText treat no place as being on this
    // map.
    const int32_t playerMap = inWorld ? nav::PlayerMap() : -1;
    int32_t tile[2] = {0, 0};
    if (inWorld) {
        nav::PlayerTile(tile);
        ImGui::Text("%s (map %d)   you are at %d, %d", nav::MapName().c_str(), playerMap, tile[0], tile[1]);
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
    // snprintf cuts text longer than 511 bytes. A place on this map shows its Chebyshev distance:
    // the player at (10,10) and a place at (13,5) give "   5 tiles".
    char text[512];
    if (playerMap >= 0 && place.map == playerMap) {
        const int32_t d = std::max(std::abs(place.x - tile[0]), std::abs(place.y - tile[1]));
        std::snprintf(text, sizeof text, "%4d tiles  %s: %s", d, places::KindName(place.kind), place.name.c_str());
    } else {
        std::snprintf(text, sizeof text, "%s  %s: %s (%d, %d)", worldgraph::MapNameOf(place.map).c_str(),
                      places::KindName(place.kind), place.name.c_str(), place.x, place.y);
    }
    return text;
}

void Map::DrawFinder(bool, int32_t playerMap, const int32_t tile[2]) {
    overlay::SectionHeading("Find a place, a monster or a service");
    ImGui::SetNextItemWidth(220);
    ImGui::InputTextWithHint("##database", "place, service or monster", m_search, sizeof m_search);
    ImGui::SameLine();
    ImGui::Checkbox("Dungeons", &m_filter.dungeons);
    ImGui::SameLine();
    ImGui::Checkbox("Monsters", &m_filter.monsters);
    ImGui::SameLine();
    ImGui::Checkbox("Shops, banks, stations", &m_filter.shops);
    ImGui::Checkbox("Community map locations", &m_filter.community);

    places::Query query;
    // The typed text is lower-cased before it goes into the query.
    query.search = text::Lower(m_search);
    const bool searching = m_search[0] != 0;
    std::vector<places::Place> found;
    places::ForEach(query, [&](const places::Place& place) {
        if (map::FinderKeeps(place, m_filter, searching)) found.push_back(place);
    });
    // The finder re-queries and re-sorts on every frame it is drawn.
    map::SortFound(found, playerMap, tile[0], tile[1]);

    ImGui::BeginChild("database", ImVec2(0, 170), ImGuiChildFlags_Borders);
    if (found.empty()) ImGui::TextDisabled("Nothing matches. Type a monster's name to include spawn points.");
    ImGuiListClipper clipper;
    // The clipper submits only the rows in view, so long results stay cheap to draw.
    clipper.Begin(static_cast<int>(found.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const places::Place& place = found[static_cast<size_t>(i)];
            // Each row's index is pushed as an ID, so rows whose places have the same name stay
            // distinct widgets.
            ImGui::PushID(i);
            const int32_t at[2] = {place.x, place.y};
            places::MapLink(place.map, at, place.name, "Map");
            ImGui::SameLine();
            ImGui::TextUnformatted(RowText(place, playerMap, tile).c_str());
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
    ImGui::BeginDisabled(!inWorld);
    ImGui::SetNextItemWidth(170);
    const bool entered = ImGui::InputTextWithHint("##place", "its name", m_placeName, sizeof m_placeName,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::SameLine();
    const bool clicked = ImGui::Button("Save where I stand");
    ImGui::EndDisabled();
    // inWorld is tested again besides the disabled block. A refused name stays in the box and
    // nothing is saved.
    if (inWorld && (entered || clicked) && map::SavableName(m_placeName)) {
        places::Place place;
        place.map = playerMap;
        place.x = tile[0];
        place.y = tile[1];
        place.name = m_placeName;
        // Only map, tile and name are stored; AsListed adds the kind, source and trust.
        m_myPlaces.push_back(place);
        places::MarkStale(this);
        m_placeName[0] = 0;
    }
    // The erase waits until after the loop, so the vector does not shift while rows still read it;
    // at most one place is forgotten per frame.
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
        ImGui::Text("%s (%d, %d on %s)", place.name.c_str(), place.x, place.y,
                    worldgraph::MapNameOf(place.map).c_str());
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
    // The panel's right edge, used to wrap the preset buttons.
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    for (int p = 0; p < map::kPresetCount; ++p) {
        const map::Preset& preset = map::kPresets[p];
        if (p > 0) {
            const float needed = style.ItemSpacing.x + ImGui::CalcTextSize(preset.name).x + 2 * style.FramePadding.x;
            // Each preset after the first joins the line only when its button fits before the
            // right edge; otherwise it starts a new line.
            if (ImGui::GetItemRectMax().x + needed <= right) ImGui::SameLine();
        }
        if (ImGui::SmallButton(preset.name)) map::ApplyPreset(m_layers, preset.mask);
        ImGui::SetItemTooltip("%s", preset.tooltip);
    }
    const float rowHeight = ImGui::GetFontSize() + 4;
    // Rows are at least 60 px wide, even in a narrow panel.
    const auto rowWidth = [] { return std::max(60.0f, ImGui::GetContentRegionAvail().x); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 disabled = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    const ImU32 hoveredFill = ImGui::GetColorU32(ImGuiCol_HeaderHovered);
    for (const map::LayerGroup& group : map::kGroups) {
        ImGui::PushID(group.name);
        const int32_t shown = map::ShownInGroup(m_layers, group);
        const bool all = shown == group.count;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Clicking a group's row runs ClickGroup: all of its layers are shown, or all hidden when
        // every one was shown.
        if (ImGui::InvisibleButton("##group", ImVec2(rowWidth(), rowHeight))) map::ClickGroup(m_layers, group);
        if (ImGui::IsItemHovered()) {
            draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), hoveredFill, 4);
            ImGui::SetTooltip(all ? "Click to hide all of these." : "Click to show all of these.");
        }
        const ImVec2 box(at.x + 2, at.y + (rowHeight - 10) / 2);
        draw->AddRect(box, ImVec2(box.x + 10, box.y + 10), disabled);
        // The box is full when every layer is shown, holds a bar when only some are, and stays
        // empty when none are.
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
            // The row takes both mouse buttons; whether the right button was released tells a
            // right click from a left one.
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
            // A hidden layer's icon is drawn in grey.
            map::DrawIcon(draw, rowAt.x + 20, rowAt.y + rowHeight / 2, row.icon, on ? row.colour : 0xFF76706Eu, 4,
                          false);
            draw->AddText(ImVec2(rowAt.x + 32, rowAt.y + 2), on ? ImGui::GetColorU32(ImGuiCol_Text) : disabled,
                          row.title);
            // A count is written only when that layer had marks on the last frame.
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

// Registers the module's factory under "Map" during static initialisation.
const bool g_registered = [] {
    internal::RegisterFactory(&internal::MakeModule<Map>, "Map");
    return true;
}();

}  // namespace
