// The cast overlay's tracker over the game's readers, and the rows and
// markers its windows draw.
#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/chat/chat.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/game/spells.h"
#include "core/net/decoders.h"
#include "core/net/message.h"
#include "core/record/fields.h"
#include "core/text/text.h"
#include "modules/combat/cast_overlay.h"
#include "modules/combat/danger.h"
#include "modules/combat/use_recorder.h"

namespace ashen::castoverlay {

namespace {

// Travel items by item type. WatchTravel only watches an item whose `minutes` is at least 1, and
// in this table that is the Dock Lantern alone (30); a matching type with 0 is recognised but not
// watched.
constexpr TravelItem kTravelItems[] = {
    {2565, "Scroll of Return", "Krog", 0},
    {2566, "Scroll of Return", "Whisperdale", 0},
    {2567, "Scroll of Return", "Silvest", 0},
    {2568, "Scroll of Greater Return", "Parian", 0},
    {2569, "Scroll of Greater Return", "Chlera", 0},
    {2570, "Scroll of Greater Return", "Josody", 0},
    {3341, "Soulstone", "the inn whose keeper you bound it with", 0},
    {6995, "VIP Soulstone", "Lotor's Summer Palace", 0},
    {5108, "Stone of Redwake", "Redwake", 0},
    {5109, "Stone of Lopal", "Lopal", 0},
    {5110, "Stone of Gulley", "Gulley", 0},
    {5111, "Stone of Lotor", "Lotor's Castle", 0},
    {5112, "Stone of Maroven", "Maroven", 0},
    {5113, "Stone of Hammerfist", "Hammerfist", 0},
    {5114, "Stone of Chlera", "Chlera", 0},
    {6719, "Stone of Roycroft", "Roycroft", 0},
    {6720, "Stone of New Royale", "New Royale", 0},
    {7825, "Stone of Newtown", "Newtown", 0},
    {7826, "Stone of Duremar", "Duremar", 0},
    {8361, "Stone of Dunmarrow", "Dunmarrow", 0},
    {8362, "Stone of Arda", "Arda", 0},
    {8363, "Stone of Ethera Palace", "Ethera Palace", 0},
    {8364, "Stone of Hothbra", "Hothbra", 0},
    {8415, "Stone of Whisperdale", "Whisperdale", 0},
    {8419, "Stone of Krog", "Krog", 0},
    {8420, "Stone of Silvest", "Silvest", 0},
    {7849, "Spire Stone", "Hell", 0},
    {8316, "Pocket Portal", "the Fortune Teller", 0},
    {8367, "Dock Lantern", "the dock you left last", 30},
};

// Chat types of the server's lines read here.
bool ServerLineType(uint8_t type) { return type == 0 || type == 8; }

// A measured span, with a negative or absurd one held at the longest.
int64_t Span(int64_t from, int64_t to) {
    // For example, from 5000 to 7300 gives 2300. A span going backwards, or over 1000000 ms, gives
    // 1000000.
    const int64_t d = to - from;
    return d < 0 || d > kLongestDuration ? kLongestDuration : d;
}

// The learned typical wind-up of the player's spell by that name; 0 when nothing has been learned.
int32_t ExpectedOf(const std::string& name) {
    const casttimes::Timing* row = casttimes::FindTiming(casttimes::kOwnSpell, name);
    return row ? casttimes::TypicalTime(*row) : 0;
}

std::string WeaponName() {
    // An id of 0 means nothing is in slot 6. The default Object then tests false and the swing is
    // keyed as "Bare hands", so unarmed swings get a timing of their own.
    const uint32_t id = game::EquippedItemId(kWeaponSlot);
    const game::Object weapon = id ? game::ObjectById(id) : game::Object{};
    return weapon ? game::ObjectName(weapon) : std::string(kBareHands);
}

}  // namespace

std::span<const TravelItem> TravelItems() { return kTravelItems; }

std::string SpellNameOf(int32_t number) {
    game::Spell spell;
    // -1 is the tracker's mark for an unknown spell, so negatives are turned away before the game
    // is asked.
    if (number < 0 || !game::SpellInfo(number, spell)) return {};
    return spell.name;
}

// ---- the tracker

void Tracker::Start(int32_t spell, int64_t now) {
    // The whole OwnCast is reset, so the previous cast's outcome and end time do not leak into
    // this one. A spell of -1 gives an empty name until Tick learns the spell.
    cast = OwnCast{};
    cast.active = true;
    cast.spell = spell;
    cast.name = SpellNameOf(spell);
    cast.outcome = WindingUp;
    cast.started = now;
    cast.expected = ExpectedOf(cast.name);
    // Clears the quiet timer, so a stop is counted only from indicators that go off after this
    // start.
    quietSince = 0;
}

// The spell, name and start are kept, so CastBarRows can still show the ended cast for
// kEndShownMs.
void Tracker::End(int32_t outcome, int64_t now) {
    cast.active = false;
    cast.outcome = outcome;
    cast.ended = now;
}

void Tracker::Tick(int64_t now, int64_t unixMs) {
    // Out of the world, the per-session state is cleared; the cooldowns, on the system clock, and
    // status are kept. Resetting `ticked` makes a wind-up seen on the first tick back count as
    // untimed, and resetting `useSeen` makes the next use stamp a baseline rather than a new use.
    if (!game::InWorld()) {
        cast = OwnCast{};
        enemyCasts.clear();
        lastSwing = 0;
        swingWeapon.clear();
        lastGoneOff.clear();
        ticked = false;
        useSeen = false;
        travel = nullptr;
        return;
    }
    const game::Object player = game::PlayerObject();
    if (!player) return;
    playerId = game::ObjectId(player);
    const bool windup = game::SpellWindupShown();

    // An active cast ends as Stopped only once all indicators have been off for more than kQuietMs
    // in a row. For example, quiet first seen at 1000 is still active at 1300 and ends on a tick
    // after 1400; any indicator coming back clears the timer.
    if (cast.active) {
        const int32_t casting = game::CastingSpell();
        // A cast started with spell -1 takes the spell, and with it the name and expected wind-up,
        // once the game reports what is being cast.
        if (cast.spell == -1 && casting != -1) {
            cast.spell = casting;
            cast.name = SpellNameOf(casting);
            cast.expected = ExpectedOf(cast.name);
        }
        if (windup || game::SpellInProgress() || casting != -1) {
            quietSince = 0;
        } else if (quietSince == 0) {
            quietSince = now;
        } else if (now - quietSince > kQuietMs) {
            End(Stopped, now);
        }
    } else if (windup && (!ticked || !windupBefore)) {
        const bool first = !ticked;
        Start(game::CastingSpell(), now);
        untimed = first;
    }
    ticked = true;
    windupBefore = windup;

    // An enemy wind-up is dropped 20 s after it began, 1 s after it was marked ended, or as soon
    // as its object is gone.
    std::erase_if(enemyCasts, [now](const casttimes::Casting& c) {
        return now - c.started > kWindupKeptMs || (c.ended != 0 && now - c.ended > kEndedKeptMs) ||
               !game::ObjectById(static_cast<uint32_t>(c.objectId));
    });

    // Everything below runs at most once every 250 ms.
    if (now < nextRefresh) return;
    nextRefresh = now + kRefreshMs;
    WatchTravel(now, unixMs);
    DropEndedCooldowns(unixMs);

    if (cast.active)
        status = "casting " + (cast.name.empty() ? std::string("a spell") : cast.name);
    else if (enemyCasts.empty())
        status = "nothing is being cast";
    else
        status = record::Decimal(static_cast<int64_t>(enemyCasts.size())) +
                 (enemyCasts.size() == 1 ? " enemy is casting" : " enemies are casting");
}

// Notes a travel item's cooldown once the player is seen to have moved after using it: to another
// map, or more than kTravelTiles away, within kTravelWaitMs of the use.
void Tracker::WatchTravel(int64_t now, int64_t unixMs) {
    const game::Object player = game::PlayerObject();
    const uses::LastUse& use = uses::g_lastUse;
    // The first stamp seen is only a baseline, so a use made before tracking began is not taken as
    // new.
    if (!useSeen) {
        useStamp = use.at;
        useSeen = true;
    } else if (use.at != useStamp) {
        useStamp = use.at;
        if (use.inContainer) {
            for (const TravelItem& item : kTravelItems) {
                if (item.type != use.type) continue;
                if (item.minutes >= 1) {
                    travel = &item;
                    travelAt = now;
                    travelMap = game::ObjectMap(player);
                    travelX = game::ObjectX(player);
                    travelY = game::ObjectY(player);
                }
                break;
            }
        }
    }
    if (!travel) return;
    if (now - travelAt > kTravelWaitMs) {
        travel = nullptr;
        return;
    }
    // Distance is the larger of the x and y differences. Moving 3 tiles east and 25 north gives
    // 25, which is more than 20, so it counts as travel.
    const int32_t away = std::max(std::abs(game::ObjectX(player) - travelX), std::abs(game::ObjectY(player) - travelY));
    if (game::ObjectMap(player) != travelMap || away > kTravelTiles) {
        // The wait is noted when the move is seen, not at the use; 30 minutes becomes 1,800,000
        // ms, computed in int64_t.
        casttimes::NoteCooldown(cooldowns, travel->name, int64_t{travel->minutes} * 60000, unixMs);
        travel = nullptr;
    }
}

void Tracker::DropEndedCooldowns(int64_t unixMs) {
    // A zero or negative length is dropped as well, so the rows never divide by it.
    std::erase_if(cooldowns, [unixMs](const casttimes::Cooldown& c) { return c.until <= unixMs || c.length <= 0; });
}

// Each message is handled by the first reader that accepts it: a spell command, then a combat
// event, then a chat line.
void Tracker::Message(const net::Message& message, int64_t now, int64_t unixMs) {
    if (!game::InWorld()) return;
    const game::Object player = game::PlayerObject();
    if (!player) return;
    playerId = game::ObjectId(player);

    net::SpellCommand command;
    if (net::ReadSpellCommand(message, command)) {
        OnSpellCommand(command.kind, command.stage, static_cast<uint32_t>(command.caster), command.spell,
                       command.lastByte, now, unixMs);
        return;
    }
    net::CombatEvent event;
    if (net::ReadCombatEvent(message, event)) {
        // Only the player's own swings are timed.
        if (event.kind == net::CombatEvent::Swing && event.source == playerId) OnSwing(now, unixMs);
        return;
    }
    net::Say2Line line;
    if (net::ReadSay2(message, line) && ServerLineType(line.channel))
        OnChatLine(game::StripColourCodes(line.text), now, unixMs);
}

// For kind 3, a player stage of 1..3 starts a cast and a negative stage stops it. For other
// casters, stage 3 starts tracking, stages 1, 2 or negative forget the creature, and any other
// stage marks its wind-up ended. Kinds 5 and 6 are a spell going off.
void Tracker::OnSpellCommand(int32_t kind, int32_t stage, uint32_t caster, int32_t spell, int32_t lastByte,
                             int64_t now, int64_t unixMs) {
    if (kind == 3) {
        if (caster == playerId) {
            if (stage >= 1 && stage <= 3) {
                const int32_t casting = game::CastingSpell();
                // A repeated command for the same cast, or one whose spell is not yet known, does
                // not restart the running cast and its timer.
                if (cast.active && (casting == -1 || casting == cast.spell)) return;
                Start(casting, now);
                // This start was seen as it happened, so its length can be recorded.
                untimed = false;
            } else if (stage < 0 && cast.active) {
                End(Stopped, now);
            }
            return;
        }
        if (stage == 3) {
            const game::Object object = game::ObjectById(caster);
            // Only creatures that are not characters are tracked.
            if (object && game::ObjectIsCreature(object) && !game::ObjectIsCharacter(object))
                casttimes::StartCast(enemyCasts, static_cast<int32_t>(caster), game::ObjectName(object), now);
        } else if (stage == 1 || stage == 2 || stage < 0) {
            casttimes::ForgetCasts(enemyCasts, static_cast<int32_t>(caster));
        } else {
            // The entry is kept with an end time, so the wind-up is measured to its end and the
            // row lasts kEndedKeptMs more.
            for (casttimes::Casting& c : enemyCasts)
                if (c.objectId == static_cast<int32_t>(caster) && c.ended == 0) c.ended = now;
        }
        return;
    }
    if (kind != 5 && kind != 6) return;
    if (kind == 5 && lastByte == 100) return;
    if (caster == playerId)
        OwnSpellWentOff(spell, now, unixMs);
    else
        EnemySpellWentOff(caster, spell, now, unixMs);
}

// Records the wind-up only if a cast was active and its spell matches or was unknown, and only if
// it was not untimed. Any spell that goes off also records the gap since its last going-off as a
// recast time.
void Tracker::OwnSpellWentOff(int32_t spell, int64_t now, int64_t unixMs) {
    bool counts = false;
    int64_t duration = 0;
    if (cast.active) {
        duration = Span(cast.started, now);
        counts = cast.spell == -1 || cast.spell == spell;
    }
    // End runs even with no active cast, so a spell seen only as it goes off still shows as gone
    // off.
    End(WentOff, now);
    cast.spell = spell;
    const std::string name = SpellNameOf(spell);
    // With an empty name nothing is recorded, and no lastGoneOff entry is made.
    if (name.empty()) return;
    cast.name = name;
    if (counts && !untimed) casttimes::RecordTiming(casttimes::kOwnSpell, name, duration, "", unixMs);
    LastCast& last = lastGoneOff[spell];
    // For example, going off at 10000 and then at 16500 records 6500. The first going-off of a
    // spell only stores its time.
    if (last.at != 0) casttimes::RecordTiming(casttimes::kRecast, name, now - last.at, "", unixMs);
    last.name = name;
    last.at = now;
}

// Ends the first tracked wind-up of that object and records its length with the spell's name. The
// creature's name and time are kept, so a "cast at you" chat line just after does not record the
// same wind-up twice.
void Tracker::EnemySpellWentOff(uint32_t objectId, int32_t spell, int64_t now, int64_t unixMs) {
    const auto it = std::find_if(enemyCasts.begin(), enemyCasts.end(), [objectId](const casttimes::Casting& c) {
        return c.objectId == static_cast<int32_t>(objectId);
    });
    // A spell from a creature whose wind-up was never tracked is ignored.
    if (it == enemyCasts.end()) return;
    const int64_t duration = Span(it->started, it->ended != 0 ? it->ended : now);
    const std::string name = it->name;
    enemyCasts.erase(it);
    casttimes::RecordTiming(casttimes::kCreatureSpell, name, duration, SpellNameOf(spell), unixMs);
    lastEnemyGoneOff = name;
    lastEnemyGoneOffAt = now;
}

void Tracker::OnSwing(int64_t now, int64_t unixMs) {
    const std::string weapon = WeaponName();
    const int64_t since = now - lastSwing;
    // A gap is recorded only for the same weapon and only within 300..8000 ms: swings at 1000 and
    // 3400 record 2400. A change of weapon, or a longer gap, only restarts the count.
    if (lastSwing != 0 && weapon == swingWeapon && since >= 300 && since <= 8000)
        casttimes::RecordTiming(casttimes::kSwing, weapon, since, "", unixMs);
    lastSwing = now;
    swingWeapon = weapon;
}

void Tracker::OnChatLine(const std::string& text, int64_t now, int64_t unixMs) {
    const casttimes::ChatLine line = casttimes::ParseChatLine(text);
    switch (line.kind) {
    case casttimes::kFizzled: {
        // A fizzle line matches a cast still winding up, or one that went off at most
        // kFizzleAfterMs before.
        const bool following =
            cast.active ? cast.outcome == WindingUp : cast.outcome == WentOff && now - cast.ended <= kFizzleAfterMs;
        // Names are compared without regard to case, and a cast with no known name accepts any
        // fizzle line.
        if (following && (cast.name.empty() || text::SameLower(line.spell, cast.name))) End(Fizzled, now);
        break;
    }
    case casttimes::kCastAtYou:
        CastAtPlayer(line.who, line.spell, now, unixMs);
        break;
    case casttimes::kLootWait:
        // The stated seconds become ms in int64_t.
        casttimes::NoteCooldown(cooldowns, "Your corpse can be looted", int64_t{line.seconds} * 1000, unixMs);
        break;
    case casttimes::kDrinkWait:
        casttimes::NoteCooldown(cooldowns, "Next potion", int64_t{line.seconds} * 1000, unixMs);
        break;
    default:
        break;
    }
}

// If the spell command ended this creature's wind-up within kServerSaidMs, its length was recorded
// there and only the spell name is learned here. Otherwise the oldest tracked wind-up of a
// creature by that name is ended and recorded.
void Tracker::CastAtPlayer(const std::string& creature, const std::string& spell, int64_t now, int64_t unixMs) {
    const bool serverSaid = text::SameLower(creature, lastEnemyGoneOff) && now - lastEnemyGoneOffAt <= kServerSaidMs;
    if (!serverSaid) {
        auto first = enemyCasts.end();
        for (auto it = enemyCasts.begin(); it != enemyCasts.end(); ++it) {
            if (!text::SameLower(it->name, creature)) continue;
            // The earliest start wins among several casters with the same name.
            if (first == enemyCasts.end() || it->started < first->started) first = it;
        }
        if (first != enemyCasts.end()) {
            const int64_t duration = Span(first->started, first->ended != 0 ? first->ended : now);
            enemyCasts.erase(first);
            // If RecordTiming returns false, the code goes on to store the spell name below.
            if (casttimes::RecordTiming(casttimes::kCreatureSpell, creature, duration, spell, unixMs)) return;
        }
    }
    if (creature.empty() || spell.empty()) return;
    // With no row for the creature yet, one is added so the spell name has somewhere to go. If
    // that fails, nothing is stored.
    casttimes::Timing* row = casttimes::FindTiming(casttimes::kCreatureSpell, creature);
    if (!row) {
        casttimes::Timing fresh;
        fresh.what = casttimes::kCreatureSpell;
        fresh.name = creature;
        row = casttimes::g_store.AddOrMerge(fresh);
        if (!row) return;
    }
    // Writes only when the name differs, so repeated lines do not mark the store changed.
    if (row->spell == spell) return;
    row->spell = spell;
    // `seen` is in Unix seconds and is never moved back.
    row->seen = std::max(row->seen, unixMs / 1000);
    casttimes::g_store.Changed(row, true);
}

// ---- rows and markers

std::string SecondsText(int64_t ms) {
    // For example, 2380 gives "2.3 s" (tenths truncated), and -5 gives "0.0 s".
    ms = std::max<int64_t>(ms, 0);
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%lld s", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000 / 100));
    return text;
}

std::string WaitText(int64_t ms) {
    // Rounds up to whole seconds: 61001 gives 62, "1:02"; 60000 gives "1:00"; zero or a negative
    // gives "0:00".
    const int64_t seconds = std::max<int64_t>(ms, 0) / 1000 + (ms > 0 && ms % 1000 != 0 ? 1 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

float Fraction(int64_t part, int64_t whole) {
    // A zero or negative whole returns 0 rather than dividing. 750 of 3000 gives 0.25.
    if (whole <= 0 || part <= 0) return 0.0f;
    return part >= whole ? 1.0f : static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
}

bool FightingPlayer(uint32_t objectId, int64_t now) {
    const danger::Combat& memory = danger::CombatMemory();
    const auto it = memory.lastHit.find(static_cast<int32_t>(objectId));
    if (it == memory.lastHit.end()) return false;
    const int64_t since = now - it->second;
    // A hit time later than `now` counts as not fighting.
    return since >= 0 && since <= danger::kRecentHitMs;
}

const casttimes::Timing* CreatureTimings::Find(const std::string& name) {
    // While the store's sameKey option is off, Find returns null, so creatures looked up through
    // an index show no learned spell or wind-up.
    if (!casttimes::g_store.m_options.sameKey) return nullptr;
    return m_index.Find(casttimes::g_store, name,
                        [](const std::string& n) { return casttimes::FindTiming(casttimes::kCreatureSpell, n); });
}

CreatureTiming TimingOfCreature(const std::string& name, CreatureTimings* timings) {
    const casttimes::Timing* row =
        timings ? timings->Find(name) : casttimes::FindTiming(casttimes::kCreatureSpell, name);
    // No row gives an empty spell and a wind-up of 0, which the rows and markers draw as unknown.
    if (!row) return {};
    return {row->spell, casttimes::TypicalTime(*row)};
}

std::vector<Row> CastBarRows(const Tracker& tracker, const Shown& shown, int64_t now, CreatureTimings* timings) {
    std::vector<Row> rows;
    const OwnCast& cast = tracker.cast;
    // An ended cast is shown for 1200 ms. A reset OwnCast has outcome WindingUp, so it is never
    // taken as ended.
    const bool ending = !cast.active && cast.outcome != WindingUp && now - cast.ended < kEndShownMs;
    if (shown.own && (cast.active || ending)) {
        Row row;
        const std::string name = cast.name.empty() ? std::string("Casting") : cast.name;
        row.colour = kOwnColour;
        // Clamped so a start later than `now` shows 0.0 s.
        const int64_t elapsed = std::max<int64_t>(now - cast.started, 0);
        // For example, 900 ms into an expected 1800 gives fill 0.5 and "Name  0.9 s of 1.8 s".
        if (cast.active && cast.expected > 0) {
            row.fill = Fraction(elapsed, cast.expected);
            row.label = name + "  " + SecondsText(elapsed) + " of " + SecondsText(cast.expected);
        } else if (cast.active) {
            row.unknown = true;
            row.label = name + "  " + SecondsText(elapsed);
        } else if (cast.outcome == WentOff) {
            row.label = name;
            row.fill = 1.0f;
        } else {
            row.label = name + (cast.outcome == Fizzled ? " - fizzled" : " - stopped");
            row.colour = kFailedColour;
        }
        rows.push_back(std::move(row));
    }
    if (!shown.enemies) return rows;
    for (const casttimes::Casting& c : tracker.enemyCasts) {
        const CreatureTiming timing = TimingOfCreature(c.name, timings);
        Row row;
        row.colour = kEnemyColour;
        row.label = c.name + ": " + (timing.spell.empty() ? std::string("casting") : timing.spell);
        // This is not clamped, but Fraction returns 0 for a negative part and SecondsText shows it
        // as 0.0 s.
        const int64_t elapsed = now - c.started;
        if (timing.windup > 0) {
            row.fill = Fraction(elapsed, timing.windup);
        } else {
            row.unknown = true;
            row.label += "  " + SecondsText(elapsed);
        }
        row.blink = shown.warnAttackers && FightingPlayer(static_cast<uint32_t>(c.objectId), now);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> CooldownRows(const Tracker& tracker, int64_t now, int64_t unixMs) {
    std::vector<Row> rows;
    // The swing row is shown until the typical gap plus 1500 ms after the last swing. With a
    // typical gap of 2400 and a swing at 10000, it fills to 1 at 12400 and disappears at 13900.
    const casttimes::Timing* swing = casttimes::FindTiming(casttimes::kSwing, tracker.swingWeapon);
    const int32_t typical = swing ? casttimes::TypicalTime(*swing) : 0;
    if (typical > 0 && tracker.lastSwing != 0 && now - tracker.lastSwing < typical + kSwingShownAfterMs)
        rows.push_back({tracker.swingWeapon + "  swing " + SecondsText(typical),
                        Fraction(now - tracker.lastSwing, typical), kSwingColour});
    // A spell gets a row only after at least 5 recorded gaps with a shortest of 3000 ms or more,
    // and the row counts down from that shortest gap. With a shortest of 6000 and 1500 ms since
    // the spell went off, it shows "0:05" (4500 rounded up) and a fill of 0.75.
    for (const auto& [spell, last] : tracker.lastGoneOff) {
        if (last.name.empty()) continue;
        const casttimes::Timing* row = casttimes::FindTiming(casttimes::kRecast, last.name);
        if (!row || row->what != casttimes::kRecast || row->times < kLeastRecastTimes ||
            row->shortest < kLeastRecastMs || now - last.at >= row->shortest)
            continue;
        rows.push_back({last.name + "  can be cast again in at most " + WaitText(row->shortest - (now - last.at)),
                        1.0f - Fraction(now - last.at, row->shortest), kRecastColour});
    }
    for (const casttimes::Cooldown& c : tracker.cooldowns) {
        // The same test as DropEndedCooldowns, so waits that end between refreshes drop out of the
        // window at once.
        if (c.until <= unixMs || c.length <= 0) continue;
        const int64_t left = record::SaturatingSub(c.until, unixMs);
        // The fill is the part still left: 15 minutes left of 30 gives 0.5, shrinking to 0.
        rows.push_back({c.name + "  in " + WaitText(left), Fraction(left, c.length), kWaitColour});
    }
    return rows;
}

std::string MarkerText(const CreatureTiming& timing) {
    return timing.spell.empty() ? std::string("casting") : timing.spell;
}

// Places the bar relative to the creature's on-screen centre and height. With centreY 500 and
// height 80: above the head the top is 426 and the text ends 1 px above it; under the feet the top
// is 544 and the text starts at 551, just below the 6 px bar; on the creature the top is 497, so
// the bar straddles the centre.
Marker MarkerOf(float centreX, float centreY, float height, int32_t head, const casttimes::Casting& cast,
                const CreatureTiming& timing, bool attacker, int64_t now, float textWidth, float textHeight) {
    Marker marker;
    marker.left = centreX - kMarkerWidth / 2;
    switch (head) {
    case UnderFeet:
        marker.top = centreY + height * 0.5f + 4.0f;
        break;
    case OnCreature:
        marker.top = centreY - 3.0f;
        break;
    default:
        marker.top = centreY - height * 0.5f - 34.0f;
        break;
    }
    // With no learned wind-up, the bar is full and faint.
    if (timing.windup > 0) {
        marker.fillWidth = kMarkerWidth * Fraction(now - cast.started, timing.windup);
        marker.fill = kMarkerFill;
    } else {
        marker.fillWidth = kMarkerWidth;
        marker.fill = kMarkerFaint;
    }
    const bool oddPhase = (now / kBlinkPhaseMs) % 2 == 1;
    // Only the fill blinks, in the same phase as the window rows; an attacker's text stays amber
    // throughout.
    if (attacker && oddPhase) marker.fill = kMarkerAmber;
    marker.text = MarkerText(timing);
    marker.textX = centreX - textWidth / 2;
    marker.textY = head == UnderFeet ? marker.top + 7.0f : marker.top - 1.0f - textHeight;
    marker.textColour = attacker ? kMarkerAmber : kMarkerText;
    return marker;
}

}  // namespace ashen::castoverlay
