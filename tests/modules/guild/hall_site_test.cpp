// Guild Hall against the local test servers over real HTTPS (the run's
// certificate authority trusted): the scripted guild site of tools/test-server
// takes Wren's registration and uploads and gives what Moss saw; a 500, a
// refused connection, an untrusted certificate, and redirects.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "modules/guild/guild_hall.h"
#include "sim/kit/fake_guild_site.h"
#include "tests/modules/guild/hall_site.h"
#include "tests/support/learned_stores.h"
#include "tests/support/test_server.h"

namespace guild_test {
namespace {

using Lines = std::vector<std::string>;

class GuildHallOverHttps : public GuildHallSession {
protected:
    void SetUp() override {
        GuildHallSession::SetUp();
        // ctest runs this program beside the servers (the folder's
        // "test-server"); run by hand without them, these tests are skipped.
        if (!ashen::test::ReadTestServers(m_servers)) GTEST_SKIP() << "not run by tools/test-server";
        m_trust = std::make_unique<ashen::test::TrustedAuthority>(m_servers);
        ASSERT_TRUE(m_trust->Trusted());
        guildhall::g_send = nullptr;
        guildhall::g_site = m_servers.Https("/guild");
        Script("site", 200, "{\"claimed\":true,\"guild\":\"Lantern Wardens\",\"server\":\"Dawnmere\"}");
        Script("register", 200, "{\"status\":\"member\"}");
        Script("me", 200,
               "{\"role\":\"member\",\"rankName\":\"Keeper\",\"can\":{\"vaults\":true},\"skills\":{\"share\":true}}");
        Script("roster", 200, "{}");
        Script("skills", 200, "{}");
        Script("vaults", 200,
               "{\"vaults\":[{\"key\":\"Dawnmere|1|9|9\",\"seenAt\":1773489000,\"seenBy\":\"Moss\",\"items\":[{\"t\":5,"
               "\"n\":\"Iron Ore\",\"q\":40}]}],\"now\":1773489600}");
        EnterWren();
    }
    void TearDown() override {
        m_trust.reset();
        if (!m_servers.siteFolder.empty()) ashen::platform::Delete(m_servers.siteFolder + "guild-requests");
        GuildHallSession::TearDown();
    }
    void Script(const std::string& name, int status, const std::string& body) {
        ASSERT_EQ(ashen::platform::WriteWhole(m_servers.siteFolder + "guild-" + name, std::to_string(status) + "\n" + body,
                                              true),
                  ashen::platform::kOk);
    }
    // The site answers the request with a redirect to `target`.
    void ScriptRedirect(const std::string& name, int status, const std::string& target) {
        ASSERT_EQ(ashen::platform::WriteWhole(m_servers.siteFolder + "guild-" + name,
                                              std::to_string(status) + " " + target + "\n", true),
                  ashen::platform::kOk);
    }
    // The requests the site got, one line each.
    Lines Requests() {
        std::string text;
        ashen::platform::ReadWhole(m_servers.siteFolder + "guild-requests", text);
        Lines lines;
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // Passes, each after the request on the way (a real one, on its own
    // thread) finished, until `count` requests went out and the last was
    // answered.
    void PlayUntilSent(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            WaitForTheJob(deadline);
            if (Hall().m_job == nullptr && Requests().size() >= count) break;
            Play(300);
        }
        WaitForTheJob(deadline);
        Play(300);
    }
    void WaitForTheJob(std::chrono::steady_clock::time_point deadline) {
        ashen::http::Result result;
        while (Hall().m_job && !ashen::http::Poll(Hall().m_job, result) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    // One request of the kind, sent at once and answered.
    void AskAgain(uint64_t guildhall::Hall::*timer) {
        Hall().*timer = 0;
        Play(300);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        WaitForTheJob(deadline);
        Play(300);
    }

    ashen::test::TestServers m_servers;
    std::unique_ptr<ashen::test::TrustedAuthority> m_trust;
};

TEST_F(GuildHallOverHttps, ANewMemberRegistersSharesAndTakesWhatOthersSaw) {
    StartModules();
    PlayUntilSent(6);
    const guildhall::Account* wren = guildhall::FindAccount("Dawnmere", "Wren");
    ASSERT_NE(wren, nullptr);
    const std::string bearer = "Bearer " + wren->key;
    const Lines requests = Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0], "GET /api/v1/site||");
    EXPECT_EQ(requests[1], "POST /api/v1/register||{\"key\":\"" + wren->key +
                               "\",\"character\":\"Wren\",\"server\":\"Dawnmere\",\"guild\":\"Lantern Wardens\",\"rank\":"
                               "2,\"rankName\":\"Keeper\"}");
    EXPECT_EQ(requests[2], "GET /api/v1/me|" + bearer + "|");
    EXPECT_EQ(requests[3].rfind("POST /api/v1/roster|" + bearer + "|{\"server\":\"Dawnmere\"", 0), 0u) << requests[3];
    EXPECT_EQ(requests[4].rfind("POST /api/v1/skills|" + bearer + "|{\"digest\":", 0), 0u) << requests[4];
    EXPECT_EQ(requests[5], "GET /api/v1/vaults?since=0|" + bearer + "|");
    EXPECT_EQ(StatusOf("Guild Hall"), "a member");
    bool taken = false;
    for (const vaults::Vault& row : vaults::g_store.m_rows)
        taken = taken || (row.key == "Dawnmere|1|9|9" && row.from_site && row.items.size() == 1);
    EXPECT_TRUE(taken);
    EXPECT_EQ(Hall().m_since, 1773489540);

