// What the guild group's tests share: the system over the fake client with
// the stores the guild modules read and write built afresh, the notices and
// the chat lines the modules give caught, and Wren of Dawnmere in the world
// in a guild.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/registry.h"
#include "core/sdk.h"
#include "learned/guildlog.h"
#include "learned/players.h"
#include "learned/vaults.h"
#include "learned/worldgraph.h"
#include "modules/guild/guild_notice.h"
#include "sim/kit/fake_game.h"
#include "tests/support/learned_stores.h"
#include "tests/support/module_session.h"
#include "tests/support/test_support.h"

namespace guild_test {

using ashen::test::Has;

// The lines the client's chat printing was given.
inline std::vector<std::string> g_printed;

class GuildModules : public ashen::test::ModuleSession {
protected:
    static constexpr uint32_t kWren = 1001;

    void SetUp() override {
        ModuleSession::SetUp();
        ashen::test::Rebuild(guildlog::g_memberStore);
        ashen::test::Rebuild(guildlog::g_eventStore);
        ashen::test::Rebuild(players::g_store);
        ashen::test::Rebuild(worldgraph::g_store);
        ashen::test::Rebuild(vaults::g_store);
        m_notices.clear();
        guildlog::g_postNotice = [this](const std::string& text) { m_notices.push_back(text); };
        // The client's chat window: its printing function takes the line as
        // the argument of a "%s".
        g_printed.clear();
        ashen::game::AddressSlots& a = m_game.Addresses();
        a.pChatManager = m_game.Global(m_game.Record(64));
        a.fnChatPrintWindow = reinterpret_cast<uintptr_t>(&Print);
    }
    void TearDown() override {
        ModuleSession::TearDown();
        guildlog::g_postNotice = nullptr;
    }

    static void Print(void* manager, uint32_t, const char* format, const char* text) {
        if (manager && format && std::string(format) == "%s" && text) g_printed.push_back(text);
    }

    // Wren of Dawnmere in the world, in the guild with these members.
    void EnterGuild(const std::vector<ashen::sim::FakeGuildMember>& members, const std::string& guild = "Lantern Wardens") {
        m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere", .id = kWren});
        SetMembers(members, guild);
    }
    void SetMembers(const std::vector<ashen::sim::FakeGuildMember>& members, const std::string& guild = "Lantern Wardens") {
        m_guild.name = guild;
        m_guild.members = members;
        m_game.SetGuild(m_guild);
    }

    ashen::Module* Module(const std::string& name) { return Hosted(name); }
    std::string StatusOf(const std::string& name) {
        ashen::Module* module = Hosted(name);
        if (!module) return "<no module " + name + ">";
        const auto hold = ashen::internal::LockHost();
        return module->StatusText();
    }

    ashen::sim::FakeGuild m_guild{.name = "Lantern Wardens",
                                  .tag = "LW",
                                  .motd = "Meet at the well",
                                  .number = 3,
                                  .level = 4,
                                  .experience = 5500,
                                  .nextLevel = 8000,
                                  .levelStart = 3000,
                                  .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}},
                                  .ownRank = 2};
    std::vector<std::string> m_notices;
};

}  // namespace guild_test
