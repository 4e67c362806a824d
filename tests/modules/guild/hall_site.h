// A guild site for the Guild Hall tests: it takes the module's requests in
// place of the HTTP client and answers each at once from a script by path,
// or holds it until the test finishes it. Its default answers are those of a
// site of the Lantern Wardens on Dawnmere that knows Wren as a member.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/http/http.h"
#include "modules/guild_hall.h"
#include "tests/modules/guild/guild_fixture.h"

namespace guild_test {

inline constexpr char kSite[] = "https://guild.test";

struct SiteAnswer {
    int status = 200;
    std::string body;
};

class FakeSite {
public:
    FakeSite() {
        answers["/api/v1/site"] = {200, "{\"claimed\":true,\"guild\":\"Lantern Wardens\",\"server\":\"Dawnmere\"}"};
        answers["/api/v1/register"] = {200, "{\"status\":\"member\"}"};
        answers["/api/v1/me"] = {200,
                                 "{\"role\":\"member\",\"rankName\":\"Keeper\",\"can\":{\"vaults\":true,"
                                 "\"members\":true},\"skills\":{\"share\":true,\"digest\":\"\"}}"};
        answers["/api/v1/roster"] = {200, "{}"};
        answers["/api/v1/skills"] = {200, "{\"share\":true}"};
        answers["/api/v1/vaults"] = {200, "{\"vaults\":[],\"now\":1773489600}"};
        answers["/api/v1/report"] = {200, "{}"};
    }

    std::shared_ptr<ashen::http::Job> Send(const ashen::http::Request& request) {
        sent.push_back(request);
        auto job = std::make_shared<ashen::http::Job>();
        if (hold) {
            held = job;
            return job;
        }
        const SiteAnswer answer = AnswerTo(request);
        ashen::http::Finish(*job, answer.status, answer.body);
        return job;
    }
    SiteAnswer AnswerTo(const ashen::http::Request& request) const {
        const auto found = answers.find(Path(request));
        return found == answers.end() ? SiteAnswer{404, "{}"} : found->second;
    }
    // The request's path on the site, without its query.
    static std::string Path(const ashen::http::Request& request) {
        std::string path = request.address.substr(std::string(kSite).size());
        return path.substr(0, path.find('?'));
    }
    // "METHOD path?query" of each request since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        for (size_t i = taken; i < sent.size(); ++i)
            lines.push_back(sent[i].method + " " + sent[i].address.substr(std::string(kSite).size()));
        taken = sent.size();
        return lines;
    }
    void Finish(const SiteAnswer& answer) {
        ashen::http::Finish(*held, answer.status, answer.body);
        held.reset();
    }

    std::map<std::string, SiteAnswer> answers;
    std::vector<ashen::http::Request> sent;
    size_t taken = 0;
    bool hold = false;
    std::shared_ptr<ashen::http::Job> held;
};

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

    FakeSite m_site;
    std::vector<std::string> m_opened;
    bool m_browserWorks = true;
    std::string m_copied;
    size_t m_toldSeen = 0;
};

}  // namespace guild_test