    // A 500 is an answer: the back-off starts again from 15 s.
    Hall().m_backoff = 120000;
    Script("me", 500, "{\"error\":\"the site is down\"}");
    AskAgain(&guildhall::Hall::m_nextMe);
    EXPECT_EQ(Requests().size(), 7u);
    EXPECT_EQ(Hall().m_backoff, guildhall::kFirstBackoffMs);

    // A refused connection and a certificate the run's authority did not
    // sign get no answer, and back off.
    for (const int port : {m_servers.closed, m_servers.untrusted}) {
        guildhall::g_site = ashen::test::TestServers::Url("https", "localhost", port, "/guild");
        const uint64_t before = Hall().m_backoff;
        AskAgain(&guildhall::Hall::m_nextMe);
        EXPECT_EQ(Hall().m_message.rfind("The site does not answer (", 0), 0u) << Hall().m_message;
        EXPECT_EQ(Hall().m_backoff, std::min(before * 2, guildhall::kLongestBackoffMs)) << port;
    }
    EXPECT_EQ(Requests().size(), 7u);
}

// The largest answer taken comes over HTTPS and is read on the request's
// own thread; one byte more and it is refused.
TEST_F(GuildHallOverHttps, TheLargestAnswerIsTakenAndOneByteMoreRefused) {
    StartModules();
    PlayUntilSent(6);
    ashen::test::Rebuild(vaults::g_store);
    Told();
    Script("vaults", 200, ashen::sim::LargestVaultsAnswer(400, guildhall::kMostAnswerBytes));
    AskAgain(&guildhall::Hall::m_nextVaults);
    EXPECT_EQ(Told(), Lines{"Took what other members saw in 400 vaults."});
    ASSERT_EQ(vaults::g_store.m_rows.size(), 400u);
    const size_t things = vaults::g_store.m_rows[0].items.size();
    for (const vaults::Vault& row : vaults::g_store.m_rows) EXPECT_EQ(row.items.size(), things) << row.key;

    Script("vaults", 200, ashen::sim::LargestVaultsAnswer(400, guildhall::kMostAnswerBytes + 1));
    vaults::g_store.m_rows[0].items.clear();
    AskAgain(&guildhall::Hall::m_nextVaults);
    EXPECT_EQ(Told(), Lines{"Refused the site's answer to \"vaults\": 4194305 bytes, more than the 4194304 an answer may "
                            "have."});
    EXPECT_TRUE(vaults::g_store.m_rows[0].items.empty()) << "nothing taken";
    EXPECT_EQ(Requests().size(), 8u);
}

TEST_F(GuildHallOverHttps, A401AndA403FromTheSite) {
    StartModules();
    PlayUntilSent(6);
    Script("me", 403, "{\"status\":\"revoked\"}");
    AskAgain(&guildhall::Hall::m_nextMe);
    EXPECT_EQ(guildhall::FindAccount("Dawnmere", "Wren")->role, "revoked");
    Script("me", 401, "{}");
    AskAgain(&guildhall::Hall::m_nextMe);
    EXPECT_EQ(guildhall::FindAccount("Dawnmere", "Wren")->role, "unknown");
    EXPECT_FALSE(Hall().m_registered);
}

// The registration carries the key in its body: the site's 307 to plain
// HTTP is the answer, and nothing goes there.
TEST_F(GuildHallOverHttps, ARegistrationRedirectedToPlainHttpGoesNowhere) {
    ScriptRedirect("register", 307, m_servers.Http("/guild/leak/api/v1/register"));
    StartModules();
    PlayUntilSent(2);
    const guildhall::Account* wren = guildhall::FindAccount("Dawnmere", "Wren");
    ASSERT_NE(wren, nullptr);
    EXPECT_EQ(Requests(), (Lines{"GET /api/v1/site||", "POST /api/v1/register||{\"key\":\"" + wren->key +
                                                            "\",\"character\":\"Wren\",\"server\":\"Dawnmere\","
                                                            "\"guild\":\"Lantern Wardens\",\"rank\":2,\"rankName\":"
                                                            "\"Keeper\"}"}));
    EXPECT_EQ(Hall().m_message, "The site would not register this character (307).");
    EXPECT_EQ(wren->role, "");
}

// Redirects to https are followed: the registration's body goes on with a
// 308, to another site too; the bearer key only to the site's own host and
// port; and nothing to plain HTTP, nor to an address the site did not give
// whole.
TEST_F(GuildHallOverHttps, KeyedRequestsFollowOnlyHttpsAndTheBearerKeyStaysWithItsSite) {
    ScriptRedirect("register", 308, m_servers.OtherHttps("/guild/elsewhere/api/v1/register-elsewhere"));
    Script("register-elsewhere", 200, "{\"status\":\"member\"}");
    StartModules();
    PlayUntilSent(7);
    const guildhall::Account* wren = guildhall::FindAccount("Dawnmere", "Wren");
    ASSERT_NE(wren, nullptr);
    const std::string bearer = "Bearer " + wren->key;
    const std::string registration = "||{\"key\":\"" + wren->key + "\",";
    Lines requests = Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[1].rfind("POST /api/v1/register" + registration, 0), 0u) << requests[1];
    EXPECT_EQ(requests[2].rfind("POST /elsewhere/api/v1/register-elsewhere" + registration, 0), 0u) << requests[2];
    EXPECT_EQ(wren->role, "member");

