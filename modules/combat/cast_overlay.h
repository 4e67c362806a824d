// What the cast overlay decides, apart from its drawing: the tracker that
// follows the player's own cast, the wind-ups of creatures, swings, the
// goings-off of spells and the waits the player sits out (learning how long
// each takes into "Cast Times"), and the rows and markers the windows draw.
// Times are ms since start unless named Unix ms (the system clock).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "learned/casttimes.h"
#include "learned/name_index.h"

namespace ashen::net {
struct Message;
}

namespace ashen::castoverlay {

enum Outcome : int32_t { WindingUp = 0, WentOff = 1, Fizzled = 2, Stopped = 3 };

struct OwnCast {
    bool active = false;
    int32_t spell = -1;  // 1..511 in the spell book; -1 unknown
    std::string name;
    int64_t started = 0;
    int32_t expected = 0;  // the learned typical wind-up; 0 unknown
    int32_t outcome = WindingUp;
    int64_t ended = 0;
};

struct LastCast {
    std::string name;
    int64_t at = 0;
};

struct TravelItem {
    int32_t type = 0;
    const char* name = "";
    const char* destination = "";
    int32_t minutes = 0;  // its cooldown; 0 none
};
std::span<const TravelItem> TravelItems();

// How long each step of the tracker waits or keeps.
inline constexpr int64_t kQuietMs = 400;          // indicators off before a cast counts as stopped
inline constexpr int64_t kFizzleAfterMs = 1500;   // a fizzle line still counts after the spell went off
inline constexpr int64_t kServerSaidMs = 1500;    // a creature's line after the server ended its wind-up
inline constexpr int64_t kWindupKeptMs = 20000;
inline constexpr int64_t kEndedKeptMs = 1000;
inline constexpr int64_t kRefreshMs = 250;
inline constexpr int64_t kTravelWaitMs = 15000;
inline constexpr int32_t kTravelTiles = 20;
inline constexpr int64_t kLongestDuration = 1000000;
inline constexpr uint32_t kWeaponSlot = 6;
inline constexpr const char* kBareHands = "Bare hands";

// The name of spell `number` in the player's spell book; empty for a
// negative number or an empty slot.
std::string SpellNameOf(int32_t number);

// The tick's and the message handler's work, over the game's readers. Now
// (ms since start) and the system clock (Unix ms) are handed in.
class Tracker {
public:
    void Tick(int64_t now, int64_t unixMs);
    void Message(const net::Message& message, int64_t now, int64_t unixMs);
    // Drops every cooldown whose wait is over at `unixMs` or that has no length.
    void DropEndedCooldowns(int64_t unixMs);

    std::vector<casttimes::Cooldown> cooldowns;  // the list setting "cooldown"
    std::string status;
    uint32_t playerId = 0;
    int64_t nextRefresh = 0;
    OwnCast cast;
    bool untimed = false;  // the cast was already winding up when first seen
    int64_t quietSince = 0;
    bool windupBefore = false;
    bool ticked = false;
    std::map<int32_t, LastCast> lastGoneOff;  // by spell number
    std::vector<casttimes::Casting> enemyCasts;
    std::string lastEnemyGoneOff;
    int64_t lastEnemyGoneOffAt = 0;
    int64_t lastSwing = 0;
    std::string swingWeapon;
    bool useSeen = false;
    int64_t useStamp = 0;
    const TravelItem* travel = nullptr;
    int64_t travelAt = 0;
    int32_t travelMap = 0;
    int32_t travelX = 0;
    int32_t travelY = 0;

private:
    void Start(int32_t spell, int64_t now);
    void End(int32_t outcome, int64_t now);
    void OwnSpellWentOff(int32_t spell, int64_t now, int64_t unixMs);
    void EnemySpellWentOff(uint32_t objectId, int32_t spell, int64_t now, int64_t unixMs);
    void OnSpellCommand(int32_t kind, int32_t stage, uint32_t caster, int32_t spell, int32_t lastByte, int64_t now,
                        int64_t unixMs);
    void OnSwing(int64_t now, int64_t unixMs);
    void OnChatLine(const std::string& text, int64_t now, int64_t unixMs);
    void CastAtPlayer(const std::string& creature, const std::string& spell, int64_t now, int64_t unixMs);
    void WatchTravel(int64_t now, int64_t unixMs);
};

// ---- what the windows and markers show

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};
inline constexpr Colour kOwnColour{0.3f, 0.5f, 0.8f, 1.0f};
inline constexpr Colour kFailedColour{0.7f, 0.25f, 0.2f, 1.0f};
inline constexpr Colour kEnemyColour{0.75f, 0.3f, 0.2f, 1.0f};
inline constexpr Colour kSwingColour{0.65f, 0.55f, 0.25f, 1.0f};
inline constexpr Colour kRecastColour{0.4f, 0.4f, 0.75f, 1.0f};
inline constexpr Colour kWaitColour{0.35f, 0.55f, 0.55f, 1.0f};
inline constexpr Colour kBlinkColour{1.0f, 0.85f, 0.25f, 1.0f};
inline constexpr float kUnknownAlpha = 0.45f;
inline constexpr int64_t kEndShownMs = 1200;
inline constexpr int64_t kSwingShownAfterMs = 1500;
inline constexpr int64_t kBlinkPhaseMs = 250;
inline constexpr int32_t kLeastRecastTimes = 5;
inline constexpr int32_t kLeastRecastMs = 3000;

