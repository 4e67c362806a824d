// Guild Hall's vault reports over the vault recorder and the fake client: a
// guild vault opened and closed, opened again within and after ten minutes,
// changes made while a report is on the way, the newest 500 changes, and a
// report queued when the character changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host/tick.h"
#include "modules/guild/guild_hall.h"
#include "tests/modules/guild/hall_site.h"

namespace guild_test {
namespace {

using ashen::sim::FakeThing;
using Lines = std::vector<std::string>;

// kKey is the key the tests look up in vaults::g_watches and Hall().m_pending. It has to match the
// key the recorder makes for the vault placed at (120, 80) on Dawnmere.
constexpr uint32_t kVaultId = 7001;
const std::string kKey = "Dawnmere|1|120|80";

class GuildHallReports : public GuildHallSession {
protected:
    // Wren enters and the modules run for 3 s before each test. Then the site's requests are taken
    // and the told lines are read off, so each test checks only what its own steps bring.
    void SetUp() override {
        GuildHallSession::SetUp();
        EnterWren();
        StartModules();
        Play(3000);
        m_site.Take();
        Told();
    }
    // Placed at the first opening, its window opened again after that.
    void OpenVault(int32_t type = 6581) {
        // The first call places the vault object with m_inside in it. Later calls only reopen its
        // window with the current m_inside. A test that removes the object clears m_placed so the
        // next call places it anew.
        if (m_placed)
            m_game.OpenContainer(kVaultId, m_inside);
        else
            m_game.PlaceVault({.id = kVaultId, .type = type, .x = 120, .y = 80, .inside = m_inside, .cells = 30});
        m_placed = true;
    }
    void CloseVault() { m_game.CloseContainer(kVaultId); }
    // The reports sent since the last call, read back.
    std::vector<json::Json> Reports() {
        // Only requests to /api/v1/report are read. A body that fails to parse fails the test, but
        // its empty Json is still pushed, so the count of reports stays right.
        std::vector<json::Json> reports;
        for (size_t i = m_reportsSeen; i < m_site.sent.size(); ++i) {
            if (m_site.Path(m_site.sent[i]) != "/api/v1/report") continue;
            json::Json body;
            size_t position = 0;
            EXPECT_TRUE(json::Read(m_site.sent[i].body, position, body, 0));
            reports.push_back(body);
        }
        // Moving m_reportsSeen to the end makes each call return only reports sent since the one
        // before.
        m_reportsSeen = m_site.sent.size();
        return reports;
    }
    static size_t Count(const json::Json& report, const char* list) {
        // A report without that list counts as 0, not as a failure.
        const json::Json* member = guildhall::MemberOf(report, list);
        return member ? member->items.size() : 0;
    }
    // A watch of the guild vault as the recorder leaves it once settled,
    // with changes stamped 1..count.
    static vaults::Watch& SettledWatch(int count) {
        // operator[] makes the watch if none exists under kKey. It is filled as the recorder
        // leaves a settled opening. SettledWatch(3) gives changes stamped 1, 2, 3, appended 3 and
        // commits 2.
        vaults::Watch& watch = vaults::g_watches[kKey];
        watch.key = kKey;
        watch.settled = true;
        watch.opening = true;
        watch.commits = 1;
        watch.vault.key = kKey;
        watch.vault.server = "Dawnmere";
        watch.vault.type = 6581;
        watch.vault.name = "Guild Vault";
        AddChanges(watch, count);
        return watch;
    }
    // `count` more changes committed, the recorder keeping the newest 500.
    static void AddChanges(vaults::Watch& watch, int count) {
        for (int i = 0; i < count; ++i) {
            vaults::Change change;
            change.kind = "deposit";
            change.name = "Ore";
            // The stamp comes from ++appended, so it carries on across calls. SettledWatch(3) and
            // then AddChanges(2) stamps the new changes 4 and 5.
            change.at = static_cast<int64_t>(++watch.appended);
            watch.changes.push_back(change);
        }
        // Only the newest 500 stay, while appended keeps counting. For example, 300 and then 300
        // more give 600 stamps; the first 100 are erased, leaving 101..600.
        if (watch.changes.size() > 500) watch.changes.erase(watch.changes.begin(), watch.changes.end() - 500);
        ++watch.commits;
    }
    static int64_t FirstAt(const json::Json& report) {
        const json::Json* events = guildhall::MemberOf(report, "events");
        // Returns -1 when the report has no events, or when its first event has no "at".
        return events && !events->items.empty() ? guildhall::NumberOf(events->items[0], "at", -1) : -1;
    }