    const std::string me =
        "{\"role\":\"member\",\"rankName\":\"Keeper\",\"can\":{\"vaults\":true},\"skills\":{\"share\":true}}";
    Script("me-elsewhere", 200, me);
    Script("me-here", 200, me);
    struct Step {
        const char* what;
        int status;
        std::string target;
        Lines reached;  // what the redirect reached
    };
    const Step steps[] = {
        {"plain http", 307, m_servers.Http("/guild/leak/api/v1/me"), {}},
        {"plain http", 308, m_servers.Http("/guild/leak/api/v1/me"), {}},
        {"another site", 302, m_servers.OtherHttps("/guild/elsewhere/api/v1/me-elsewhere"),
         {"GET /elsewhere/api/v1/me-elsewhere||"}},
        {"the site itself", 301, "/guild/api/v1/me-here", {"GET /api/v1/me-here|" + bearer + "|"}},
        {"no address", 307, "", {}},
        {"a blank", 307, "  ", {}},
        {"the site itself, with a fragment", 307, "/guild/api/v1/me-here#top", {"GET /api/v1/me-here|" + bearer + "|"}},
        {"the site itself, too long to read whole", 307, "/guild/api/v1/me-here?" + std::string(5000, 'x'), {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.status << " to " << step.what);
        ScriptRedirect("me", step.status, step.target);
        const size_t before = Requests().size();
        AskAgain(&guildhall::Hall::m_nextMe);
        requests = Requests();
        ASSERT_EQ(requests.size(), before + 1 + step.reached.size());
        EXPECT_EQ(requests[before], "GET /api/v1/me|" + bearer + "|");
        EXPECT_EQ(Lines(requests.begin() + static_cast<std::ptrdiff_t>(before) + 1, requests.end()), step.reached);
    }
}

}  // namespace
}  // namespace guild_test
