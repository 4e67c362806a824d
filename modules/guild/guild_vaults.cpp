// GuildVaults: the vault search, the tooltip line below the game's own, the
// find key and the lit vaults in the world.
#include "modules/guild/guild_vaults.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/projection.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/hotkeys.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/record/position_index.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/list_helpers.h"
#include "learned/worldgraph.h"
#include "modules/guild/guild_notice.h"
#include "places/list_helpers.h"
#include "places/player_map.h"

namespace guildvaults {

namespace text = ashen::text;
namespace game = ashen::game;
using vaults::Thing;
using vaults::Vault;

namespace {

// Distance kept between the pointer's point and the edges of the world view: PointerTowards
// shortens the vector to the anchor so the point stops this far inside the nearer edge.
constexpr float kPointerInset = 28.0f;
// How far the label is pushed back from the pointer's point, against the pointer's direction,
// before PointerLabelAt keeps it inside the view.
constexpr float kLabelBack = 30.0f;
// Gap kept between a pointer's label and the edges of the world view.
constexpr float kLabelMargin = 6.0f;
constexpr float kPointerClear = 26.0f;  // beyond the corners of a pointer of size 20

// The most first.
template <class H>
void SortByCount(std::vector<H>& holders) {
    // std::sort is not stable, so holders with equal counts come out in no set order.
    std::sort(holders.begin(), holders.end(), [](const H& a, const H& b) { return a.count > b.count; });
}

// Pieces of one type nearly always bear one name: the type with the name's
// length and ends spreads them, without reading every name whole.
uint64_t ThingHash(int32_t type, std::string_view name) {
    // The type fills the low 32 bits and the name's length is shifted above them (shift binds
    // tighter than xor). The first and last bytes go to bits 40 and 48. Names that differ only in
    // their middle bytes give the same key, so the index lookup confirms each candidate with
    // SameBytes.
    uint64_t key = static_cast<uint32_t>(type) ^ static_cast<uint64_t>(name.size()) << 32;
    if (!name.empty())
        key ^= static_cast<uint64_t>(static_cast<unsigned char>(name.front())) << 40 |
               static_cast<uint64_t>(static_cast<unsigned char>(name.back())) << 48;
    // The product moves the low bits' differences into the high bits, which a hash index usually
    // looks at.
    return key * 0x9E3779B97F4A7C15ull;
}

// Whether two texts hold the same bytes, compared eight at a time in place
// of a call: names are short, and most compared are the same.
bool SameBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    // Texts shorter than one word are compared byte by byte, since an 8-byte read would run past
    // them.
    if (n < 8) {
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    const auto word = [](const char* at) {
        uint64_t value;
        // memcpy reads the word without needing the address to be aligned.
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    // The loop stops before the final word, which the last line reads. For 12 bytes the loop
    // compares bytes 0 to 7 and the last read covers 4 to 11. For exactly 8 bytes the loop does
    // not run, and the last read covers all of them.
    for (size_t i = 0; i + 8 < n; i += 8)
        if (word(a.data() + i) != word(b.data() + i)) return false;
    return word(a.data() + n - 8) == word(b.data() + n - 8);  // the last eight, which may overlap
}

// The text lower-cased into `lowered`, whose room serves again.
void LowerInto(std::string_view text, std::string& lowered) {
    // resize keeps the buffer's capacity, so a buffer used over and over stops allocating once it
    // has held the longest name.
    lowered.resize(text.size());
    char* out = lowered.data();
    for (size_t i = 0; i < text.size(); ++i) out[i] = text::LowerChar(text[i]);
}

// The first 16 bytes of the text, the missing ones 0, as two numbers that
// order as the bytes do: texts whose numbers differ order as the numbers.
std::pair<uint64_t, uint64_t> NameHead(std::string_view text) {
    uint64_t half[2] = {0, 0};
    for (size_t i = 0; i < 16 && i < text.size(); ++i)
        half[i / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (56 - 8 * (i % 8));
    return {half[0], half[1]};
}

// True when the search has no term, or one of its terms matches the name
// already lower-cased.
bool AnyTermMatches(const std::vector<text::Word>& terms, const std::string& lowered) {
    // An empty query matches every name, so the search then lists every thing in the searched
    // vaults.
    return terms.empty() || std::any_of(terms.begin(), terms.end(), [&lowered](const text::Word& term) {
               return text::MatchesWord(lowered, term);
           });
}

}  // namespace

// Guild vault types are always searched; the private types are added only when withPrivate is set.
bool Searched(int32_t type, bool withPrivate) {
    for (const int32_t guild : kGuildVaultTypes)
        if (type == guild) return true;
    if (withPrivate)
        for (const int32_t own : kPrivateVaultTypes)
            if (type == own) return true;
    return false;
}

std::string VaultTitle(const Vault& row) {
    // A non-empty label is used as it is. Otherwise the name, or "Vault" when there is none, is
    // followed by the coordinates in parentheses.
    if (!row.label.empty()) return row.label;
    return (row.name.empty() ? std::string("Vault") : row.name) + " (" + ashen::record::Decimal(row.x) + ", " +
           ashen::record::Decimal(row.y) + ")";
}

const Vault* VaultWithKey(const std::string& key) {
    // A linear scan that returns the first row with the key; null when no row has it.
    for (const Vault& row : vaults::g_store.m_rows)
        if (row.key == key) return &row;
    return nullptr;
}

std::vector<Holder> FindHolders(int32_t type, const std::string& name, bool withPrivate) {
    std::vector<Holder> holders;
    for (const Vault& row : vaults::g_store.m_rows) {
        if (!Searched(row.type, withPrivate)) continue;
        int64_t total = 0;
        for (const Thing& thing : row.items) {
            // Container pieces are skipped, so only the count of their non-container pieces adds
            // to a vault's total.
            if (thing.container) continue;
            // A non-zero type matches by type alone and ignores the name. Type 0 matches by name,
            // ignoring case.
            if (type != 0 ? thing.type == type : text::SameLower(thing.name, name)) total += thing.count;
        }
        // Vaults with nothing matching are left out, so an empty result means no searched vault
        // holds the thing.
        if (total > 0) holders.push_back({row.key, VaultTitle(row), total});
    }
    SortByCount(holders);
    return holders;
}

std::vector<text::Word> Terms(const std::string& query) { return text::ParseWords(query, text::Anywhere); }

// The order FindThings must reproduce with its own sort of the lower-cased names.
bool ThingNameLess(const std::string& a, const std::string& b) { return text::LessLower(a, b); }

std::vector<FoundThing> FindThings(const std::string& query, bool withPrivate) {
    // A fresh ThingSearch, so nothing is reused between calls. The per-frame window keeps one in
    // m_search instead.
    ThingSearch search;
    FindThings(query, withPrivate, search);
    return std::move(search.found);
}

void FindThings(const std::string& query, bool withPrivate, ThingSearch& search) {
    // Marks a type and name already met that failed the terms, so later pieces of it are skipped
    // without matching again.
    constexpr uint32_t kUnmatched = UINT32_MAX;
    const std::vector<text::Word> terms = Terms(query);
    // Each type and name is matched once, when first met, and found again by
    // the index. The names are copied one after another: compared there, not
    // in the store's rows, the pieces found again read no memory far from
    // the one walked.
    // Named references, not a structured binding: the lambdas below use them.
    std::vector<FoundThing>& things = search.found;
    std::vector<ThingSearch::Key>& met = search.met;
    std::string& names = search.names;
    ashen::record::PositionIndex& index = search.index;
    std::vector<ThingSearch::Match>& matches = search.matches;
    std::string& lowered = search.lowered;
    std::string& name = search.name;
    std::vector<ThingSearch::Sorted>& order = search.order;
    std::vector<FoundThing>& ordered = search.ordered;
    // `found`, `order` and `ordered` are not cleared. Their elements keep the capacity of their
    // holder lists, and `found` is cut to size after the walk.
    met.clear();
    names.clear();
    index.Forget();
    matches.clear();
    lowered.clear();
    // The found things are made in `things` in the order they are met (their
    // lists keep their room), and put in order at the end.
    for (const Vault& row : vaults::g_store.m_rows) {
        if (!Searched(row.type, withPrivate)) continue;
        for (const Thing& item : row.items) {
            if (item.container) continue;
            const uint64_t hash = ThingHash(item.type, item.name);
            // Find only offers entries whose hash equals this one; the lambda confirms the type
            // and the bytes against the copy in `names`.
            uint32_t at = index.Find(hash, [&](uint32_t i) {
                const ThingSearch::Key& key = met[i];
                return key.type == item.type &&
                       SameBytes(std::string_view(names.data() + key.name, key.size), item.name);
            });
            uint32_t place;
            if (at != ashen::record::PositionIndex::kNone) {
                // Seen before: reuse its place, which may be kUnmatched.
                place = met[at].place;
            } else {
                // The new entry's number is the count of entries met so far; the entry itself is
                // pushed below, once its place is known.
                at = static_cast<uint32_t>(met.size());
                index.Add(hash, at);
                LowerInto(item.name, name);
                place = kUnmatched;
                if (AnyTermMatches(terms, name)) {
                    // Matched names get places 0, 1, 2, … in the order they are met. Their
                    // lower-cased copies go end to end into `lowered`, found again by offset and
                    // length.
                    place = static_cast<uint32_t>(matches.size());
                    matches.push_back({static_cast<uint32_t>(lowered.size()), static_cast<uint32_t>(name.size())});
                    lowered += name;
                    // A slot left from an earlier search is reused, with every field reset and its
                    // holder list emptied but not freed.
                    if (things.size() <= place) things.emplace_back();
                    FoundThing& thing = things[place];
                    thing.type = item.type;
                    thing.name = item.name;
                    thing.total = 0;
                    thing.holders.clear();
                }
                // The entry records the type, the place and where the exact name lies in `names`,
                // for SameBytes to compare against.
                met.push_back({item.type, place, static_cast<uint32_t>(names.size()),
                               static_cast<uint32_t>(item.name.size())});
                names += item.name;
            }
            if (place == kUnmatched) continue;
            FoundThing& thing = things[place];
            // Each piece overwrites the kind, so the last piece met decides it.
            thing.kind = item.kind;  // the last piece's
            thing.total += item.count;
            // All of a vault's pieces are walked before the next vault, so a thing's pieces in one
            // vault always follow each other. Each vault therefore gets one holder per thing,
            // carrying the `inside` of its first piece met.
            if (!thing.holders.empty() && thing.holders.back().vault == &row)
                thing.holders.back().count += item.count;
            else
                thing.holders.push_back({&row, item.count, item.inside});
        }
    }
    // One slot per matched name. Slots beyond that, left from an earlier, larger search, are
    // dropped.
    things.resize(matches.size());
    for (FoundThing& thing : things) SortByCount(thing.holders);
    // By name: the lower-cased names compared as ThingNameLess compares the
    // names. The first 16 bytes of each name as two numbers settle most
    // comparisons; kept beside the place, they are compared without looking
    // elsewhere.
    const auto loweredName = [&](size_t i) {
        // A view into `lowered`, which no longer grows, so the views stay valid through the sort.
        return std::string_view(lowered).substr(matches[i].lowered, matches[i].size);
    };
    order.resize(matches.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const auto [head, next] = NameHead(loweredName(i));
        order[i] = {head, next, static_cast<uint32_t>(i)};
    }
    // Full names are compared only when the first 16 bytes tie. "iron bar" and "iron barrel" share
    // the first word, but the second word is 0 for the shorter name, so it sorts first without a
    // full compare. Equal names of different types keep no set order.
    std::sort(order.begin(), order.end(), [&](const ThingSearch::Sorted& a, const ThingSearch::Sorted& b) {
        if (a.head != b.head) return a.head < b.head;
        if (a.next != b.next) return a.next < b.next;
        return loweredName(a.place) < loweredName(b.place);
    });
    // Moved into `ordered` in that order, which then changes places with
    // `things`: the holders' lists keep their room, and the things left
    // behind, moved from, hold none.
    ordered.resize(order.size());
    // Each thing is moved to its sorted position by the place stored beside its key.
    for (size_t i = 0; i < order.size(); ++i) ordered[i] = std::move(things[order[i].place]);
    // After the swap, `found` holds the sorted things. `ordered` holds the moved-from ones, kept
    // only for their room in the next search.
    things.swap(ordered);
}

std::vector<const Vault*> ListedVaults(bool withPrivate) {
    std::vector<const Vault*> rows;
    for (const Vault& row : vaults::g_store.m_rows)
        if (Searched(row.type, withPrivate)) rows.push_back(&row);
    // Grouped by map, then top to bottom and left to right. The stable sort leaves vaults on the
    // same tile in store order.
    std::stable_sort(rows.begin(), rows.end(), [](const Vault* a, const Vault* b) {
        if (a->map != b->map) return a->map < b->map;
        if (a->y != b->y) return a->y < b->y;
        return a->x < b->x;
    });
    return rows;
}

// Counts entries, not pieces: each Thing adds one to its kind, whatever its count. std::map puts
// the kinds in alphabetical order. Two "Gem" entries and one with no kind give "Gem 2, Other 1".
std::string ContentsByKind(const Vault& row) {
    if (row.items.empty()) return "Empty.";
    std::map<std::string, int64_t> kinds;
    for (const Thing& item : row.items) ++kinds[item.kind.empty() ? "Other" : item.kind];
    std::string line;
    for (const auto& [kind, count] : kinds) {
        if (!line.empty()) line += ", ";
        line += kind + " " + std::to_string(count);
    }
    return line;
}

int64_t Worth(const Vault& row) {
    int64_t worth = 0;
    for (const Thing& item : row.items)
        worth = ashen::record::SaturatingAdd(worth, static_cast<int64_t>(item.value) * item.count);
    return worth;
}

TooltipPlace PlaceTooltip(float mouseX, float mouseY, const Rect* front, float width, float height, float displayWidth,
                          float displayHeight) {
    TooltipPlace place;
    // By default the line sits 24 pixels below the pointer.
    place.y = mouseY + 24;
    // The game's tooltip lies below the pointer: below it.
    if (front && front->top >= mouseY - 2) place.y = std::max(place.y, front->bottom + 6);
    // If the line would run off the bottom, it flips above the pointer and place.y becomes its
    // bottom edge. With the mouse at y 700, a height of 80 and a display height of 768: 724 + 80
    // overflows, so the bottom goes to 694.
    if (displayHeight < place.y + height) {
        float bottom = mouseY - 6;
        // The game's tooltip lies above the pointer: above it.
        if (front && front->bottom <= mouseY + 2) bottom = std::min(bottom, front->top - 6);
        // The bottom is kept at least `height` down, so the top never goes above the screen.
        place.y = std::max(height, bottom);
        place.above = true;
    }
    // Kept on screen horizontally. A line wider than the display starts at 0.
    place.x = std::max(0.0f, std::min(mouseX, displayWidth - width));
    return place;
}

float Pulse(uint64_t now) {
    // The time wraps every 100 seconds before the sine. The result swings between 0.30 and 1.00,
    // with a period of about 1.05 seconds.
    const auto t = static_cast<float>(now % 100000);
    return std::sin(0.006f * t) * 0.35f + 0.65f;
}

bool PointerTowards(const Rect& view, Point anchor, Point& point, Point& direction) {
    const float halfWidth = (view.right - view.left) / 2;
    const float halfHeight = (view.bottom - view.top) / 2;
    const Point centre{view.left + halfWidth, view.top + halfHeight};
    const Point d{anchor.x - centre.x, anchor.y - centre.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // An anchor within a pixel of the view's centre gives no direction, so no pointer is drawn.
    if (length < 1) return false;
    float k = 1;
    // k shrinks the vector until the point lies kPointerInset inside the nearer edge. It is capped
    // at 1, so an anchor already inside stays where it is. In an 800 by 600 view, an anchor at
    // (1200, 300) gives d = (800, 0), k = 372 / 800 and the point (772, 300).
    if (d.x != 0) k = std::min(k, (halfWidth - kPointerInset) / std::fabs(d.x));
    if (d.y != 0) k = std::min(k, (halfHeight - kPointerInset) / std::fabs(d.y));
    point = {centre.x + d.x * k, centre.y + d.y * k};
    direction = {d.x / length, d.y / length};
    return true;
}

Point PointerLabelAt(const Rect& view, Point point, Point direction, float textWidth, float textHeight) {
    // Within low..high; when they cross, high wins.
    const auto keep = [](float v, float low, float high) { return std::min(std::max(v, low), high); };
    // y is the label's bottom edge, as DrawMarkLabel expects, and x is its centre.
    float y = point.y - direction.y * kLabelBack;
    // Clear of the pointer: above it, or below one pointing up.
    if (direction.y < 0)
        y = std::max(y, point.y + kPointerClear + textHeight);
    else
        y = std::min(y, point.y - kPointerClear);
    // Clamped so the whole label, half its width either side of x and its height above y, stays
    // within the view's margins.
    return {keep(point.x - direction.x * kLabelBack, view.left + textWidth / 2 + kLabelMargin,
                 view.right - textWidth / 2 - kLabelMargin),
            keep(y, view.top + textHeight + kLabelMargin, view.bottom - kLabelMargin)};
}

void PointerCorners(Point p, Point u, float size, Point (&corners)[3]) {
    // n is u turned a quarter turn, giving the triangle's width.
    const Point n{-u.y, u.x};
    // The tip lies 0.6 × size ahead of p along u. The base corners lie size behind and 0.7 × size
    // to either side. Size 20 gives a tip 12 ahead and a base 28 wide, 20 behind.
    corners[0] = {p.x + u.x * size * 0.6f, p.y + u.y * size * 0.6f};
    corners[1] = {p.x - u.x * size - n.x * size * 0.7f, p.y - u.y * size - n.y * size * 0.7f};
    corners[2] = {p.x - u.x * size + n.x * size * 0.7f, p.y - u.y * size + n.y * size * 0.7f};
}

std::vector<LitMark> LitMarks(const std::vector<LitVault>& lit, const Rect& view) {
    std::vector<LitMark> marks;
    const int32_t map = ashen::nav::PlayerMap();
    int32_t tile[2] = {0, 0};
    ashen::nav::PlayerTile(tile);
    for (const LitVault& entry : lit) {
        const Vault* row = VaultWithKey(entry.key);
        // Lit vaults with an unknown key, or on a map other than the player's, get no mark.
        if (!row || row->map != map) continue;
        LitMark mark;
        bool anchored = false;
        // A container object standing on the vault's tile gives the on-screen position and size.
        // The first one the game reports on screen is used.
        for (const game::Object object : game::AllObjects()) {
            if (game::ObjectMap(object) != row->map || game::ObjectX(object) != row->x ||
                game::ObjectY(object) != row->y || !game::ObjectIsContainer(object))
                continue;
            if (game::ObjectOnScreen(game::ObjectId(object), mark.anchor.x, mark.anchor.y, mark.width, mark.height)) {
                anchored = true;
                break;
            }
        }
        // Without such an object, the mark sits at the centre of the tile's projected quad (the
        // mean of its four corners) with a fixed size. A tile that cannot be projected is skipped.
        if (!anchored) {
            game::TileQuad quad;
            if (!game::TileToScreen(row->x, row->y, &quad)) continue;
            for (const game::ScreenPoint& corner : quad.corners) {
                mark.anchor.x += corner.x / 4;
                mark.anchor.y += corner.y / 4;
            }
            mark.width = 40;
            mark.height = 30;
        }
        mark.inView = mark.anchor.x >= view.left && mark.anchor.x <= view.right && mark.anchor.y >= view.top &&
                      mark.anchor.y <= view.bottom;
        mark.text = entry.label + " - " + VaultTitle(*row);
        if (!mark.inView) {
            // Distance in tiles is the larger of the two axis distances. The player at (10, 10)
            // and a vault at (13, 20) give "(10 tiles)".
            const int64_t dx = std::llabs(static_cast<int64_t>(tile[0]) - row->x);
            const int64_t dy = std::llabs(static_cast<int64_t>(tile[1]) - row->y);
            mark.text += " (" + std::to_string(std::max(dx, dy)) + " tiles)";
        }
        marks.push_back(std::move(mark));
    }
    return marks;
}

void State::LightUp(std::vector<LitVault> lit, uint64_t now) {
    m_lit = std::move(lit);
    // Replaces whatever was lit. OnTick calls StopLight once now + kLitMs has passed.
    m_litUntil = now + kLitMs;
}

void State::StopLight() {
    m_lit.clear();
    // m_litUntil 0 means no expiry is pending, which OnTick checks before comparing the time.
    m_litUntil = 0;
}

}  // namespace guildvaults

namespace {

namespace game = ashen::game;
using guildvaults::FoundThing;
using guildvaults::Holder;
using guildvaults::Point;
using vaults::Vault;

const ImVec4 kTooltipColour(0.9f, 0.62f, 0.22f, 1.0f);
const ImVec4 kLitColour(1.0f, 0.84f, 0.35f, 1.0f);
constexpr ImU32 kRingShadow = IM_COL32(0, 0, 0, 200);
constexpr ImU32 kMarkShadow = IM_COL32(0, 0, 0, 220);
constexpr ImU32 kLabelBox = IM_COL32(15, 15, 20, 210);
constexpr ImU32 kLabelBorder = IM_COL32(230, 180, 70, 220);
constexpr ImU32 kLabelText = IM_COL32(255, 235, 190, 255);

ImVec2 Im(Point p) { return ImVec2(p.x, p.y); }

// False when no ImGui context exists yet, so the IO is never read before the overlay is set up.
bool OverlayWantsMouse() { return ImGui::GetCurrentContext() && ImGui::GetIO().WantCaptureMouse; }

// The object under the mouse in one of the game's windows; null when none.
game::Object HoveredObject() {
    const uint32_t id = game::HoveredItem();
    // An id of 0 means nothing is hovered, and gives the empty object.
    return id ? game::ObjectById(id) : game::Object{};
}

// The module's own code drives the State base's lit list, query, hover fields and settings through
// the overridden hooks below.
class GuildVaults : public ashen::Module, public guildvaults::State {
public:
    const char* Title() override { return "Guild Vaults"; }
    const char* Name() override { return "Guild Vaults"; }
    int Kind() override { return 2; }
    const char* Group() override { return "Items"; }
    int MenuOrder() override { return 25; }
    const char* Description() override {
        return "Search every guild vault whose contents are known, and see the one that holds a thing light up in the "
               "world.";
    }
    const char* StatusText() override { return m_window ? "the window is open" : "the window is closed"; }
    int StateNow() override { return m_window ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_window; }
    void Switch(bool on) override { m_window = on; }
    // Keys under which the settings are stored. "private" and "item_tooltip" also carry a label
    // and help, which OnMenu's SettingControl calls show.
    void Declare(ashen::settings::Schema& schema) override {
        schema.OnOff("window", m_window);
        schema.Hotkey("hotkey", m_hotkey);
        schema.Hotkey("find_key", m_findKey);
        schema.OnOff("private", m_private)
            .Label("Search my private vaults too")
            .Help("A Private Vault or an Obsidian Vault of a house you opened is searched along with the guild's.");
        schema.OnOff("item_tooltip", m_itemTooltip)
            .Label("Say on a thing's tooltip how many the guild's vaults hold")
            .Help("With the mouse on a thing in one of the game's windows, a line below the game's own tooltip: how "
                  "many of it lie in the guild's vaults, and in how many vaults.");
    }
    void OnTick() override;
    void OnDraw() override;
    void OnMenu() override;

private:
    void DrawSearch(bool inWindow);
    void DrawLitLine();
    void DrawThings(float height);
    void DrawVaultList(float height);
    void DrawLitVaults();
    void DrawTooltipLine();

    // The search of the frame, its room kept for the next frame's.
    guildvaults::ThingSearch m_search;
};

void GuildVaults::OnTick() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    // The show/hide key works even outside the world; the find key below does not.
    if (ashen::sdk::KeyPressed(m_hotkey)) m_window = !m_window;
    // The lit vaults expire here, once their time has passed.
    if (m_litUntil != 0 && m_litUntil < now) StopLight();
    if (!game::InWorld()) return;
    // The find key does nothing while the overlay has the mouse, so a press over an overlay window
    // never searches the game item behind it.
    if (!ashen::sdk::KeyPressed(m_findKey) || OverlayWantsMouse()) return;
    const game::Object object = HoveredObject();
    if (!object) return;
    const std::string name = game::MakeItem(object).name;
    // snprintf truncates a long name to fit m_query and always ends it with a terminator. The
    // window then shows the things matching this query.
    std::snprintf(m_query, sizeof m_query, "=%s", name.c_str());
    m_window = true;
    // A one-shot request: OnDraw clears it after focusing the window once.
    m_focusWindow = true;
    // Holders are found by the item's type id; FindHolders falls back to its name only when that
    // id is 0.
    const std::vector<Holder> holders = guildvaults::FindHolders(game::ObjectTypeId(object), name, m_private);
    if (holders.empty()) {
        guildlog::PostNotice("No guild vault is known to hold " + name + ".");
        StopLight();
        return;
    }
    std::vector<guildvaults::LitVault> lit;
    // One lit vault per holder, already ordered most first, each labelled with its count and the
    // name.
    for (const Holder& holder : holders) lit.push_back({holder.key, std::to_string(holder.count) + " " + name});
    LightUp(std::move(lit), now);
}

void GuildVaults::OnDraw() {
    if (!game::InWorld()) return;
    // The lit marks and the tooltip line are drawn even while the window is closed.
    DrawLitVaults();
    DrawTooltipLine();
    if (!m_window) return;
    ImGui::SetNextWindowSize(ImVec2(640, 520), ImGuiCond_FirstUseEver);
    if (m_focusWindow) {
        m_focusWindow = false;
        ImGui::SetNextWindowFocus();
    }
    // The window's close button writes false into m_window, which also turns the module's switch
    // off.
    if (ImGui::Begin("Guild Vaults##lite", &m_window)) DrawSearch(true);
    ImGui::End();
}

void GuildVaults::OnMenu() {
    ImGui::Checkbox("Show the window", &m_window);
    ImGui::SameLine();
    ashen::overlay::HotkeyButton("Show / hide key", &m_hotkey);
    ashen::overlay::HotkeyButton("Find it in the vaults", &m_findKey);
    ashen::overlay::HelpMarker(
        "With the mouse on a thing in one of the game's windows - the backpack, the bank, a vault - this key (the "
        "middle mouse button unless you choose another) lights up every guild vault that holds more of it, and opens "
        "the window on it.");
    ashen::overlay::SettingControl(this, "private");
    ashen::overlay::SettingControl(this, "item_tooltip");
    ashen::overlay::DescriptionLine(
        "What is in a vault is known as it was the last time somebody with Tarnwick had it open: you, or - with the "
        "Guild Hall page - another member. The window says how long ago that was.");
    // In the menu the search is drawn with fixed widths and heights instead of filling a window.
    DrawSearch(false);
}

void GuildVaults::DrawTooltipLine() {
    const uint64_t now = ashen::sdk::MsSinceStart();
    // Nothing is looked up while the tooltip option is off, the cursor is busy or the overlay has
    // the mouse.
    const game::Object object =
        m_itemTooltip && !game::CursorBusy() && !OverlayWantsMouse() ? HoveredObject() : game::Object{};
    if (!object || game::ObjectIsContainer(object)) {
        // Resetting the id means hovering the same item again restarts the resting delay and the
        // lookup.
        m_hoveredId = 0;
        return;
    }
    const uint32_t id = game::ObjectId(object);
    // The holders are found once per hovered item, not every frame.
    if (id != m_hoveredId) {
        m_hoveredId = id;
        m_hoverSince = now;
        m_holders = guildvaults::FindHolders(game::ObjectTypeId(object), game::MakeItem(object).name, m_private);
    }
    // The line waits until the mouse has rested kTooltipRestMs on the item.
    if (m_holders.empty() || now - m_hoverSince < guildvaults::kTooltipRestMs) return;

    const ImGuiIO& io = ImGui::GetIO();
    float mouseX = io.MousePos.x, mouseY = io.MousePos.y;
    game::MousePosition(mouseX, mouseY);
    guildvaults::Rect front;
    const bool frontKnown = game::FocusWindowRect(front.left, front.top, front.right, front.bottom);
    // The size is the one measured last frame: a tooltip's size is only known once drawn.
    const guildvaults::TooltipPlace place =
        guildvaults::PlaceTooltip(mouseX, mouseY, frontKnown ? &front : nullptr, m_tooltipSize[0], m_tooltipSize[1],
                                  io.DisplaySize.x, io.DisplaySize.y);
    // The pivot of 1 when above makes place.y the tooltip's bottom edge, as PlaceTooltip computed
    // it.
    ImGui::SetNextWindowPos(ImVec2(place.x, place.y), ImGuiCond_Always, ImVec2(0, place.above ? 1.0f : 0.0f));
    ImGui::BeginTooltip();
    int64_t total = 0;
    for (const Holder& holder : m_holders) total += holder.count;
    ImGui::TextColored(kTooltipColour, "Guild vaults: %lld", static_cast<long long>(total));
    ImGui::SameLine();
    ImGui::TextDisabled("in %d vault%s", static_cast<int>(m_holders.size()), m_holders.size() == 1 ? "" : "s");
    // At most kTooltipVaults vaults are named, the largest holdings first.
    for (size_t i = 0; i < m_holders.size() && i < guildvaults::kTooltipVaults; ++i)
        ImGui::TextDisabled("%lld in %s", static_cast<long long>(m_holders[i].count), m_holders[i].title.c_str());
    if (m_findKey != 0) ImGui::TextDisabled("%s: light up where", ashen::overlay::KeyName(m_findKey));
    const ImVec2 size = ImGui::GetWindowSize();
    m_tooltipSize[0] = size.x;
    m_tooltipSize[1] = size.y;
    ImGui::EndTooltip();
}

// A label centred on x whose bottom edge lies at y.
void DrawMarkLabel(ImDrawList* list, float x, float y, const std::string& text) {
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    // x is the centre and y the bottom of the text. The box adds 4 pixels each side and 2 above
    // and below.
    const ImVec2 at(x - size.x / 2, y - size.y);
    const ImVec2 from(at.x - 4, at.y - 2);
    const ImVec2 to(at.x + size.x + 4, at.y + size.y + 2);
    list->AddRectFilled(from, to, kLabelBox, 4);
    list->AddRect(from, to, kLabelBorder, 4, 0, 1);
    list->AddText(at, kLabelText, text.c_str());
}

void DrawPointer(ImDrawList* list, Point point, Point direction, float size, ImU32 colour) {
    Point corners[3];
    guildvaults::PointerCorners(point, direction, size, corners);
    list->AddTriangleFilled(Im(corners[0]), Im(corners[1]), Im(corners[2]), colour);
}

void GuildVaults::DrawLitVaults() {
    if (m_lit.empty()) return;
    float x = 0, y = 0, width = 0, height = 0;
    // Nothing is drawn unless the game reports where its world view lies on screen.
    if (!game::WorldViewRect(x, y, width, height)) return;
    const guildvaults::Rect view{x, y, x + width, y + height};
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Clipped to the world view, so marks never spill over the game's other windows.
    list->PushClipRect(ImVec2(view.left, view.top), ImVec2(view.right, view.bottom), true);
    const float s = guildvaults::Pulse(ashen::sdk::MsSinceStart());
    // The pulse sets only the alpha: about 76 to 255 for the ring and 27 to 90 for the halo.
    const ImU32 pulse = IM_COL32(255, 215, 90, static_cast<int>(s * 255));
    const ImU32 halo = IM_COL32(255, 215, 90, static_cast<int>(s * 90));
    // The marks are worked out again every frame, following the camera and the objects on screen.
    for (const guildvaults::LitMark& mark : guildvaults::LitMarks(m_lit, view)) {
        const Point a = mark.anchor;
        if (mark.inView) {
            // The ring is a little larger than the object, but never smaller than a 30 by 26
            // object would give. A 40 wide object gives rx 24.8.
            const float rx = std::max(mark.width, 30.0f) * 0.62f;
            const float ry = std::max(mark.height, 26.0f) * 0.62f;
            list->AddEllipse(Im(a), ImVec2(rx + 2, ry + 2), kRingShadow, 0, 0, 5);
            list->AddEllipse(Im(a), ImVec2(rx, ry), pulse, 0, 0, 3);
            list->AddEllipse(Im(a), ImVec2(rx * 1.25f, ry * 1.25f), halo, 0, 0, 2);
            // A downward triangle just above the ring, its dark copy first, then the label over
            // it.
            const float top = a.y - ry - 6;
            list->AddTriangleFilled(ImVec2(a.x - 9, top - 14), ImVec2(a.x + 9, top - 14), ImVec2(a.x, top), kMarkShadow);
            list->AddTriangleFilled(ImVec2(a.x - 7, top - 13), ImVec2(a.x + 7, top - 13), ImVec2(a.x, top - 2), pulse);
            DrawMarkLabel(list, a.x, top - 18, mark.text);
            continue;
        }
        Point point, direction;
        if (!guildvaults::PointerTowards(view, a, point, direction)) continue;
        // A larger dark triangle drawn first gives the pulsing one an outline.
        DrawPointer(list, point, direction, 20, kMarkShadow);
        DrawPointer(list, point, direction, 16, pulse);
        const ImVec2 size = ImGui::CalcTextSize(mark.text.c_str());
        const Point at = guildvaults::PointerLabelAt(view, point, direction, size.x, size.y);
        DrawMarkLabel(list, at.x, at.y, mark.text);
    }
    list->PopClipRect();
}

void GuildVaults::DrawSearch(bool inWindow) {
    ImGui::SetNextItemWidth(inWindow ? ImGui::GetContentRegionAvail().x - 90 : 320);
    ImGui::InputTextWithHint("##search", "what are you looking for? (empty: every vault)", m_query, sizeof m_query);
    ImGui::SameLine();
    if (ImGui::SmallButton("Clear")) m_query[0] = '\0';
    if (!m_lit.empty()) DrawLitLine();
    // The hint below the list wraps; the list leaves it room in the window.
    static constexpr const char* kHint =
        "Click a vault to light it up in the world. Middle click a thing in a game window: where are more of it?";
    // The hint's height at the current wrap width, plus the item spacing, is set aside below the
    // list.
    const float hint =
        ImGui::CalcTextSize(kHint, nullptr, false, ImGui::GetContentRegionAvail().x).y + ImGui::GetStyle().ItemSpacing.y;
    const float height = inWindow ? ImGui::GetContentRegionAvail().y - hint - 2.0f : 360.0f;
    // Any query shows the matching things; an empty one lists the vaults.
    if (m_query[0])
        DrawThings(height);
    else
        DrawVaultList(height);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(kHint);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void GuildVaults::DrawLitLine() {
    // Only the first lit vault is named; the others are counted. A key missing from the store
    // shows "?" and no map link.
    const Vault* row = guildvaults::VaultWithKey(m_lit.front().key);
    const std::string more = m_lit.size() > 1 ? " and " + std::to_string(m_lit.size() - 1) + " more" : "";
    const std::string title = row ? ashen::text::ShortName(guildvaults::VaultTitle(*row)) : "?";
    ImGui::TextColored(kLitColour, "Lit up: %s%s", title.c_str(), more.c_str());
    // The map's name is shown only when the vault is on another map than the player's.
    if (row && row->map != ashen::nav::PlayerMap()) {
        ImGui::SameLine();
        ImGui::TextDisabled("(on %s)", worldgraph::MapNameOf(row->map).c_str());
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Stop")) {
        StopLight();
        // Returns at once, since m_lit was just emptied.
        return;
    }
    if (!row) return;
    ImGui::SameLine();
    const int32_t tile[2] = {row->x, row->y};
    ashen::places::MapLink(row->map, tile, guildvaults::VaultTitle(*row), "Map");
}

constexpr ImGuiTableFlags kThingTableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_ScrollY;

void GuildVaults::DrawThings(float height) {
    // The search runs every frame on the current query, reusing m_search's buffers.
    guildvaults::FindThings(m_query, m_private, m_search);
    const std::vector<FoundThing>& things = m_search.found;
    if (things.empty()) {
        ImGui::TextDisabled("No known vault holds anything of that name.");
        return;
    }
    if (!ImGui::BeginTable("found", 3, kThingTableFlags, ImVec2(0, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Thing", ImGuiTableColumnFlags_WidthStretch, 2.2f);
    ImGui::TableSetupColumn("All", ImGuiTableColumnFlags_WidthFixed, 70.0f);
    ImGui::TableSetupColumn("Where (click to light it up)", ImGuiTableColumnFlags_WidthStretch, 3.5f);
    ImGui::TableHeadersRow();
    const uint64_t now = ashen::sdk::MsSinceStart();
    const int64_t unixNow = ashen::platform::UnixSeconds();
    const int32_t playerMap = ashen::nav::PlayerMap();
    // One id per holder line across the whole table, so equal "##where" labels never clash.
    int running = 0;
    for (const FoundThing& thing : things) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // Drawn from a pointer range, so the name needs no terminator.
        ImGui::TextUnformatted(thing.name.data(), thing.name.data() + thing.name.size());
        if (!thing.kind.empty() && ImGui::IsItemHovered())
            ImGui::SetTooltip("%.*s", static_cast<int>(thing.kind.size()), thing.kind.data());
        ImGui::TableNextColumn();
        ImGui::Text("%lld", static_cast<long long>(thing.total));
        ImGui::TableNextColumn();
        for (const guildvaults::FoundIn& holder : thing.holders) {
            ImGui::PushID(running++);
            const Vault& row = *holder.vault;
            std::string where = std::to_string(holder.count) + " in " + guildvaults::VaultTitle(row);
            if (!holder.inside.empty()) {
                where += " / ";
                where += holder.inside;
            }
            // Only the first lit vault counts as selected here.
            const bool lit = !m_lit.empty() && m_lit.front().key == row.key;
            if (ashen::overlay::TextSelectable("##where", where, lit))
                LightUp({{row.key, std::to_string(holder.count) + " " + std::string(thing.name)}}, now);
            if (ImGui::IsItemHovered()) {
                const std::string map = row.map != playerMap ? ", on " + worldgraph::MapNameOf(row.map) : "";
                ImGui::SetTooltip("Seen %s by %s%s.", ashen::learned::views::TimeAgo(row.seen, unixNow).c_str(),
                                  row.seen_by.c_str(), map.c_str());
            }
            ImGui::PopID();
        }
    }
    ImGui::EndTable();
}

void GuildVaults::DrawVaultList(float height) {
    const std::vector<const Vault*> rows = guildvaults::ListedVaults(m_private);
    if (rows.empty()) {
        ImGui::TextDisabled("No vault is known yet: open one of the guild's vaults once, or wait for the Guild Hall "
                            "page to fetch what others saw.");
        return;
    }
    if (!ImGui::BeginTable("vaults", 4, kThingTableFlags, ImVec2(0, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Vault", ImGuiTableColumnFlags_WidthStretch, 2.4f);
    ImGui::TableSetupColumn("Holds", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Worth", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Seen", ImGuiTableColumnFlags_WidthStretch, 1.8f);
    ImGui::TableHeadersRow();
    const uint64_t now = ashen::sdk::MsSinceStart();
    const int64_t unixNow = ashen::platform::UnixSeconds();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Vault* row = rows[i];
        // The row index gives each row's controls their own ids.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const std::string title = guildvaults::VaultTitle(*row);
        const bool lit = !m_lit.empty() && m_lit.front().key == row->key;
        // The row's selectable spans all columns, so clicking anywhere on the row lights the
        // vault.
        if (ashen::overlay::TextSelectable("##vault", title, lit, ImGuiSelectableFlags_SpanAllColumns)) {
            LightUp({{row->key, title}}, now);
            m_query[0] = '\0';
        }
        // The contents drawn apart from the figures: they may be longer than a formatted line.
        if (ImGui::IsItemHovered() && ImGui::BeginTooltip()) {
            ImGui::TextUnformatted(guildvaults::ContentsByKind(*row).c_str());
            ImGui::Text("%d, %d on %s", row->x, row->y, worldgraph::MapNameOf(row->map).c_str());
            ImGui::EndTooltip();
        }
        ImGui::TableNextColumn();
        // The vault's cell count is shown only when known, that is greater than 0.
        const std::string cells = row->cells > 0 ? " of " + std::to_string(row->cells) : "";
        ImGui::Text("%d%s", static_cast<int>(row->items.size()), cells.c_str());
        ImGui::TableNextColumn();
        ImGui::Text("%lld", static_cast<long long>(guildvaults::Worth(*row)));
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s by %s", ashen::learned::views::TimeAgo(row->seen, unixNow).c_str(),
                            ashen::text::ShortName(row->seen_by).c_str());
        ImGui::PopID();
    }
    ImGui::EndTable();
}

// Runs during static initialization, registering the module's factory under "GuildVaults".
const bool g_guildVaultsRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<GuildVaults>, "GuildVaults");
    return true;
}();

}  // namespace

// Null when the module is not a GuildVaults.
guildvaults::State* guildvaults::StateOf(ashen::Module* module) { return dynamic_cast<GuildVaults*>(module); }
