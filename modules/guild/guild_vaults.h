// Guild vaults: searches every guild vault whose contents the "Vaults" store
// knows (written by the vault recorder and the Guild Hall), says below the
// game's tooltip of a thing how many of it the guild's vaults hold, and
// lights vaults up in the world: a ring on a vault in view, a pointer at the
// edge of the view towards one out of it.
//
// The GuildVaults module (in the source file) holds `State`; what it decides
// is the plain functions below. Game's thread only; the store's rows are read
// in place and never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/record/position_index.h"
#include "core/text/text.h"
#include "learned/vaults.h"

namespace ashen {
class Module;
}

namespace guildvaults {

// Object types of the guild's vaults, always searched, and of a house's
// Private and Obsidian Vault, searched only when asked.
inline constexpr int32_t kGuildVaultTypes[] = {6581, 8019, 8020};
inline constexpr int32_t kPrivateVaultTypes[] = {4862, 8018};
inline constexpr uint64_t kLitMs = 300000;
inline constexpr uint64_t kTooltipRestMs = 350;
inline constexpr size_t kQuerySize = 96;
inline constexpr size_t kTooltipVaults = 3;

// A vault being lit up: the key of its row, and the text drawn before its title.
struct LitVault {
    std::string key;
    std::string label;
};

// A vault that holds a thing, and how many of it, as the tooltip line keeps
// it from frame to frame: the vault's key and title in the row's place.
struct Holder {
    std::string key;
    std::string title;
    int64_t count = 0;
};

// A vault that holds a thing found by a search, for the frame that searched.
struct FoundIn {
    const vaults::Vault* vault = nullptr;  // good until the store next changes
    int64_t count = 0;
    std::string_view inside;  // the container of the first piece found, read in place
};

// One thing found by a search, told apart by type number and name, its
// texts read in place: good until the store next changes.
struct FoundThing {
    int32_t type = 0;
    std::string_view name;
    std::string_view kind;  // of the last piece added
    int64_t total = 0;
    std::vector<FoundIn> holders;
};

// Whether a row of that vault type is searched.
bool Searched(int32_t type, bool withPrivate);
// The label, else the name (or "Vault") and " (x, y)".
std::string VaultTitle(const vaults::Vault& row);
// The first row of the store with that key; null when none.
const vaults::Vault* VaultWithKey(const std::string& key);
// The searched vaults holding the thing (by type number, or by name ignoring
// case when the type is 0), bags never counted; the most first.
std::vector<Holder> FindHolders(int32_t type, const std::string& name, bool withPrivate);
// The terms of a search text: comma-separated; "=" for a whole name, a
// quote for a whole word, else anywhere ("*" at either end allowed).
std::vector<ashen::text::Word> Terms(const std::string& query);
// Names compared lower-cased byte by byte, a shorter name first when it
// begins the other.
bool ThingNameLess(const std::string& a, const std::string& b);
// A search kept from one search to the next, as the page searches every
// frame: its lists keep their room, so that a search allocates little.
struct ThingSearch {
    std::vector<FoundThing> found;  // what the last search found

    // Room for the next search. Every type and name met, with where its name
    // lies in `names` and the place of its found thing.
    struct Key {
        int32_t type = 0;
        uint32_t place = 0;
        uint32_t name = 0;
        uint32_t size = 0;
    };
    std::vector<Key> met;
    std::string names;
    ashen::record::PositionIndex index;
    // Of each thing found: where its name lower-cased lies in `lowered`.
    struct Match {
        uint32_t lowered = 0;
        uint32_t size = 0;
    };
    std::vector<Match> matches;
    std::string lowered;
    std::string name;  // the name being matched
    // The things found by name: the first 16 bytes of it as two numbers,
    // and the place of the thing.
    struct Sorted {
        uint64_t head = 0;
        uint64_t next = 0;
        uint32_t place = 0;
    };
    std::vector<Sorted> order;
    std::vector<FoundThing> ordered;  // the things moved here in order
};
// Every thing of the searched vaults that a term matches (all of them when
// the text has no term), by name, each with its holders, the most first.
std::vector<FoundThing> FindThings(const std::string& query, bool withPrivate);
// The same into `search.found`.
void FindThings(const std::string& query, bool withPrivate, ThingSearch& search);
// The searched rows by map, then y, then x.
std::vector<const vaults::Vault*> ListedVaults(bool withPrivate);
// "Armor 2, Other 1, Weapons 5": the row's items counted by kind word;
// "Empty." without items.
std::string ContentsByKind(const vaults::Vault& row);
// What the row's items are worth together.
int64_t Worth(const vaults::Vault& row);

// ---- the tooltip line's place ---------------------------------------------------------
struct Rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
struct TooltipPlace {
    float x = 0;
    float y = 0;
    bool above = false;  // the window's pivot is its bottom-left corner
};
// Below the game's tooltip of the thing at the pointer, or above it when it
// does not fit; `front` is the game's window in front, when known.
TooltipPlace PlaceTooltip(float mouseX, float mouseY, const Rect* front, float width, float height, float displayWidth,
                          float displayHeight);

// ---- lit vaults in the world -----------------------------------------------------------
struct Point {
    float x = 0;
    float y = 0;
};
// The pulse, 0.3..1.0, about a beat a second.
float Pulse(uint64_t now);
// The pointer towards an anchor out of view: its point 28 pixels inside the
// view's edges on the line from the centre, and the direction to the anchor.
// False when the anchor lies at the centre.
bool PointerTowards(const Rect& view, Point anchor, Point& point, Point& direction);
// Where the pointer's label stands (its bottom centre): 30 pixels back from
// the point, and clear of the pointer (above it, below one pointing up),
// kept inside the view.
Point PointerLabelAt(const Rect& view, Point point, Point direction, float textWidth, float textHeight);
// The corners of a pointer's triangle: tip, then the two base corners.
void PointerCorners(Point point, Point direction, float size, Point (&corners)[3]);

// What is drawn for one lit vault of the player's map.
struct LitMark {
    std::string text;  // label - title, and " (N tiles)" out of view
    bool inView = false;
    Point anchor;
    float width = 0;   // of the anchor
    float height = 0;
};
// The lit vaults that can be drawn, in order: their rows looked up by key,
// those on the player's map only, each anchored on its container in view,
// else on its tile.
std::vector<LitMark> LitMarks(const std::vector<LitVault>& lit, const Rect& view);

// ---- the module's state -------------------------------------------------------------
struct State {
    bool m_window = false;
    bool m_focusWindow = false;
    int m_hotkey = 0;
    int m_findKey = 4;
    bool m_private = false;
    bool m_itemTooltip = true;
    char m_query[kQuerySize] = {};
    std::vector<LitVault> m_lit;
    uint64_t m_litUntil = 0;
    uint32_t m_hoveredId = 0;
    uint64_t m_hoverSince = 0;
    std::vector<Holder> m_holders;
    float m_tooltipSize[2] = {0, 0};

    // Lights up these vaults for five minutes from `now`.
    void LightUp(std::vector<LitVault> lit, uint64_t now);
    void StopLight();
};

// The hosted GuildVaults module's state; null for any other module.
State* StateOf(ashen::Module* module);

}  // namespace guildvaults
