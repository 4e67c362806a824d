// DropsRecorder: counts what the monsters the player kills leave behind into
// the "Drop Rates" store. It notes the player's hits, follows each monster
// hit until it dies or is lost, pairs each death with a corpse of a fitting
// name that comes into view where it fell, reads the corpse while its
// window is open and records what lay in it.
//
// Not a registered module: the Knowledge module hosts its one instance
// (Instance), passes it the host's load, save, tick and message calls and
// shows its page on the tab "Drops". Game's thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/sdk.h"
#include "learned/droprates.h"

namespace drops {

// The tick's times in ms.
inline constexpr int64_t kPassMs = 250;            // between full passes
inline constexpr int64_t kDeathWithinMs = 5999;    // of the last hit
inline constexpr int64_t kForgetHitMs = 30000;     // a living monster hit
inline constexpr int64_t kHandledMs = 10000;       // hits ignored, and a death waits for its corpse
inline constexpr int64_t kPairWithinMs = 8000;     // a corpse pairs with a death noted this recently
inline constexpr int32_t kPairTiles = 2;
inline constexpr int64_t kGiveUpCorpseMs = 2000;   // an unpaired corpse
inline constexpr int64_t kReadForMs = 1200;        // a corpse is read this long after it was opened
inline constexpr int64_t kCreatureKeptMs = 10000;  // creatures last seen

// A thing in a corpse counts as loot only when its type definition carries
// both flag bits 0x10 and 0x20 (a thing whose definition cannot be read
// counts).
bool CountsAsLoot(uint32_t typeFlags);
// "3 Wolf Pelt, Fang": each thing as its count, a blank and its name, or its
// name alone for a count of 1; "nothing" for none.
std::string LootText(const std::vector<droprates::Looted>& things);
// "<kills> kills, <corpses> corpses read" over every Drop Rates row.
std::string StatusOf(const std::vector<droprates::Monster>& rows);

namespace detail {
// The one recorder as at the library's start: nothing pending, recording on.
void Forget();
}  // namespace detail

}  // namespace drops

class DropsRecorder final : public ashen::Module {
public:
    static ashen::Module* Instance();

    struct Mark {
        std::string name;
        int32_t map = -1;
        int32_t x = 0;
        int32_t y = 0;
        int64_t at = 0;  // a kill: its last hit; a creature: last seen
    };
    struct Death {
        std::string name;
        int32_t map = -1;
        int32_t x = 0;
        int32_t y = 0;
        int64_t when = 0;
        bool counted = false;  // the kill is in the store already
    };
    struct Loot {
        std::string name;
        int32_t count = 1;
    };
    struct Corpse {
        std::string name;  // the monster it was paired with; empty while unpaired
        int64_t found = 0;
        int64_t opened = 0;  // 0 while never seen open
        bool done = false;   // recorded, or given up
        std::map<uint32_t, Loot> things;
    };

    const char* Title() override { return "Drops"; }
    const char* Name() override { return "Drops"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Records"; }
    int MenuOrder() override { return 45; }
    const char* Description() override;
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return m_record ? 3 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_record; }
    void Switch(bool on) override { m_record = on; }
    void OnLoad(ashen::Config& section) override;
    void OnSave(ashen::Config& section) override;
    void OnTick() override;
    void OnMessage(const ashen::net::Message& message) override;
    void OnMenu() override;

    void UpdateStatus();
    void ReadCorpses(int64_t now);
    void FinishCorpse(Corpse& corpse);
    void ForgetAll();

private:
    friend void drops::detail::Forget();

    void CountKill(const std::string& name);
    void NoteDeath(uint32_t id, const Mark& mark, int64_t now, bool counted);
    void Pass(int64_t now);

    bool m_record = true;
    int64_t m_nextPass = 0;
    bool m_seenAll = false;
    std::map<uint32_t, Mark> m_kills;
    std::vector<Death> m_deaths;
    std::map<uint32_t, Mark> m_creatures;
    std::map<uint32_t, int64_t> m_handled;
    std::map<uint32_t, Corpse> m_corpses;
    std::string m_status;
};
