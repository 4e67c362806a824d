// Fuzzes the combat modules' readers of the server's messages and chat
// lines, and the use recorder's reader of the client's outgoing bytes: the
// hosted Buff Bar, Cast Overlay and Death Log, and the one UseRecorder, over
// the fake client's small world (Wren with a spell book, a wolf, another
// player), on a fake clock.
//
// The input is a list of steps: raw server messages of the opcodes the
// modules read (or any), chat lines of any type and text, spell commands,
// combat texts, swings and deaths made from the input's numbers, the
// client's flushes of any bytes, time passing with the modules' ticks, and
// changes to the player (conditions, casting, fighting, place, in or out of
// the world). Each module gets every message and flush as the host hands
// them on, with a new tick of the object cache first.
//
// Checked after every step: no log line holds a line break; the effects
// board and the learned stores stay within their bounds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/game/client_records.h"
#include "core/net/decoders.h"
#include "core/net/message.h"
#include "fuzz/module_world.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/effects.h"
#include "learned/fightrecord.h"
#include "learned/worldgraph.h"
#include "modules/combat/danger.h"
#include "modules/combat/use_recorder.h"
#include "sim/kit/client_messages.h"
#include "sim/kit/server_messages.h"
#include "tests/support/rebuild_store.h"

namespace {

using namespace ashen;
using fuzz::Check;
using fuzz::Input;

constexpr uint32_t kPlayer = 1001;
constexpr uint32_t kWolf = 3001;
constexpr uint32_t kRook = 3002;
constexpr uint32_t kTroll = 3003;

const uint8_t kOpcodes[] = {net::opcode::Say2,   net::opcode::SpellCommand, net::opcode::CombatText,
                            net::opcode::Death,  net::opcode::Attack,       net::opcode::GotHit,
                            net::opcode::Missed, net::opcode::ChangeStatus, net::opcode::Bars};
const uint32_t kIds[] = {kPlayer, kWolf, kRook, kTroll, 0, 0xFFFFFF, 2005};
const int32_t kSpells[] = {1, 2, 3, 4, 5, 0, -1, 511, 512};

// Where the creatures and the player stand at the start.
struct Place {
    uint32_t id;
    int32_t x, y;
};
constexpr Place kPlaces[] = {{kPlayer, 100, 100}, {kWolf, 105, 100}, {kRook, 102, 101}, {kTroll, 103, 99}};

// The small world with the spell book and the creatures the combat tests
// play with; once a process.
fuzz::World& TheWorld() {
    static fuzz::World world;
    static const bool laid = [] {
        sim::FakeGame& game = world.game;
        game.SetSpell({1, "Bless", "Raises your strength by 5 for 30 minutes.", 2, 1, 0, 8, 0, false, 2, 0, 10});
        game.SetSpell({2, "Ward", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
        game.SetSpell({3, "Fire Bolt", "Deals 10-20 damage.", 0, 2, 0, 2, 0, true, 1, 0, 5});
        game.SetSpell({4, "Heal", "Heals 30 health.", 1, 1, 0, 8, 0, false, 1, 0, 8});
        game.SetSpell({5, "Haste", "Speeds your movement.", 3, 1, 0, 8, 0, false, 4, 0, 20});
        game.AddType(41, "troll", game::kClassNpc);
        game.AddObject({.id = kTroll, .type = 41, .x = 103, .y = 99, .map = 1, .health = 90, .maxHealth = 90,
                        .flags = game::kFlagListed | game::kFlagMobile, .standing = 100, .level = 13, .attackable = true,
                        .name = "Marsh Troll"});
        return true;
    }();
    (void)laid;
    return world;
}

// The world as at the start: what the steps change laid back.
void LayBack(fuzz::World& world) {
    sim::FakeGame& game = world.game;
    world.Restart();
    game.SetConditions({});
    game.SetCasting(-1);
    game.SetFighting(false);
    for (const Place& place : kPlaces) game.MoveObject(place.id, place.x, place.y, 1);
    game.EnterWorld(kPlayer, kPlayer);
    game.Wear(6, 2005);
}

// The shared state of the combat modules as at the library's start.
void ForgetShared() {
    test::Rebuild(effects::g_store);
    test::Rebuild(casttimes::g_store);
    test::Rebuild(deathlog::g_store);
    test::Rebuild(fightrecord::g_store);
    test::Rebuild(worldgraph::g_store);
    effects::TheBoard() = effects::Board{};
    danger::detail::Forget();
    uses::detail::Forget();
}

class Session {
public:
    Session() : m_world(TheWorld()) {
        LayBack(m_world);
        for (const char* name : {"Buff Bar", "Cast Overlay", "Death Log"}) {
            m_modules.push_back(std::make_unique<fuzz::Hosted>(name));
            m_modules.back()->Load();
            if ((*m_modules.back())->HasSwitch()) (*m_modules.back())->Switch(true);
        }
        m_all.push_back(&UseRecorder::Instance());
        for (const auto& module : m_modules) m_all.push_back(&**module);
    }

    void Receive(uint8_t opcode, const std::string& body) { fuzz::Deliver(m_all, opcode, body); }
    void Receive(const sim::ServerMessage& message) { fuzz::Deliver(m_all, message); }
    void Flush(const std::string& body) { fuzz::DeliverFlush(m_all, body); }

    void Pass(uint64_t ms) {
        m_world.Pass(ms);
        for (Module* module : m_all) module->OnTick();
    }

    void ChangeWorld(Input& in) {
        sim::FakeGame& game = m_world.game;
        switch (in.Byte() % 6) {
        case 0: {
            const uint8_t bits = in.Byte();
            game.SetConditions({.poisoned = (bits & 1) != 0, .diseased = (bits & 2) != 0, .dead = (bits & 4) != 0,
                                .encumbered = (bits & 8) != 0});
            break;
        }
        case 1: {
            const int32_t spell = in.Pick(kSpells);
            game.SetCasting(spell, (in.Byte() & 1) != 0);
            break;
        }
        case 2: {
            const bool fighting = (in.Byte() & 1) != 0;
            game.SetFighting(fighting, in.Pick(kIds));
            break;
        }
        case 3: {
            const uint32_t id = in.Pick(kPlaces).id;
            const int32_t x = static_cast<int8_t>(in.Byte()), y = static_cast<int8_t>(in.Byte());
            game.MoveObject(id, 100 + x, 100 + y, in.Byte() % 3);
            break;
        }
        case 4:
            if (m_inWorld)
                game.LeaveWorld();
            else
                game.EnterWorld(kPlayer, kPlayer);
            m_inWorld = !m_inWorld;
            break;
        case 5: game.Wear(6, in.Byte() & 1 ? 2005 : 0); break;
        }
        game::NewTick();
    }

    void Step(Input& in) {
        switch (in.Byte() % 10) {
        case 0: {
            const uint8_t opcode = in.Byte();
            Receive(opcode & 0x80 ? opcode : kOpcodes[opcode % std::size(kOpcodes)], in.Text());
            break;
        }
        case 1: {
            const uint8_t type = in.Byte() % 16;
            Receive(sim::ChatMessage(type, in.Text()));
            break;
        }
        case 2: {
            const uint32_t caster = in.Pick(kIds);
            const int32_t stage = static_cast<int8_t>(in.Byte());
            Receive(sim::WindupMessage(caster, stage));
            break;
        }
        case 3: {
            const int32_t spell = in.Pick(kSpells);
            const uint32_t caster = in.Pick(kIds), target = in.Pick(kIds);
            Receive(sim::SpellWentOffMessage(spell, caster, target, in.Byte()));
            break;
        }
        case 4: {
            const uint8_t kind = in.Pick<uint8_t>({2, 4, 6, 2, 0});
            const uint32_t id = in.Pick(kIds);
            const uint32_t amount = in.Long();
            std::vector<std::pair<uint8_t, uint16_t>> byKind;
            for (uint8_t n = in.Byte() % 4; n > 0; --n) {
                const uint8_t damageKind = in.Byte();
                byKind.emplace_back(damageKind, in.Word());
            }
            Receive(sim::CombatTextMessage(kind, id, amount, byKind));
            break;
        }
        case 5:
            if (in.Byte() & 1) {
                Receive(sim::DeathMessage());
            } else {
                const uint32_t id = in.Pick(kIds);
                Receive(sim::SwingMessage(id, in.Byte()));
            }
            break;
        case 6: Pass(in.Byte() * 25u); break;
        case 7: Pass(in.Word() * 100u); break;
        case 8: {
            std::string bytes = in.Text();
            if (in.Byte() & 1) {
                const uint32_t id = in.Pick(kIds);
                bytes = sim::UseObjectMessage(id, (in.Byte() & 1) != 0) + bytes;
            }
            Flush(bytes);
            break;
        }
        case 9: ChangeWorld(in); break;
        }
    }

private:
    fuzz::World& m_world;
    std::vector<std::unique_ptr<fuzz::Hosted>> m_modules;
    std::vector<Module*> m_all;
    bool m_inWorld = true;
};

void CheckBounds() {
    fuzz::CheckLogLines();
    Check(effects::TheBoard().active.size() <= effects::kMostActive);
    Check(effects::g_store.m_rows.size() <= static_cast<size_t>(effects::g_store.m_options.capacity));
    Check(casttimes::g_store.m_rows.size() <= static_cast<size_t>(casttimes::g_store.m_options.capacity));
    Check(deathlog::g_store.m_rows.size() <= static_cast<size_t>(deathlog::g_store.m_options.capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ForgetLogAtEnd forget(fuzz::Folder("tarnwick-fuzz-combat"));
    ForgetShared();
    {
        Session session;
        Input in(data, size);
        for (int step = 0; in.More() && step < 200; ++step) {
            session.Step(in);
            CheckBounds();
        }
    }
    ForgetShared();
    return 0;
}
