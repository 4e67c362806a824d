// Guild Hall over the fake client and a scripted guild site: the run of a
// new member, one request at a time, the back-off, 401 and 403, the vaults
// answer's rules, a character change under way, and the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "learned/vaults.h"
#include "modules/guild/guild_hall.h"
#include "sim/kit/fake_guild_site.h"
#include "tests/modules/guild/hall_site.h"
#include "tests/modules/guild/vault_rows.h"
#include "tests/support/headless_frame.h"

namespace guild_test {
namespace {

using Lines = std::vector<std::string>;

class GuildHallTest : public GuildHallSession {
protected:
    // Runs the session's own setup before entering Wren, so each test starts with Wren playing in
    // the guild, but with no module started; tests that need a registered member call Settle
    // themselves.
    void SetUp() override {
        GuildHallSession::SetUp();
        EnterWren();
    }
    // Starts the modules and passes until Wren is a member whose first round
    // of uploads is done.
    void Settle() {
        StartModules();
        Play(3000);
        // Take hands back the requests sent so far and empties the list, and Told does the same
        // for the told lines, so a test that settles sees only what comes after.
        m_site.Take();
        Told();
    }
    // Null until Wren is registered: a character of another guild never gets an account.
    const guildhall::Account* Wren() { return guildhall::FindAccount("Dawnmere", "Wren"); }
    // Finishes a job of the status and body as the HTTP client would and
    // hands it to the answer handling, as for a request with that tag.
    // `who` ("server|character" lower-cased): the character the request was
    // made for; empty: the one playing.
    void AnswerAs(const std::string& tag, int status, const std::string& body, uint64_t now,
                  const std::string& who = "") {
        guildhall::Hall& hall = Hall();
        // A fresh job stands in for the one the HTTP client would make, so Answer can be driven
        // without the site or the send queue.
        hall.m_job = std::make_shared<ashen::http::Job>();
        ashen::http::Finish(*hall.m_job, status, body);
        hall.m_reading.reset();  // unread: Answer reads it
        // The tag picks which answer handling runs: "site", "register", "me", "roster", "skills",
        // "report" or "vaults" in these tests.
        hall.m_tag = tag;
        // An answer whose who differs from m_who counts as stale; passing "dawnmere|moss" while
        // Wren plays makes one, as in AnAnswerMadeForAnotherCharacterChangesNothing.
        hall.m_jobWho = who.empty() ? hall.m_who : who;
        hall.Answer(now);
    }
};

TEST_F(GuildHallTest, ANewMemberRegistersAndSharesInTurn) {
    StartModules();
    Play(3000);
    // The order a new member takes: the site check first, then register, the account's role, the
    // roster, the skills, and the vaults from the start (since=0).
    EXPECT_EQ(m_site.Take(), (Lines{"GET /api/v1/site", "POST /api/v1/register", "GET /api/v1/me",
                                    "POST /api/v1/roster", "POST /api/v1/skills", "GET /api/v1/vaults?since=0"}));
    const guildhall::Account* wren = Wren();
    ASSERT_NE(wren, nullptr);
    // A key is 64 lower-case hexadecimal characters; the next line checks that no other character
    // appears.
    EXPECT_EQ(wren->key.size(), 64u);
    EXPECT_EQ(wren->key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(wren->role, "member");
    // Register carries the key in its body only; the others in the header.
    const ashen::http::Request& registering = m_site.sent[1];
    EXPECT_EQ(registering.headers, "Content-Type: application/json\r\n");
    EXPECT_EQ(registering.body, "{\"key\":\"" + wren->key +
                                    "\",\"character\":\"Wren\",\"server\":\"Dawnmere\",\"guild\":\"Lantern "
                                    "Wardens\",\"rank\":2,\"rankName\":\"Keeper\"}");
    // From the third request on, each carries Wren's bearer headers and a 20000 ms timeout.
    for (size_t i = 2; i < m_site.sent.size(); ++i) {
        EXPECT_EQ(m_site.sent[i].headers, guildhall::BearerHeaders(*wren));
        EXPECT_EQ(m_site.sent[i].timeoutMs, 20000u);
    }
    // The site check goes out with no key at all: no header and no body.
    EXPECT_TRUE(m_site.sent[0].headers.empty());
    EXPECT_TRUE(m_site.sent[0].body.empty());
    // Wren is online: her lastOnline is today at 00:00 UTC; Moss was never seen.
    EXPECT_EQ(m_site.sent[3].body,
              "{\"server\":\"Dawnmere\",\"guild\":\"Lantern Wardens\",\"members\":[{\"name\":\"Wren\",\"rank\":2,"
              "\"rankName\":\"Keeper\",\"lastOnline\":1773446400},{\"name\":\"Moss\",\"rank\":3,\"rankName\":"
              "\"Lamplighter\",\"lastOnline\":0}],\"ranks\":[{\"rank\":1,\"name\":\"Warden\"},{\"rank\":2,\"name\":"
              "\"Keeper\"},{\"rank\":3,\"name\":\"Lamplighter\"}]}");
    // Skills go with a digest of their list.
    EXPECT_EQ(m_site.sent[4].body,
              "{\"digest\":\"c74ec385fbc30d5a\",\"skills\":[{\"name\":\"Fishing\",\"level\":12},{\"name\":\"Mining\","
              "\"level\":55}]}");
    EXPECT_EQ(Told(), (Lines{"The site says: a member.", "Sent the guild's roster.",
                             "Shared this character's crafting skills with the guild."}));
    EXPECT_EQ(StatusOf("Guild Hall"), "a member");
    EXPECT_EQ(Hall().m_message, "Registered: a member.");
    // The time mark is the answer's "now" less 60 seconds: 1773489600 becomes 1773489540.
    EXPECT_EQ(Hall().m_since, 1773489600 - 60);
    // Quiet after that: nothing is due for a while.
    Play(60000);
    EXPECT_EQ(m_site.Take(), Lines{});
}

TEST_F(GuildHallTest, TheRosterIsNotSentAgainUnchangedButItsTimerMoves) {
    Settle();
    guildhall::Hall& hall = Hall();
    // Setting m_nextRoster to 0 makes the roster due at the next pass.
    const uint64_t before = hall.m_nextRoster;
    hall.m_nextRoster = 0;
    Play(500);
    EXPECT_EQ(m_site.Take(), Lines{});
    // An unchanged roster sends nothing, but the next check is still put later than it was.
    EXPECT_GT(hall.m_nextRoster, before);
    // Wren's rank and online state change, so the roster differs from the one confirmed and is
    // posted.
    SetMembers({{kWren, "Wren", 1, true}, {1002, "Moss", 3, false}});
    hall.m_nextRoster = 0;
    Play(500);
    EXPECT_EQ(m_site.Take(), Lines{"POST /api/v1/roster"});
}

TEST_F(GuildHallTest, OneRequestIsOnTheWayAtATime) {
    // With hold set, the fake site keeps each request open until Finish is called, so the test
    // sees whether a second request waits.
    m_site.hold = true;
    StartModules();
    Play(2000);
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/site"});
    m_site.Finish({200, m_site.answers["/api/v1/site"].body});
    Play(2000);
    // Only once the site check is answered does register go out.
    EXPECT_EQ(m_site.Take(), Lines{"POST /api/v1/register"});
    EXPECT_EQ(StatusOf("Guild Hall"), "not registered yet");
    // A pending registration leaves nothing more to send: no me, roster, skills or vaults.
    m_site.Finish({200, "{\"status\":\"pending\"}"});
    Play(2000);
    EXPECT_EQ(m_site.Take(), Lines{});
    EXPECT_EQ(StatusOf("Guild Hall"), "registered, waiting for the guild to approve it on the site");
}

TEST_F(GuildHallTest, AnswersThatGetNoAnswerBackOffOnALadder) {
    Settle();
    guildhall::Hall& hall = Hall();
    // Status 0 stands for no answer from the site; each such answer puts m_retryAt further from
    // now.
    const uint64_t now = ashen::sdk::MsSinceStart();
    std::vector<uint64_t> waits;
    for (int i = 0; i < 7; ++i) {
        AnswerAs("roster", 0, "no connection", now);
        waits.push_back(hall.m_retryAt - now);
    }
    // The wait doubles from 15000 ms and stops at 300000: 240000 doubled would be 480000, so the
    // sixth and seventh waits are both 300000.
    EXPECT_EQ(waits, (std::vector<uint64_t>{15000, 30000, 60000, 120000, 240000, 300000, 300000}));
    EXPECT_EQ(hall.m_message, "The site does not answer (no connection); trying again later.");
    EXPECT_TRUE(hall.m_messageIsError);
    // A 500 is still an answer: it is told as a refusal with the body's "error", and the ladder
    // starts over, as the 15000 after it shows.
    AnswerAs("roster", 500, "{\"error\":\"down\"}", now);
    EXPECT_EQ(Told().back(), "The site refused the roster: down");
    AnswerAs("roster", 0, "no connection", now);
    EXPECT_EQ(hall.m_retryAt - now, 15000u);
}

TEST_F(GuildHallTest, DuringABackOffReportsAndSkillsWaitButRosterAndVaultsGo) {
    Settle();
    guildhall::Hall& hall = Hall();
    const uint64_t now = ashen::sdk::MsSinceStart();
    // A failed vaults fetch starts a back-off of 15000 ms.
    AnswerAs("vaults", 0, "no connection", now);
    // Clearing these makes the skills due again.
    hall.m_skillsSettled = false;
    hall.m_siteDigest.clear();
    hall.m_nextRoster = hall.m_nextVaults = 0;
    // With no roster confirmed, the roster counts as changed and is due.
    hall.m_rosterConfirmed.clear();
    // A queued report for a vault makes a report due as well.
    guildhall::PendingReport& report = hall.m_pending["Dawnmere|1|2|3"];
    report.key = "Dawnmere|1|2|3";
    report.server = "Dawnmere";
    report.character = "Wren";
    Play(1000);
    // During the back-off the roster and vaults still go; the vaults resume from the mark Settle
    // left.
    EXPECT_EQ(m_site.Take(), (Lines{"POST /api/v1/roster", "GET /api/v1/vaults?since=1773489540"}));
    Play(15000);
    // Reports and skills wait out the 15000 ms back-off and then go in that order.
    EXPECT_EQ(m_site.Take(), (Lines{"POST /api/v1/report", "POST /api/v1/skills"}));
}

TEST_F(GuildHallTest, A401MakesTheKeyUnknownAndRegistersAgainBackingOff) {
    Settle();
    m_site.answers["/api/v1/register"] = {401, "{}"};
    m_site.answers["/api/v1/me"] = {401, "{}"};
    // Makes the next me check due at once.
    Hall().m_nextMe = 0;
    Play(1000);
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/me"});
    // A 401 sets the account's role to "unknown" and starts registering again.
    EXPECT_EQ(Wren()->role, "unknown");
    EXPECT_EQ(Hall().m_message, "The site does not know this character's key: register again.");
    EXPECT_EQ(StatusOf("Guild Hall"), "not known to the site (it may have been reset): registering again");
    // Each refused registration waits longer: 15 s, then 30 s.
    Play(13000);
    // 13 s into the 15 s back-off nothing has gone yet.
    EXPECT_EQ(m_site.Take(), Lines{});
    Play(2000);
    EXPECT_EQ(m_site.Take(), Lines{"POST /api/v1/register"});
    // After the refused registration the wait doubles to 30 s.
    Play(29000);
    EXPECT_EQ(m_site.Take(), Lines{});
    Play(3000);
    EXPECT_EQ(m_site.Take(), Lines{"POST /api/v1/register"});
    // The key stays the one made at the start.
    EXPECT_EQ(m_site.sent[1].body, m_site.sent.back().body);
}

TEST_F(GuildHallTest, A403WithAStatusRecordsTheRoleAndAsksEveryMinute) {
    Settle();
    // A 403 that carries a status takes that status as the role.
    m_site.answers["/api/v1/me"] = {403, "{\"status\":\"rejected\"}"};
    Hall().m_nextMe = 0;
    Play(1000);
    EXPECT_EQ(Told(), Lines{"The site says: turned down by the guild."});
    EXPECT_EQ(Wren()->role, "rejected");
    const int64_t checked = Wren()->checked;
    m_site.Take();
    // The "me" that was sent for a member came back in 30 minutes; from then
    // on it is asked every minute.
    Play(1800000, 1000);
    // After 30 minutes the site check and me go again; since the role is not a member's, me comes
    // back every minute.
    EXPECT_EQ(m_site.Take(), (Lines{"GET /api/v1/site", "GET /api/v1/me"}));
    Play(61000, 1000);
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/me"});
    EXPECT_EQ(Told(), Lines{});
    EXPECT_EQ(Wren()->checked, checked);  // refreshed at most once an hour
    EXPECT_EQ(StatusOf("Guild Hall"), "turned down by the guild");
    // A pending member's report stays queued.
    guildhall::Hall& hall = Hall();
    // m_jobKey names the pending report that the "report" answer is for.
    hall.m_pending["k"].key = "k";
    hall.m_jobKey = "k";
    // A 403 whose status is "pending" keeps the report queued for later.
    AnswerAs("report", 403, "{\"status\":\"pending\"}", ashen::sdk::MsSinceStart());
    EXPECT_EQ(hall.m_pending.count("k"), 1u);
    // A 403 with no status drops the report.
    AnswerAs("report", 403, "{\"error\":\"no\"}", ashen::sdk::MsSinceStart());
    EXPECT_EQ(hall.m_pending.count("k"), 0u);
}

TEST_F(GuildHallTest, ACharacterOfAnotherGuildSharesNothing) {
    // The site claims a guild other than the character's.
    m_site.answers["/api/v1/site"].body = "{\"claimed\":true,\"guild\":\"Other\",\"server\":\"Dawnmere\"}";
    StartModules();
    Play(5000);
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/site"});
    // No account is made for a character outside the site's guild, and nothing but the site check
    // is sent.
    EXPECT_EQ(Wren(), nullptr);
    EXPECT_EQ(StatusOf("Guild Hall"), "this character is not of the site's guild: nothing is shared");
    Play(1800000, 1000);
    // The site check is repeated after 30 minutes.
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/site"});
}

TEST_F(GuildHallTest, AStaleAnswerIsNotAppliedToTheNextCharacter) {
    Settle();
    m_site.hold = true;
    Hall().m_nextMe = 0;
    Play(300);
    // With hold set, this me for Wren stays open while the character changes.
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/me"});
    // Moss now plays: m_who moves to Moss while the open job was made for Wren.
    m_game.PlayCharacter({.name = "Moss", .server = "Dawnmere", .id = 1002});
    m_game.SetGuild(m_guild);
    Play(300);
    EXPECT_EQ(m_site.Take(), Lines{});  // the site request waits for the job
    // The late 403 was made for Wren, so it must not touch her role or tell anything.
    m_site.Finish({403, "{\"status\":\"revoked\",\"role\":\"revoked\"}"});
    Play(300);
    // Only when the old job is done does Moss's site check go.
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/site"});
    EXPECT_EQ(Wren()->role, "member");
    EXPECT_EQ(Told(), Lines{});
    m_site.Finish({200, m_site.answers["/api/v1/site"].body});
    Play(300);
    // Moss then registers with a new account.
    EXPECT_EQ(m_site.Take(), Lines{"POST /api/v1/register"});
    EXPECT_NE(guildhall::FindAccount("Dawnmere", "Moss"), nullptr);
}

TEST_F(GuildHallTest, AnHttpSiteIsRefusedBeforeSending) {
    // A site address that is not https is refused before any request is built.
    guildhall::g_site = "http://guild.test";
    StartModules();
    Play(5000);
    EXPECT_EQ(m_site.Take(), Lines{});
    EXPECT_EQ(StatusOf("Guild Hall"), "the guild site's address is not https: nothing is sent");
    // An empty site gives its own status and a line on the page.
    guildhall::g_site = "";
    Play(500);
    EXPECT_EQ(StatusOf("Guild Hall"), "no guild site is set");
    EXPECT_NE(DrawPage("Guild Hall").find("No guild site is set: Guild Hall sends nothing."), std::string::npos);
}

// ---- the vaults answer -----------------------------------------------------------------

class GuildHallVaults : public GuildHallTest {
protected:
    // Every vault test starts from a settled member holding one vault recorded here (3 Ore) and
    // one the site told of, seen by Moss (9 Ore), both seen at 1773489000.
    void SetUp() override {
        GuildHallTest::SetUp();
        Settle();
        vaults::Vault mine = Vault("Dawnmere|1|1|1", kGuildVault, 1, 1, 1, {Thing(5, "Ore", 3)});
        mine.seen = 1773489000;
        AddVault(mine);
        vaults::Vault site = Vault("Dawnmere|1|2|2", kGuildVault, 1, 2, 2, {Thing(5, "Ore", 9)});
        site.from_site = true;
        site.seen_by = "Moss";
        site.seen = 1773489000;
        AddVault(site);
    }
    // Null when the store has no row with that key.
    const vaults::Vault* Row(const std::string& key) {
        for (const vaults::Vault& row : vaults::g_store.m_rows)
            if (row.key == key) return &row;
        return nullptr;
    }
    // Feeds a 200 "vaults" answer made for the character playing.
    void TakeVaults(const std::string& body) { AnswerAs("vaults", 200, body, ashen::sdk::MsSinceStart()); }
};

TEST_F(GuildHallVaults, NewerDifferentRowsReplaceOlderOnesOnlyRelabel) {
    // The answer holds a newer row for 2|2 with another count, an older one for 1|1 with a label,
    // a new key 3|3, and an entry with no key, which is skipped.
    TakeVaults(
        "{\"vaults\":[{\"key\":\"Dawnmere|1|2|2\",\"seenAt\":1773489500,\"seenBy\":\"Tam\",\"items\":[{\"t\":5,\"n\":"
        "\"Ore\",\"q\":4}]},{\"key\":\"Dawnmere|1|1|1\",\"seenAt\":1773480000,\"label\":\"Ore room\",\"items\":[]},"
        "{\"key\":\"Dawnmere|1|3|3\",\"seenAt\":1773489500},{\"name\":\"no key\"}],\"now\":1773489600}");
    // 1773489500 is later than 1773489000 and the count differs, so the site's row replaces the
    // stored one, with its seen_by.
    EXPECT_EQ(Row("Dawnmere|1|2|2")->items[0].count, 4);
    EXPECT_EQ(Row("Dawnmere|1|2|2")->seen_by, "Tam");
    // Older: only the label is taken; the count leaves it out.
    EXPECT_EQ(Row("Dawnmere|1|1|1")->label, "Ore room");
    EXPECT_EQ(Row("Dawnmere|1|1|1")->items[0].count, 3);
    EXPECT_FALSE(Row("Dawnmere|1|1|1")->from_site);
    // A key not stored yet is added even without items.
    ASSERT_NE(Row("Dawnmere|1|3|3"), nullptr);
    // Two vaults are counted, the replaced 2|2 and the new 3|3; the relabel of 1|1 is not.
    EXPECT_EQ(Told(), Lines{"Took what other members saw in 2 vaults."});
    EXPECT_EQ(Hall().m_since, 1773489540);
}

TEST_F(GuildHallVaults, WhatTheSiteSendsIsBounded) {
    // A time far ahead and a vault of another server: the first is capped, the second refused.
    TakeVaults(
        "{\"vaults\":[{\"key\":\"Dawnmere|1|5|5\",\"seenAt\":99999999999,\"changedAt\":99999999999},{\"key\":"
        "\"Halloway|1|5|5\",\"seenAt\":1}],\"now\":1773489600}");
    ASSERT_NE(Row("Dawnmere|1|5|5"), nullptr);
    // The cap is the earlier of the site's now and the local clock, plus kSiteSkewSeconds.
    EXPECT_LE(Row("Dawnmere|1|5|5")->seen, 1773489600 + guildhall::kSiteSkewSeconds);
    EXPECT_LE(Row("Dawnmere|1|5|5")->changed, 1773489600 + guildhall::kSiteSkewSeconds);
    // Halloway is not the character's server, so its row is not stored but is told of apart from
    // the rest.
    EXPECT_EQ(Row("Halloway|1|5|5"), nullptr);
    EXPECT_EQ(Told(), (Lines{"Refused what the site told of 1 vault of another server.",
                             "Took what other members saw in 1 vault."}));
    // A site whose clock runs ahead does not move the bound past local time.
    TakeVaults("{\"vaults\":[{\"key\":\"Dawnmere|1|6|6\",\"seenAt\":99999999999}],\"now\":99999999999}");
    EXPECT_LE(Row("Dawnmere|1|6|6")->seen, ashen::platform::UnixSeconds() + guildhall::kSiteSkewSeconds);
}

// Whatever the site says of the time, each time taken from it stays within
// 0 .. 4102444800, and a vault's no later than the earlier clock allows.
TEST_F(GuildHallVaults, HostileTimesFromTheSiteStayInRange) {
    const int64_t local = ashen::platform::UnixSeconds();
    const int64_t ahead = local + guildhall::kSiteSkewSeconds;
    const int64_t last = guildhall::kLatestTime;
    // Each case sets m_since to kKept first, so a case whose "now" is not read shows kKept
    // afterwards.
    constexpr int64_t kKept = 12345;  // "now" is no number: the time mark stays
    const struct {
        const char* now;   // the answer's "now"
        const char* time;  // each vault's "seenAt" and "changedAt"
        int64_t taken;     // the row's seen and changed
        int64_t since;     // the time mark afterwards
    } cases[] = {
        {"-1e18", "1773489000", guildhall::kSiteSkewSeconds, -60},
        {"-1e300", "1773489000", guildhall::kSiteSkewSeconds, -60},
        {"-1e400", "-1e400", 0, -60},
        {"-inf", "-inf", 0, -60},
        {"-9223372036854775808", "-9223372036854775808", 0, -60},
        {"nan", "nan", 0, -60},
        {"-nan", "1773489000", guildhall::kSiteSkewSeconds, -60},
        {"-5", "-5", 0, -60},
        {"1773489600", "99999999999", std::min<int64_t>(local, 1773489600) + guildhall::kSiteSkewSeconds, 1773489540},
        {"1e300", "1e300", ahead, last - 60},
        {"inf", "1e400", ahead, last - 60},
        {"infinity", "9223372036854775807", ahead, last - 60},
        {"4102444801", "4102444801", ahead, last - 60},
        {"0x7fffffffffffffff", "0x1p80", ahead, last - 60},
        {"\"soon\"", "\"soon\"", 0, kKept},
        {"null", "1773489000", std::min<int64_t>(1773489000, ahead), kKept},
        {"[1]", "true", 0, kKept},
        {"{}", "{\"at\":5}", 0, kKept},
    };
    // n gives each case its own key, so no case's row replaces another's.
    int n = 0;
    for (const auto& c : cases) {
        const std::string key = "Dawnmere|1|30|" + std::to_string(n++);
        Hall().m_since = kKept;
        TakeVaults("{\"vaults\":[{\"key\":\"" + key + "\",\"seenAt\":" + c.time + ",\"changedAt\":" + c.time +
                   "}],\"now\":" + c.now + "}");
        const vaults::Vault* row = Row(key);
        ASSERT_NE(row, nullptr) << c.now << " " << c.time;
        EXPECT_EQ(row->seen, c.taken) << c.now << " " << c.time;
        EXPECT_EQ(row->changed, c.taken) << c.now << " " << c.time;
        EXPECT_EQ(Hall().m_since, c.since) << c.now << " " << c.time;
    }
    // Afterwards every row in the store, the fixture's too, lies in 0 .. kLatestTime.
    for (const vaults::Vault& row : vaults::g_store.m_rows) {
        EXPECT_GE(row.seen, 0) << row.key;
        EXPECT_LE(row.seen, last) << row.key;
        EXPECT_GE(row.changed, 0) << row.key;
        EXPECT_LE(row.changed, last) << row.key;
    }
}

// A thing as the site tells it is kept as a stored row reads it back.
TEST_F(GuildHallVaults, ASitesThingIsKeptAsItComesBackFromTheWorldFile) {
    const std::string key = "Dawnmere|1|30|things";
    // Negative values, a zero count, and values at the edges of a 32-bit int, with a container
    // named on the last thing.
    TakeVaults("{\"vaults\":[{\"key\":\"" + key +
               "\",\"items\":[{\"n\":\"Gem\",\"v\":-5,\"q\":-3},{\"n\":\"Ore\",\"v\":-2147483648,\"q\":0},"
               "{\"n\":\"Bag\",\"v\":2147483647,\"q\":2147483647,\"k\":\"Containers\"}]}]}");
    const vaults::Vault* row = Row(key);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->items.size(), 3u);
    // The things are written out as text and read back, as the store would on the next start.
    const std::vector<vaults::Thing> back = vaults::ReadThings(vaults::ThingsText(row->items));
    ASSERT_EQ(back.size(), row->items.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const vaults::Thing& kept = row->items[i];
        // A negative value is kept as at least 0 and a count as at least 1.
        EXPECT_GE(kept.value, 0) << kept.name;
        EXPECT_GE(kept.count, 1) << kept.name;
        EXPECT_EQ(back[i].value, kept.value) << kept.name;
        EXPECT_EQ(back[i].count, kept.count) << kept.name;
        EXPECT_EQ(back[i].container, kept.container) << kept.name;
    }
}

TEST_F(GuildHallVaults, KeysAndUntrackedDropTheSitesRowsOnly) {
    // An empty "keys" list means the character may see none of the site's rows: Moss's 2|2 goes.
    TakeVaults("{\"vaults\":[],\"keys\":[]}");
    EXPECT_EQ(Row("Dawnmere|1|2|2"), nullptr);
    EXPECT_NE(Row("Dawnmere|1|1|1"), nullptr);  // recorded here
    EXPECT_EQ(Told(), Lines{"Dropped what the site told of 1 vault this character may not see."});
    Hall().m_pending["Dawnmere|1|1|1"].key = "Dawnmere|1|1|1";
    // Each key named untracked is recorded; the number 7 is skipped as no key.
    TakeVaults("{\"vaults\":[],\"untracked\":[\"Dawnmere|1|1|1\",7]}");
    EXPECT_EQ(Hall().m_untracked, (std::set<std::string>{"Dawnmere|1|1|1"}));
    // A queued report for an untracked vault is dropped.
    EXPECT_TRUE(Hall().m_pending.empty());
    // "vaults" that is no array: nothing at all is read.
    TakeVaults("{\"vaults\":{},\"keys\":[],\"now\":5}");
    EXPECT_NE(Hall().m_since, 5 - 60);
}

TEST_F(GuildHallVaults, ARankThatMayNotSeeTheVaultsHidesThemAndFetchesNoMore) {
    // A "can" that is not an object grants nothing: the vaults are hidden and the site's rows
    // dropped.
    AnswerAs("me", 200, "{\"role\":\"member\",\"rankName\":\"Keeper\",\"can\":5}", ashen::sdk::MsSinceStart());
    EXPECT_FALSE(Hall().m_seesVaults);
    EXPECT_TRUE(Hall().m_can.empty());
    EXPECT_EQ(Row("Dawnmere|1|2|2"), nullptr);
    Hall().m_nextVaults = 0;
    m_site.Take();
    Play(1000);
    EXPECT_EQ(m_site.Take(), Lines{});
    // Set below 0 to show the next answer moves the mark.
    Hall().m_since = -5;
    // Seeing the vaults again starts the mark from 0 so every vault is fetched anew.
    AnswerAs("me", 200, "{\"can\":{\"vaults\":true}}", ashen::sdk::MsSinceStart());
    EXPECT_EQ(Hall().m_since, 0);
    Hall().m_since = -5;
    Hall().m_nextVaults = 0;
    Play(1000);
    // The mark set at -5 is sent as 0.
    EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/vaults?since=0"});
}

// ---- what an answer may cost ---------------------------------------------------------------

// A list of `count` keys of the site.
std::string KeyList(int count) {
    std::string list;
    // Each key but the first is led by a comma; KeyList(2) gives
    // ["Dawnmere|2|0|1","Dawnmere|2|1|1"].
    for (int i = 0; i < count; ++i) list += (i ? ",\"Dawnmere|2|" : "\"Dawnmere|2|") + std::to_string(i) + "|1\"";
    return "[" + list + "]";
}

// An answer over a limit is refused whole, said in the log and on the page,
// and changes nothing; the next fetch waits as after no answer.
TEST_F(GuildHallVaults, AnAnswerOverALimitIsRefusedAndChangesNothing) {
    // One ordinary vault, so the keys and untracked lists have a complete answer to sit in.
    const std::string head = "{\"vaults\":[{\"key\":\"Dawnmere|1|2|2\",\"seenAt\":1773489500,\"items\":[]}],";
    const struct {
        std::string body;
        std::string refused;
    } cases[] = {
        {ashen::sim::LargestVaultsAnswer(400, guildhall::kMostAnswerBytes + 1),
         "4194305 bytes, more than the 4194304 an answer may have"},
        {ashen::sim::VaultsAnswer(401, 1), "401 vaults, more than the 400 an answer may list"},
        {head + "\"keys\":" + KeyList(4001) + "}", "4001 keys, more than the 4000 an answer may list"},
        {head + "\"untracked\":" + KeyList(4001) + "}", "4001 untracked keys, more than the 4000 an answer may list"},
    };
    // A snapshot of each row's key, seen time and count of things, to compare after each refusal.
    const auto before = [] {
        std::vector<std::string> rows;
        for (const vaults::Vault& row : vaults::g_store.m_rows)
            rows.push_back(row.key + " " + std::to_string(row.seen) + " " + std::to_string(row.items.size()));
        return rows;
    }();
    m_site.Take();
    for (const auto& c : cases) {
        guildhall::Hall& hall = Hall();
        // Marks set before each case so any change by a refused answer would show.
        hall.m_since = 777;
        hall.m_backoff = guildhall::kFirstBackoffMs;
        hall.m_nextVaults = 0;
        // Each case is fetched through the queue, so the sizes are checked as the request's own
        // answer.
        m_site.answers["/api/v1/vaults"] = {200, c.body};
        Play(600);
        EXPECT_EQ(m_site.Take(), Lines{"GET /api/v1/vaults?since=777"});
        EXPECT_EQ(Told(), Lines{"Refused the site's answer to \"vaults\": " + c.refused + "."});
        EXPECT_EQ(hall.m_message, "The site's answer was too large to take (" + c.refused + "); trying again later.");
        EXPECT_TRUE(hall.m_messageIsError);
        // A refusal doubles the back-off as no answer would.
        EXPECT_EQ(hall.m_backoff, 2 * guildhall::kFirstBackoffMs) << c.refused;
        EXPECT_EQ(hall.m_since, 777) << c.refused;
        EXPECT_TRUE(hall.m_untracked.empty()) << c.refused;
        std::vector<std::string> rows;
        for (const vaults::Vault& row : vaults::g_store.m_rows)
            rows.push_back(row.key + " " + std::to_string(row.seen) + " " + std::to_string(row.items.size()));
        EXPECT_EQ(rows, before) << c.refused;
    }
}

// The largest answer taken, at every limit: 400 vaults in exactly 4 MiB.
TEST_F(GuildHallTest, TheLargestAnswerIsTakenWhole) {
    Settle();
    // The store is rebuilt here, so after the answer it holds only the answer's 400 rows, as the
    // count checks.
    ashen::test::Rebuild(vaults::g_store);
    const std::string answer = ashen::sim::LargestVaultsAnswer(400, guildhall::kMostAnswerBytes);
    // The answer is exactly kMostAnswerBytes long, at the byte limit and at the 400-vault limit at
    // once.
    ASSERT_EQ(answer.size(), guildhall::kMostAnswerBytes);
    m_site.answers["/api/v1/vaults"] = {200, answer};
    Hall().m_nextVaults = 0;
    Play(600);
    EXPECT_EQ(Told(), Lines{"Took what other members saw in 400 vaults."});
    ASSERT_EQ(vaults::g_store.m_rows.size(), 400u);
    const size_t things = vaults::g_store.m_rows[0].items.size();
    EXPECT_GT(things, 100u);
    for (int v = 0; v < 400; ++v) {
        const vaults::Vault& row = vaults::g_store.m_rows[static_cast<size_t>(v)];
        // Keys run through 300 columns, then the next row: v = 0 gives Dawnmere|1|100|100, v = 299
        // gives Dawnmere|1|399|100, v = 300 gives Dawnmere|1|100|101.
        EXPECT_EQ(row.key, "Dawnmere|1|" + std::to_string(100 + v % 300) + "|" + std::to_string(100 + v / 300));
        EXPECT_EQ(row.items.size(), things) << row.key;
        EXPECT_EQ(row.seen, 1773489000) << row.key;
    }
    EXPECT_EQ(Hall().m_since, 1773489540);
    EXPECT_FALSE(Hall().m_messageIsError);
}

// The answer is read on the request's own thread: the job the game's thread
// polls keeps no body, and the rows come to it already made.
TEST_F(GuildHallTest, AnAnswerIsReadOnItsRequestsThreadAndHandedOver) {
    Settle();
    std::thread::id readOn;
    size_t left = 1;
    // g_send stands in for the HTTP client: each request is served on a thread of its own, and the
    // job is returned only after that thread is done.
    guildhall::g_send = [&](const ashen::http::Request& request) {
        auto job = std::make_shared<ashen::http::Job>();
        std::thread reader([&request, &readOn, &left, job] {
            std::string body = ashen::sim::VaultsAnswer(3, 5);
            // The request's read callback is given the body on the reader thread; what is left of
            // the body afterwards is recorded in left.
            if (request.read) request.read(200, body);
            readOn = std::this_thread::get_id();
            left = body.size();
            ashen::http::Finish(*job, 200, body);
        });
        // Joined before the job is returned, so readOn and left are set when the game's thread
        // polls.
        reader.join();
        return job;
    };
    Hall().m_nextVaults = 0;
    Play(600);
    EXPECT_NE(readOn, std::thread::id());
    EXPECT_NE(readOn, std::this_thread::get_id());
    // The read took the body away, so the finished job carries an empty body.
    EXPECT_EQ(left, 0u) << "the job holds no body";
    EXPECT_EQ(Told(), Lines{"Took what other members saw in 3 vaults."});
    size_t taken = 0;
    // Only the site's rows with 5 things are the answer's; the fixture's rows have one.
    for (const vaults::Vault& row : vaults::g_store.m_rows) taken += row.from_site && row.items.size() == 5 ? 1 : 0;
    EXPECT_EQ(taken, 3u);
}


TEST_F(GuildHallVaults, DropHiddenKeepsWhatThisCharacterSawItself) {
    const struct {
        const char* key;
        bool fromSite;
        const char* seenBy;
        bool kept;
    } rows[] = {
        {"Dawnmere|1|3|3", true, "wREN", true},   // the site says the character playing saw it
        {"Dawnmere|1|4|4", true, "Moss", false},  // another character saw it
        {"Dawnmere|1|5|5", true, "", false},
        {"Dawnmere|1|6|6", false, "Moss", true},  // recorded here
        {"Halloway|1|7|7", true, "Moss", true},   // another server's
    };
    for (const auto& r : rows) {
        vaults::Vault row = Vault(r.key, kGuildVault, 1, 1, 1, {Thing(5, "Ore", 2)});
        row.server = std::string(r.key).substr(0, std::string(r.key).find('|'));
        row.from_site = r.fromSite;
        row.seen_by = r.seenBy;
        AddVault(row);
    }
    // Every row passes the test given, so what is dropped is settled by where a row came from and
    // who saw it.
    Hall().DropHidden([](const vaults::Vault&) { return true; });
    for (const auto& r : rows) EXPECT_EQ(Row(r.key) != nullptr, r.kept) << r.key;
    EXPECT_EQ(Row("Dawnmere|1|2|2"), nullptr) << "the site's row that Moss saw";
    EXPECT_NE(Row("Dawnmere|1|1|1"), nullptr) << "recorded here";
    // Three go: 4|4, 5|5 and the fixture's 2|2 seen by Moss.
    EXPECT_EQ(Told(), Lines{"Dropped what the site told of 3 vaults this character may not see."});
}

// What an answer may change: the hall's view of the site and of the rank,
// the account's role, the vault rows; and what it tells.
std::string HallState(const guildhall::Hall& hall) {
    // Puts everything an answer may change into one string, so comparing two calls shows any
    // change at all.
    std::string state = hall.m_rankName + "|" + hall.m_siteGuild + "|" + hall.m_siteServer + "|" +
                        hall.m_siteDigest + "|" + hall.m_rosterConfirmed + "|" + hall.m_message;
    // The flags follow in this fixed order, one character each, '1' or '0'.
    for (const bool flag : {hall.m_seesVaults, hall.m_owner, hall.m_siteKnown, hall.m_claimed, hall.m_registered,
                            hall.m_shareSkills, hall.m_skillsKnown, hall.m_skillsSettled})
        state += flag ? '1' : '0';
    for (const std::string& word : hall.m_can) state += "|can " + word;
    for (const std::string& key : hall.m_untracked) state += "|untracked " + key;
    for (const guildhall::Account& account : guildhall::g_accounts.m_rows)
        state += "|" + account.character + " " + account.role;
    for (const vaults::Vault& row : vaults::g_store.m_rows) state += "|vault " + row.key;
    return state;
}

TEST_F(GuildHallVaults, AnAnswerMadeForAnotherCharacterChangesNothing) {
    // Each answer, made for Wren, changes something: the table is checked
    // by that too.
    const struct {
        const char* tag;
        int status;
        const char* body;
    } answers[] = {
        {"site", 200, "{\"claimed\":false,\"guild\":\"Other\",\"server\":\"Elsewhere\"}"},
        {"site", 404, ""},
        {"roster", 200, "{}"},
        {"skills", 200, "{\"share\":false}"},
        {"vaults", 200, "{\"vaults\":[{\"key\":\"Dawnmere|1|9|9\",\"seenAt\":1773489500}],\"keys\":[],\"now\":1773489600}"},
        {"me", 200,
         "{\"role\":\"revoked\",\"rankName\":\"Boss\",\"can\":5,\"untracked\":[\"Dawnmere|1|1|1\"],"
         "\"skills\":{\"share\":true,\"digest\":\"d\"}}"},
        {"me", 403, "{\"status\":\"member\"}"},
        {"register", 200, "{\"status\":\"revoked\"}"},
        {"me", 401, "{}"},
    };
    guildhall::Hall& hall = Hall();
    // Each answer is given twice: first made for Moss, which must change nothing and tell nothing,
    // then for Wren.
    for (const auto& a : answers) {
        const std::string before = HallState(hall);
        AnswerAs(a.tag, a.status, a.body, ashen::sdk::MsSinceStart(), "dawnmere|moss");
        EXPECT_EQ(HallState(hall), before) << a.tag << " " << a.status;
        EXPECT_EQ(Told(), Lines{}) << a.tag << " " << a.status;
        AnswerAs(a.tag, a.status, a.body, ashen::sdk::MsSinceStart());
        const bool told = !Told().empty();
        // The answer for Wren must change the state or tell something, so a table row that did
        // nothing could not pass for stale handling.
        EXPECT_TRUE(HallState(hall) != before || told) << "made for Wren: " << a.tag << " " << a.status;
    }
}

// ---- the page ----------------------------------------------------------------------------

TEST_F(GuildHallTest, ThePageTellsWhereTheCharacterStands) {
    Settle();
    // The page as a settled member sees it.
    std::string page = DrawPage("Guild Hall");
    for (const char* line :
         {"The guild's site: https://guild.test", "for Lantern Wardens on Dawnmere", "Wren on Dawnmere, of Lantern Wardens",
          "With the site: a member", "Your rank: Keeper. On the site you may see the vaults and manage members.",
          "Your crafting and gathering skills are shared with the guild", "Registered: a member.",
          "[ Open the guild site ]", "[ Copy key ]", "This is what the guild asks in return for Tarnwick."})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    const unsigned window = ashen::test::WindowId();
    // The browser is made to fail, so the press leaves an error message.
    m_browserWorks = false;
    ashen::test::Press(ashen::test::ItemId(window, {"Open the guild site"}));
    ASSERT_EQ(m_opened.size(), 1u);
    // The browser would get the site's app with the key after "#".
    EXPECT_EQ(m_opened[0], std::string(kSite) + "/app/#key=" + Wren()->key);
    EXPECT_EQ(Hall().m_message, "Windows would not open the browser.");
    EXPECT_TRUE(Hall().m_messageIsError);
    ashen::test::Press(ashen::test::ItemId(window, {"Copy key"}));
    // Copying the key clears the error message.
    EXPECT_EQ(m_copied, Wren()->key);
    EXPECT_FALSE(Hall().m_messageIsError);
    page = DrawPage("Guild Hall");
    EXPECT_NE(page.find("This character's key is copied"), std::string::npos) << page;
    // The key goes to the browser and the clipboard, but never onto the page.
    EXPECT_EQ(page.find(Wren()->key), std::string::npos) << "the key is never shown";
}

TEST_F(GuildHallTest, ThePageOutOfTheWorldAndOutOfTheGuild) {
    Settle();
    // With no character in the world the page asks for a login and offers no key.
    m_game.LeaveWorld();
    Play(500);
    std::string page = DrawPage("Guild Hall");
    EXPECT_NE(page.find("Log in: a character of the guild is registered with the site by itself."), std::string::npos)
        << page;
    EXPECT_EQ(page.find("[ Copy key ]"), std::string::npos);
    EXPECT_EQ(StatusOf("Guild Hall"), "waiting for a character");
    m_game.PlayCharacter({.name = "Wren", .server = "Dawnmere", .id = kWren});
    // Wren returns in another guild: nothing is shared, yet her key may still be copied.
    SetMembers({{kWren, "Wren", 2, true}}, "Other Guild");
    Play(1000);
    page = DrawPage("Guild Hall");
    EXPECT_NE(page.find("Wren on Dawnmere, of Other Guild"), std::string::npos) << page;
    EXPECT_NE(page.find("Not of the site's guild: nothing of this character is shared."), std::string::npos) << page;
    EXPECT_NE(page.find("[ Copy key ]"), std::string::npos) << page;
}

}  // namespace
}  // namespace guild_test
