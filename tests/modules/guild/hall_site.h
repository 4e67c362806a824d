// The Guild Hall tests' session: the guild modules over the fake client,
// Guild Hall speaking to the kit's guild site, its browser and clipboard
// caught.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/http/http.h"
#include "modules/guild/guild_hall.h"
#include "sim/kit/fake_guild_site.h"
#include "tests/modules/guild/guild_fixture.h"

namespace guild_test {

inline constexpr char kSite[] = "https://guild.test";

using ashen::sim::SiteAnswer;

class GuildHallSession : public GuildModules {
protected:
    void SetUp() override {
        GuildModules::SetUp();
        ashen::test::Rebuild(guildhall::g_accounts);
        vaults::g_watches.clear();
        guildhall::g_site = kSite;
        guildhall::g_send = [this](const ashen::http::Request& request) { return m_site.Send(request); };
        guildhall::g_openBrowser = [this](const std::string& address) {
            m_opened.push_back(address);
            return m_browserWorks;
        };
        guildhall::g_copyText = [this](const std::string& text) { m_copied = text; };
    }
    void TearDown() override {
        GuildModules::TearDown();
        guildhall::g_site = guildhall::settings::kGuildSite;
        guildhall::g_send = nullptr;
        guildhall::g_openBrowser = nullptr;
        guildhall::g_copyText = nullptr;
        vaults::g_watches.clear();
    }
    guildhall::Hall& Hall() {
        guildhall::Hall* hall = guildhall::StateOf(Hosted("Guild Hall"));
        EXPECT_NE(hall, nullptr);
        static guildhall::Hall none;
        return hall ? *hall : none;
    }
    // Wren of the site's guild, with her skills.
    void EnterWren() {
        EnterGuild({{kWren, "Wren", 2, true}, {1002, "Moss", 3, false}});
        m_game.SetSkill(0, "Mining", 55, 100);
        m_game.SetSkill(1, "Fishing", 12, 100);
    }
    // The "Guild Hall: " log lines since the last call, without the start.
    std::vector<std::string> Told() {
        std::vector<std::string> lines;
        const std::vector<std::string>& all = Messages();
        for (size_t i = m_toldSeen; i < all.size(); ++i)
            if (all[i].rfind("Guild Hall: ", 0) == 0) lines.push_back(all[i].substr(12));
        m_toldSeen = all.size();
        return lines;
    }

    ashen::sim::FakeGuildSite m_site{kSite};
    std::vector<std::string> m_opened;
    bool m_browserWorks = true;
    std::string m_copied;
    size_t m_toldSeen = 0;
};

}  // namespace guild_test