struct Row {
    std::string label;
    float fill = 0.0f;  // 0..1
    Colour colour;
    bool blink = false;
    bool unknown = false;  // its length is not known: drawn full and faint
};

// What the windows show, from the module's settings.
struct Shown {
    bool own = true;
    bool enemies = true;
    bool warnAttackers = true;
};

// "2.3 s": whole seconds and tenths, truncated; below 0 as 0.
std::string SecondsText(int64_t ms);
// "1:02": minutes and seconds, rounded up to whole seconds.
std::string WaitText(int64_t ms);
// min(part / whole, 1), and 0 below 0.
float Fraction(int64_t part, int64_t whole);
// Whether the creature hit the player 0..7999 ms before now.
bool FightingPlayer(uint32_t objectId, int64_t now);
// The learned spell and typical wind-up of a kind of creature (empty, 0).
struct CreatureTiming {
    std::string spell;
    int32_t windup = 0;
};
// The learned creature timings by name, for the rows and markers drawn each
// frame (see ashen::learned::NameIndex).
class CreatureTimings {
public:
    const casttimes::Timing* Find(const std::string& name);

private:
    learned::NameIndex<casttimes::Timing> m_index{[](const casttimes::Timing& row) {
        return row.what == casttimes::kCreatureSpell ? &row.name : nullptr;
    }};
};
// Looked up through `timings` when given, else in the store.
CreatureTiming TimingOfCreature(const std::string& name, CreatureTimings* timings = nullptr);

// The rows of "Cast Bar##casts" and "Cooldowns##casts".
std::vector<Row> CastBarRows(const Tracker& tracker, const Shown& shown, int64_t now,
                             CreatureTimings* timings = nullptr);
std::vector<Row> CooldownRows(const Tracker& tracker, int64_t now, int64_t unixMs);

// The marker over a creature: a 60 x 6 bar by the placement `head`
// (0 above its head, 1 under its feet, 2 on the creature) and its text.
enum Head : int32_t { AboveHead = 0, UnderFeet = 1, OnCreature = 2 };
inline constexpr float kMarkerWidth = 60.0f;
inline constexpr float kMarkerHeight = 6.0f;
using Rgba = std::array<uint8_t, 4>;
inline constexpr Rgba kMarkerBack{0, 0, 0, 200};
inline constexpr Rgba kMarkerFill{230, 110, 50, 255};
inline constexpr Rgba kMarkerFaint{230, 110, 50, 120};
inline constexpr Rgba kMarkerAmber{255, 215, 60, 255};
inline constexpr Rgba kMarkerText{255, 235, 215, 255};
inline constexpr Rgba kMarkerShadow{0, 0, 0, 220};
struct Marker {
    float left = 0.0f;
    float top = 0.0f;
    float fillWidth = 0.0f;
    Rgba fill = kMarkerFill;
    std::string text;
    float textX = 0.0f;  // its left edge
    float textY = 0.0f;  // its top
    Rgba textColour = kMarkerText;
};
Marker MarkerOf(float centreX, float centreY, float height, int32_t head, const casttimes::Casting& cast,
                const CreatureTiming& timing, bool attacker, int64_t now, float textWidth, float textHeight);
// The text a marker shows before it is measured.
std::string MarkerText(const CreatureTiming& timing);

}  // namespace ashen::castoverlay
