// Fuzzes the guild roster's readers of the server's guild messages and of
// the guild channel: the hosted Guild Roster over the fake client's small
// world (Wren in "Lantern Wardens" with Rook and Moss), on a fake clock.
//
// The input is a list of steps: raw messages of the guild's opcodes (or
// any), members added, removed and changed, messages of the day and chat
// lines of any type and text, made from the input's numbers and texts; time
// passing with the module's ticks (the roster merged once it stood still);
// the player leaving and coming back; and a new session, whose roster reads
// the guild log back.
//
// Checked: no log line holds a line break; the channel and the stores stay
// within their bounds; and a new session reads back from the guild log
// exactly the channel the last one kept (the guild log starts empty each
// input).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/decoders.h"
#include "core/platform/platform.h"
#include "fuzz/module_world.h"
#include "learned/guildlog.h"
#include "modules/guild/guild_roster.h"
#include "sim/kit/guild_messages.h"
#include "sim/kit/server_messages.h"
#include "tests/support/rebuild_store.h"

namespace {

using namespace ashen;
using fuzz::Check;
using fuzz::Input;

constexpr uint32_t kWren = 1001;
const uint32_t kIds[] = {kWren, 3002, 4101, 5000, 0, 0xFFFFFF};
const uint8_t kOpcodes[] = {net::opcode::GuildMember, net::opcode::GuildMotd, net::opcode::Say2};

fuzz::World& TheWorld() {
    static fuzz::World world;
    return world;
}

bool SameLines(const std::vector<guildlog::Line>& a, const std::vector<guildlog::Line>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].at != b[i].at || a[i].server != b[i].server || a[i].guild != b[i].guild || a[i].text != b[i].text)
            return false;
    return true;
}

class Session {
public:
    Session() : m_world(TheWorld()) {
        m_world.Restart();
        m_world.game.EnterWorld(kWren, kWren);
        platform::Delete(guildlog::kGuildLogFile);
        Start();
    }

    // A new session: the roster made afresh reads the guild log back at its
    // first tick, and keeps the channel the last one kept.
    void Start() {
        std::vector<guildlog::Line> kept;
        const bool loaded = m_module && Roster().m_chatLoaded;
        if (loaded) kept = Roster().m_chat;
        m_module = std::make_unique<fuzz::Hosted>("Guild Roster");
        m_module->Load();
        m_modules = {&**m_module};
        (*m_module)->OnTick();
        Check(Roster().m_chatLoaded);
        if (loaded) Check(SameLines(Roster().m_chat, kept));
    }

    guildlog::Roster& Roster() const { return *guildlog::RosterOf(&**m_module); }

    void Receive(const sim::ServerMessage& message) { fuzz::Deliver(m_modules, message); }

    void Step(Input& in) {
        switch (in.Byte() % 10) {
        case 0: {
            const uint8_t opcode = in.Byte();
            fuzz::Deliver(m_modules, opcode & 0x80 ? opcode : kOpcodes[opcode % std::size(kOpcodes)], in.Text());
            break;
        }
        case 1: {
            const uint32_t id = in.Pick(kIds);
            const std::string name = in.Text();
            const uint8_t rank = in.Byte(), flags = in.Byte();
            Receive(sim::GuildMemberAdded(id, name, rank, (flags & 1) != 0, (flags & 2) != 0));
            break;
        }
        case 2: Receive(sim::GuildMemberRemoved(in.Pick(kIds))); break;
        case 3: {
            const uint32_t id = in.Pick(kIds);
            const uint8_t flags = in.Byte();
            std::optional<std::string> name;
            std::optional<uint8_t> rank;
            std::optional<bool> online;
            if (flags & 1) name = in.Text();
            if (flags & 2) rank = in.Byte();
            if (flags & 4) online = (flags & 8) != 0;
            Receive(sim::GuildMemberChanged(id, name, rank, online));
            break;
        }
        case 4: Receive(sim::GuildMotdMessage(in.Text())); break;
        case 5: Receive(sim::GuildChatMessage(in.Text())); break;
        case 6: {
            const uint8_t type = in.Byte() % 16;
            Receive(sim::ChatMessage(type, in.Text()));
            break;
        }
        case 7: Pass(in.Byte() * 50u); break;
        case 8:
            if (in.Byte() & 1) {
                Pass(in.Word() * 1000u);
            } else {
                if (m_inWorld)
                    m_world.game.LeaveWorld();
                else
                    m_world.game.EnterWorld(kWren, kWren);
                m_inWorld = !m_inWorld;
            }
            break;
        case 9: Start(); break;
        }
    }

    void Pass(uint64_t ms) {
        m_world.Pass(ms);
        (*m_module)->OnTick();
    }

    void CheckBounds() const {
        fuzz::CheckLogLines();
        Check(Roster().m_chat.size() <= guildlog::kMostChatLines);
        for (const guildlog::Line& line : Roster().m_chat)
            Check(line.text.find_first_of("\r\n\t") == std::string::npos && !line.text.empty());
        Check(guildlog::g_memberStore.m_rows.size() <= static_cast<size_t>(guildlog::g_memberStore.m_options.capacity));
        Check(guildlog::g_eventStore.m_rows.size() <= static_cast<size_t>(guildlog::g_eventStore.m_options.capacity));
    }

private:
    fuzz::World& m_world;
    std::unique_ptr<fuzz::Hosted> m_module;
    std::vector<Module*> m_modules;
    bool m_inWorld = true;
};

void ForgetShared() {
    test::Rebuild(guildlog::g_memberStore);
    test::Rebuild(guildlog::g_eventStore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InFolder folder("tarnwick-fuzz-guild-channel");
    const fuzz::ForgetLogAtEnd forget(fuzz::Folder("tarnwick-fuzz-guild-channel"));
    ForgetShared();
    {
        Session session;
        Input in(data, size);
        for (int step = 0; in.More() && step < 200; ++step) {
            session.Step(in);
            session.CheckBounds();
        }
        session.Start();
    }
    ForgetShared();
    return 0;
}