    // Two things inside, which the told line reports as "(2 things)".
    std::vector<FakeThing> m_inside = {{.name = "Iron Ore", .count = 12}, {.name = "Gem", .count = 2}};
    size_t m_reportsSeen = 0;
    bool m_placed = false;
};

TEST_F(GuildHallReports, AVaultOpenedAndClosedIsReportedOnceAfterAQuietMoment) {
    OpenVault();
    Play(1000);
    CloseVault();
    Play(1000);
    // One second after closing, the 1.5 s of quiet has not passed yet.
    EXPECT_TRUE(Reports().empty());  // not before 1.5 s of quiet
    // After 2.5 s of quiet, exactly one report goes out: an opening with both things and no
    // changes.
    Play(1500);
    std::vector<json::Json> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(guildhall::FlagOf(reports[0], "opening"));
    EXPECT_EQ(Count(reports[0], "items"), 2u);
    EXPECT_EQ(Count(reports[0], "events"), 0u);
    EXPECT_EQ(reports[0].Text("character"), "Wren");
    EXPECT_TRUE(Hall().m_pending.empty());
    EXPECT_EQ(Told(), Lines{"Reported Guild Vault (120, 80) (2 things)."});
    // A further minute sends nothing more, so a single open and close is reported once.
    Play(60000);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GuildHallReports, OpenedAgainUnchangedWithinTenMinutesIsPrunedAfterThatSent) {
    OpenVault();
    Play(1000);
    CloseVault();
    Play(3000);
    ASSERT_EQ(Reports().size(), 1u);
    // Five minutes on, an unchanged reopening sends nothing and leaves no pending report.
    Play(5 * 60000, 1000);
    OpenVault();
    Play(1000);
    CloseVault();
    Play(3000);
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(Hall().m_pending.empty());
    // Eleven minutes after the first report, the same unchanged reopening is reported again.
    Play(6 * 60000, 1000);
    OpenVault();
    Play(1000);
    CloseVault();
    Play(3000);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(GuildHallReports, OnlyTheGuildsVaultsAreReported) {
    // Neither vault type is reported. The object, m_placed and the watches are cleared after each
    // type, so the second type starts from nothing.
    for (const int32_t type : {8018, 1234}) {
        OpenVault(type);
        Play(1000);
        CloseVault();
        Play(3000);
        EXPECT_TRUE(Reports().empty()) << type;
        EXPECT_TRUE(Hall().m_pending.empty()) << type;
        m_game.RemoveObject(kVaultId);
        m_placed = false;
        vaults::g_watches.clear();
    }
}

TEST_F(GuildHallReports, ChangesMadeWhileAReportIsOnTheWayStayQueued) {
    vaults::Watch& watch = SettledWatch(3);
    // hold keeps the first request unanswered, so the report stays on the way while more changes
    // come.
    m_site.hold = true;
    Play(2000);
    std::vector<json::Json> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Count(reports[0], "events"), 3u);
    // Changes stamped 4 and 5 are committed while the first report (changes 1..3) waits for its
    // answer.
    AddChanges(watch, 2);
    Play(1000);
    m_site.hold = false;
    // The answer's "changed" appears in the first told line. The vault's x and y were never set,
    // so the lines read (0, 0).
    m_site.Finish({200, "{\"changed\":true}"});
    Play(3000);
    reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(Count(reports[0], "events"), 2u);
    // The second report carries only the changes made after the first, starting at 4. It is not an
    // opening.
    EXPECT_EQ(FirstAt(reports[0]), 4);
    EXPECT_FALSE(guildhall::FlagOf(reports[0], "opening"));
    EXPECT_EQ(Told(), (Lines{"Reported Guild Vault (0, 0) (0 things, 3 of your doings, changed).",
                             "Reported Guild Vault (0, 0) (0 things, 2 of your doings)."}));
    EXPECT_TRUE(Hall().m_pending.empty());
}

TEST_F(GuildHallReports, WhileTheSiteIsDownTheNewest500ChangesAreKept) {
    // Status 0 with "no connection" makes every report attempt fail, so the changes pile up in the
    // pending report.
    m_site.answers["/api/v1/report"] = {0, "no connection"};
    vaults::Watch& watch = SettledWatch(300);
    Play(2000);
    AddChanges(watch, 300);
    Play(2000);
    // The pending report holds the newest 500 of the 600 changes.
    EXPECT_EQ(Hall().m_pending[kKey].changes.size(), 500u);
    m_site.answers["/api/v1/report"] = {200, "{}"};
    // This call discards the failed attempts, so the later Reports() returns only what is sent
    // once the site answers.
    Reports();
    // Five minutes in 1 s steps give the pending report time to be tried again.
    Play(300000, 1000);
    std::vector<json::Json> reports = Reports();
    ASSERT_FALSE(reports.empty());
    // The report that gets through carries all 500 kept changes, the oldest stamped 101.
    EXPECT_EQ(Count(reports.back(), "events"), 500u);
    EXPECT_EQ(FirstAt(reports.back()), 101);
    EXPECT_TRUE(Hall().m_pending.empty());
}

TEST_F(GuildHallReports, AReportIsSentOnlyForTheCharacterThatSawIt) {
    // The first report is answered with status 500 and held, so it is still on the way when Wren
    // leaves.
    m_site.answers["/api/v1/report"] = {500, "{}"};
    m_site.hold = true;
    SettledWatch(2);
    Play(2000);
    ASSERT_EQ(Reports().size(), 1u);
    // Wren leaves with her report on the way; it is refused, and a second
    // one waits for her while Moss plays.
    AddChanges(vaults::g_watches[kKey], 1);
    vaults::g_watches[kKey].opening = false;
    m_game.LeaveWorld();
    Play(500);
    m_site.hold = false;
    // The held request ends with no connection, while Wren is out of the world.
    m_site.Finish({0, "no connection"});
    m_site.answers["/api/v1/report"] = {200, "{}"};
    m_game.PlayCharacter({.name = "Moss", .server = "Dawnmere", .id = 1002});
    m_game.SetGuild(m_guild);
    // For 40 s while Moss plays, no report body names Moss, and the pending report is not sent.
    Play(40000, 500);
    for (const ashen::http::Request& request : m_site.sent)
        if (m_site.Path(request) == "/api/v1/report") {
            EXPECT_EQ(request.body.find("\"Moss\""), std::string::npos);
        }
    EXPECT_TRUE(Reports().empty());
    ASSERT_EQ(Hall().m_pending.count(kKey), 1u);
    // The pending report keeps the character that saw the vault.
    EXPECT_EQ(Hall().m_pending[kKey].character, "Wren");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere", .id = kWren});
    m_game.SetGuild(m_guild);
    Play(40000, 500);
    std::vector<json::Json> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Text("character"), "Wren");
    // Back as Wren, the one report carries the two refused changes and the one added later.
    EXPECT_EQ(Count(reports[0], "events"), 3u);
    const ashen::http::Request* sent = nullptr;
    for (const ashen::http::Request& request : m_site.sent)
        if (m_site.Path(request) == "/api/v1/report") sent = &request;
    ASSERT_NE(sent, nullptr);
    // The last report is sent with the bearer headers of Wren's own account on Dawnmere.
    EXPECT_EQ(sent->headers, guildhall::BearerHeaders(*guildhall::FindAccount("Dawnmere", "Wren")));
}

}  // namespace
}  // namespace guild_test
