// Guild Hall's plain rules: the request bodies to the letter, the skills
// list and digest, the rank line, the site's vault objects, and the account
// store through the world file with its keys sealed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/game/skills.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "modules/guild/guild_hall.h"
#include "tests/support/learned_stores.h"

namespace guild_test {
namespace {

using guildhall::Account;

// 64 characters, the key length the account store keeps. A key of 63 is left out when the file is
// read.
const std::string kSiteKey(64, 'a');

// Quotes, backslashes, a tab, a carriage return, a line feed and a broken
// UTF-8 sequence (a lead byte without its continuation).
const std::string kAwkward = "Wr\"e\\n\tx\ry\nz\xC3!";
// The expected JSON for kAwkward. The quote and backslash are escaped, the tab becomes a space,
// the carriage return is dropped, the line feed becomes \n, and the lone lead byte \xC3 becomes
// '?'.
const std::string kAwkwardJson = "\"Wr\\\"e\\\\n xy\\nz?!\"";

TEST(GuildHallBodies, RegisterBodyIsOneLineInTheOrderGiven) {
    const Account account{.server = "Dawnmere", .character = kAwkward, .key = kSiteKey};
    // Fields come out as key, character, server, guild, rank and rankName with no spaces. A
    // negative rank and an empty rank name are written as given.
    EXPECT_EQ(guildhall::RegisterBody(account, "Lantern Wardens", -2, ""),
              "{\"key\":\"" + kSiteKey + "\",\"character\":" + kAwkwardJson +
                  ",\"server\":\"Dawnmere\",\"guild\":\"Lantern Wardens\",\"rank\":-2,\"rankName\":\"\"}");
    // Two header lines, each ended by CR LF. The bearer is the account's key.
    EXPECT_EQ(guildhall::BearerHeaders(account),
              "Content-Type: application/json\r\nAuthorization: Bearer " + kSiteKey + "\r\n");
}

TEST(GuildHallBodies, ReportBodyCarriesTheVaultItemsAndEvents) {
    guildhall::PendingReport report;
    report.key = "Dawnmere|1|120|80";
    report.server = "Dawnmere";
    report.character = "Wren";
    report.opening = true;
    report.vault.map = 1;
    report.vault.x = 120;
    report.vault.y = 80;
    report.vault.type = 6581;
    report.vault.name = kAwkward;
    report.vault.cells = 30;
    report.vault.label = "never sent";
    vaults::Thing ore;
    ore.type = 500;
    ore.name = "Iron Ore";
    ore.count = 12;
    ore.slot = 3;
    ore.value = 4;
    ore.kind = "Ores";
    vaults::Thing gem = ore;
    gem.name = "Gem";
    gem.inside = "Ore Sack";
    gem.slot = -1;
    gem.count = 1;
    gem.id = 77;
    report.things = {ore, gem};
    vaults::Change change;
    change.kind = "deposit";
    change.type = 500;
    change.name = "Iron Ore";
    change.count = 2;
    change.from = -1;
    change.to = 3;
    change.value = 4;
    change.at = 1773489600;
    report.changes = {change};
    // The vault's label and the gem's id are not in the body. mapName comes from the argument, and
    // each item carries "in" even when it is empty.
    EXPECT_EQ(guildhall::ReportBody(report, "Lantern Wardens", "Ashmoor Deeps"),
              "{\"character\":\"Wren\",\"server\":\"Dawnmere\",\"guild\":\"Lantern Wardens\",\"vault\":{\"key\":"
              "\"Dawnmere|1|120|80\",\"map\":1,\"x\":120,\"y\":80,\"mapName\":\"Ashmoor Deeps\",\"type\":6581,"
              "\"name\":" +
                  kAwkwardJson +
                  ",\"cells\":30},\"opening\":true,\"items\":[{\"t\":500,\"n\":\"Iron Ore\",\"q\":12,\"c\":3,\"in\":"
                  "\"\",\"v\":4,\"k\":\"Ores\"},{\"t\":500,\"n\":\"Gem\",\"q\":1,\"c\":-1,\"in\":\"Ore Sack\",\"v\":4,"
                  "\"k\":\"Ores\"}],\"events\":[{\"kind\":\"deposit\",\"t\":500,\"n\":\"Iron Ore\",\"q\":2,\"from\":-1,"
                  "\"to\":3,\"in\":\"\",\"v\":4,\"at\":1773489600}]}");
    // With nothing in it and opening false, the body still ends with empty items and events
    // arrays.
    report.things.clear();
    report.changes.clear();
    report.opening = false;
    const std::string empty = guildhall::ReportBody(report, "", "");
    EXPECT_NE(empty.find("\"opening\":false,\"items\":[],\"events\":[]}"), std::string::npos) << empty;
}

// A skill with only its name and level set.
ashen::game::Skill SkillOf(const std::string& name, int32_t level) {
    ashen::game::Skill skill;
    skill.name = name;
    skill.level = level;
    return skill;
}

TEST(GuildHallBodies, SkillsAreSortedKeptOnceAtTheirBestAndDigested) {
    const std::vector<ashen::game::Skill> game = {SkillOf("Mining", 40), SkillOf("Fishing", 12), SkillOf("", 9),
                                                  SkillOf("Mining", 55), SkillOf("Cooking", 0)};
    // The empty name and the level-0 skill are dropped. "Mining" is kept once at its best level
    // (55), and the list is sorted by name.
    const std::vector<guildhall::SkillLevel> list = guildhall::SkillList(game);
    const std::string digest = guildhall::SkillsDigest(list);
    // FNV-1a 64 of "Fishing=12;Mining=55;".
    EXPECT_EQ(digest, "c74ec385fbc30d5a");
    EXPECT_EQ(guildhall::SkillsBody(list, digest),
              "{\"digest\":\"c74ec385fbc30d5a\",\"skills\":[{\"name\":\"Fishing\",\"level\":12},{\"name\":\"Mining\","
              "\"level\":55}]}");
    const std::vector<ashen::game::Skill> reordered = {SkillOf("Mining", 55), SkillOf("Mining", 40),
                                                       SkillOf("Fishing", 12)};
    // The order of the game's list does not change the digest, because SkillList sorts and dedups
    // first.
    EXPECT_EQ(guildhall::SkillsDigest(guildhall::SkillList(reordered)), digest);
    // A name that is the start of another sorts first.
    const auto prefixed = guildhall::SkillList({SkillOf("Mine", 1), SkillOf("Min", 2), SkillOf("Mining", 3)});
    ASSERT_EQ(prefixed.size(), 3u);
    // Plain byte order puts "Min" before "Mine" before "Mining".
    EXPECT_EQ(prefixed[0].name + prefixed[1].name + prefixed[2].name, "MinMineMining");
    // An empty list hashes nothing, so the digest is the FNV-1a 64 starting value.
    EXPECT_EQ(guildhall::SkillsDigest({}), "cbf29ce484222325");
}

TEST(GuildHallTexts, RankLineNamesWhatTheRankMayDo) {
    struct Case {
        std::set<std::string> can;
        bool owner;
        const char* line;
    };
    // Known permission words become phrases in a fixed order. Unknown words are ignored, and with
    // no known word the line says the rank may not see the vaults. Being owner replaces everything
    // else, whatever the rank may do.
    const Case cases[] = {
        {{"vaults", "members"}, false, "Your rank: Keeper. On the site you may see the vaults and manage members."},
        {{"perms", "label", "vaults"},
         false,
         "Your rank: Keeper. On the site you may see the vaults, name vaults and set what each rank may do."},
        {{"summary"}, false, "Your rank: Keeper. On the site you may see each member's totals."},
        {{"fly", "dig"}, false, "Your rank: Keeper. On the site this rank may not see the vaults."},
        {{}, false, "Your rank: Keeper. On the site this rank may not see the vaults."},
        {{}, true, "You own the site: you may do everything there (your rank: Keeper)."},
        {{"vaults"}, true, "You own the site: you may do everything there (your rank: Keeper)."},
    };
    for (const Case& c : cases) EXPECT_EQ(guildhall::RankLine("Keeper", c.owner, c.can), c.line);
}

TEST(GuildHallTexts, RoleWords) {
    // Known roles get words of their own ("owner" reads as "a member"), and an unknown role is
    // shown as it is.
    EXPECT_EQ(guildhall::RoleText(""), "not registered yet");
    EXPECT_EQ(guildhall::RoleText("owner"), "a member");
    EXPECT_EQ(guildhall::RoleText("rejected"), "turned down by the guild");
    EXPECT_EQ(guildhall::RoleText("wizard"), "wizard");
    EXPECT_TRUE(guildhall::IsMember("owner"));
    EXPECT_FALSE(guildhall::IsMember("wizard"));
    // IsMember compares case-sensitively, so "Member" is not a member while "owner" is.
    EXPECT_FALSE(guildhall::IsMember("Member"));
}

json::Json Parse(const std::string& text) {
    json::Json value;
    size_t position = 0;
    // A text that does not parse fails the test, but the default value is still returned.
    EXPECT_TRUE(json::Read(text, position, value, 0)) << text;
    return value;
}

TEST(GuildHallAnswers, SiteVaultObjectsReadWithTheirDefaultsAndBounds) {
    vaults::Vault row;
    // A vault object needs a "key". A non-object is refused as well.
    EXPECT_FALSE(guildhall::ReadSiteVault(Parse("{\"name\":\"no key\"}"), 2000, row));
    EXPECT_FALSE(guildhall::ReadSiteVault(Parse("[1]"), 2000, row));
    ASSERT_TRUE(guildhall::ReadSiteVault(
        Parse("{\"key\":\"Dawnmere|1|2|3\",\"seenAt\":9e30,\"changedAt\":-5,\"map\":1e40,\"cells\":\"x\",\"items\":["
              "{\"q\":0},{\"t\":7,\"n\":\"Bag\",\"q\":-4,\"k\":\"Containers\",\"c\":2},\"junk\"]}"),
        2000, row));
    EXPECT_EQ(row.server, "Dawnmere");
    EXPECT_TRUE(row.from_site);
    // seenAt is capped at the bound passed in (2000), and a negative changedAt becomes 0.
    EXPECT_EQ(row.seen, 2000);  // no later than the bound
    EXPECT_EQ(row.changed, 0);
    // A map too large for int32 is held at INT32_MAX. A cells value that is not a number reads as
    // -1.
    EXPECT_EQ(row.map, INT32_MAX);
    EXPECT_EQ(row.cells, -1);
    ASSERT_EQ(row.items.size(), 3u);
    // A count of 0 or below becomes 1, and a missing "c" gives slot -1.
    EXPECT_EQ(row.items[0].count, 1);
    EXPECT_EQ(row.items[0].slot, -1);
    EXPECT_EQ(row.items[1].count, 1);
    // The kind "Containers" marks the item as a container.
    EXPECT_TRUE(row.items[1].container);
    EXPECT_EQ(row.items[1].slot, 2);
    // A non-object entry in items still makes a row, with type 0.
    EXPECT_EQ(row.items[2].type, 0);
    // With no '|' in the key, the whole key is taken as the server, and a missing map reads as -1.
    ASSERT_TRUE(guildhall::ReadSiteVault(Parse("{\"key\":\"nobar\"}"), 2000, row));
    EXPECT_EQ(row.server, "nobar");
    EXPECT_EQ(row.map, -1);
}

// A vault's slot count from the site is kept as the row reads it back after
// a restart: -1 .. 100000, whatever number the site sends.
TEST(GuildHallAnswers, ASiteVaultsSlotCountIsKeptAsTheRowReadsItBack) {
    const std::pair<const char*, int32_t> cases[] = {
        {"30", 30},           {"0", 0},           {"-1", -1},         {"-5", -1},
        {"100000", 100000},   {"100001", 100000}, {"2147483647", 100000}, {"4294967296", 100000},
        {"1e308", 100000},    {"1e999", 100000},  {"Infinity", 100000},   {"-Infinity", -1},
        {"-1e999", -1},       {"NaN", 0},
    };
    for (const auto& [cells, kept] : cases) {
        const std::string text = std::string("{\"key\":\"Dawnmere|1|2|3\",\"cells\":") + cells + "}";
        vaults::Vault row;
        ASSERT_TRUE(guildhall::ReadSiteVault(Parse(text), 2000, row));
        EXPECT_EQ(row.cells, kept) << cells;
        // VaultFields both writes and reads, depending on the Fields mode. The row is written to
        // cells and read back into a fresh Vault.
        ashen::record::Fields written(ashen::record::kWrite);
        vaults::VaultFields(written, row);
        ashen::record::Fields read(ashen::record::kRead, written.m_cells);
        vaults::Vault back;
        vaults::VaultFields(read, back);
        EXPECT_EQ(back.cells, row.cells) << cells;
    }
}

// An answer read down to what is read of it: the first member of each name,
// the permission words of "can", "share" and "digest" of "skills", every
// other list emptied, texts cut; its lists of keys made; the rows of a
// "vaults" answer made, their times within 0 .. 4102444800.
TEST(GuildHallAnswers, AnAnswerIsReadDownToWhatIsReadOfIt) {
    const std::string body =
        "{\"role\":\"member\",\"role\":\"owner\",\"junk\":[1,2,3],\"can\":{\"vaults\":true,\"x\":[1],"
        "\"vaults\":false,\"label\":true},\"error\":\"" + std::string(3000, 'e') +
        "\",\"skills\":{\"share\":true,\"digest\":\"ab\",\"more\":{}},\"now\":[5],\"untracked\":[\"a\",\"b\",5],"
        "\"keys\":[\"k\"],\"vaults\":[{\"key\":\"Dawnmere|1|2|3\",\"seenAt\":1e300,\"items\":[{\"n\":\"Ore\"}]},"
        "{\"name\":\"no key\"}]}";
    // Read as a "me" answer, the first "role" wins and the first "vaults" in "can" wins. The list
    // under "x" is dropped, and "junk", "keys" and "vaults" are left out of the document.
    const guildhall::Reading me = guildhall::ReadAnswer(200, body, "me");
    ASSERT_TRUE(me.isObject);
    EXPECT_TRUE(me.refused.empty());
    std::vector<std::string> names;
    for (const auto& [name, value] : me.document.members) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"role", "can", "error", "skills", "now", "untracked"}));
    EXPECT_EQ(me.document.Text("role"), "member");
    EXPECT_EQ(me.document.Text("error"), std::string(guildhall::kMostAnswerText, 'e'));
    const json::Json& can = *guildhall::MemberOf(me.document, "can");
    ASSERT_EQ(can.members.size(), 2u);
    EXPECT_TRUE(guildhall::FlagOf(can, "vaults"));
    EXPECT_TRUE(guildhall::FlagOf(can, "label"));
    const json::Json& skills = *guildhall::MemberOf(me.document, "skills");
    EXPECT_EQ(skills.members.size(), 2u);
    EXPECT_EQ(skills.Text("digest"), "ab");
    EXPECT_EQ(guildhall::MemberOf(me.document, "now")->kind, json::Array);
    EXPECT_TRUE(guildhall::MemberOf(me.document, "now")->items.empty());
    EXPECT_TRUE(me.hasUntracked);
    // Only the texts in "untracked" are kept; the number 5 is dropped.
    EXPECT_EQ(me.untracked, (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(me.hasKeys);
    // hasKeys is set even though "keys" is not kept in the document.
    EXPECT_FALSE(me.hasVaults) << "rows are made for a vaults answer only";

    const guildhall::Reading taken = guildhall::ReadAnswer(200, body, "vaults");
    ASSERT_TRUE(taken.hasVaults);
    ASSERT_EQ(taken.rows.size(), 1u);
    // Read as a "vaults" answer, rows are made. The object without a key is dropped, and seenAt
    // 1e300 is capped at kLatestTime.
    EXPECT_EQ(taken.rows[0].seen, guildhall::kLatestTime);
    EXPECT_EQ(taken.rows[0].items.size(), 1u);
    EXPECT_EQ(taken.keys, std::set<std::string>{"k"});

    // Status 0 keeps the body as the failure text and gives no object.
    const guildhall::Reading none = guildhall::ReadAnswer(0, "no connection", "me");
    EXPECT_EQ(none.failure, "no connection");
    EXPECT_FALSE(none.isObject);
    // A top-level array and a cut-off object are both not objects.
    EXPECT_FALSE(guildhall::ReadAnswer(200, "[{\"role\":\"member\"}]", "me").isObject);
    EXPECT_FALSE(guildhall::ReadAnswer(200, "{\"role\":", "me").isObject);
}

// The site's texts are cut to kMostAnswerText bytes on a character boundary:
// a two-byte character across the limit goes whole. A vault's texts (but its
// key, which names it) are cut the same way.
TEST(GuildHallAnswers, SiteTextsAreCutOnACharacterBoundary) {
    // "é" is two bytes: 999 bytes of "a", then "é" across the limit.
    const std::string across = std::string(guildhall::kMostAnswerText - 1, 'a') + "\xC3\xA9" + "tail";
    // Here the two-byte character ends exactly at the limit, so it is kept whole.
    const std::string within = std::string(guildhall::kMostAnswerText - 2, 'a') + "\xC3\xA9" + "tail";
    const std::string huge(1000000, 'x');
    const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    // A key of 2014 bytes, far past the limit, which must come back whole.
    const std::string key = "Dawnmere|1|2|3" + std::string(2000, 'k');
    const std::string body = "{\"error\":" + quoted(across) + ",\"message\":" + quoted(within) +
                             ",\"vaults\":[{\"key\":" + quoted(key) + ",\"label\":" + quoted(huge) +
                             ",\"name\":" + quoted(across) + ",\"seenBy\":" + quoted(huge) + ",\"items\":[{\"n\":" +
                             quoted(huge) + ",\"in\":" + quoted(across) + ",\"k\":" + quoted(huge) + "}]}]}";
    const guildhall::Reading read = guildhall::ReadAnswer(200, body, "vaults");
    ASSERT_TRUE(read.isObject);
    // The "é" that crosses the limit is dropped whole, leaving kMostAnswerText - 1 bytes.
    EXPECT_EQ(read.document.Text("error"), across.substr(0, guildhall::kMostAnswerText - 1));
    EXPECT_EQ(read.document.Text("message"), within.substr(0, guildhall::kMostAnswerText));
    ASSERT_EQ(read.rows.size(), 1u);
    const vaults::Vault& vault = read.rows[0];
    EXPECT_EQ(vault.key, key) << "the key names the vault: whole";
    // Single-byte texts are cut at exactly kMostAnswerText bytes.
    EXPECT_EQ(vault.label, huge.substr(0, guildhall::kMostAnswerText));
    EXPECT_EQ(vault.name, across.substr(0, guildhall::kMostAnswerText - 1));
    EXPECT_EQ(vault.seen_by, huge.substr(0, guildhall::kMostAnswerText));
    ASSERT_EQ(vault.items.size(), 1u);
    EXPECT_EQ(vault.items[0].name, huge.substr(0, guildhall::kMostAnswerText));
    EXPECT_EQ(vault.items[0].inside, across.substr(0, guildhall::kMostAnswerText - 1));
    EXPECT_EQ(vault.items[0].kind, huge.substr(0, guildhall::kMostAnswerText));
}

// ---- the account store ------------------------------------------------------------------

class GuildHallAccounts : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from a freshly rebuilt and loaded store, with g_clearKeyRead cleared,
        // so the flag shows only that test's reads.
        ashen::test::Rebuild(guildhall::g_accounts);
        guildhall::g_accounts.Load();
        guildhall::g_clearKeyRead = false;
    }
    void TearDown() override { ashen::test::Rebuild(guildhall::g_accounts); }
    ashen::test::WorldFiles m_files;
};

TEST_F(GuildHallAccounts, KeysAreSealedAtRestAndReadBack) {
    const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Two accounts are written to the world file and read back through it.
    const std::vector<Account> read = ashen::test::ThroughWorldFile(
        guildhall::g_accounts, m_files,
        {Account{.server = "Dawnmere", .character = "Wren", .key = key, .role = "member", .checked = 1773489600},
         Account{.server = "Halloway", .character = "Wren", .key = std::string(64, 'b')}});
    const std::string file = m_files.WorldText();
    // Neither key appears in the file in clear; the sealed form is marked "sealed:".
    EXPECT_EQ(file.find(key), std::string::npos) << file;
    EXPECT_EQ(file.find(std::string(64, 'b')), std::string::npos) << file;
    EXPECT_NE(file.find("sealed:"), std::string::npos) << file;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].key, key);
    EXPECT_EQ(read[0].role, "member");
    EXPECT_EQ(read[0].checked, 1773489600);
    EXPECT_EQ(read[1].key, std::string(64, 'b'));
    // Every key read back was sealed, so no clear key was read.
    EXPECT_FALSE(guildhall::g_clearKeyRead);
    // The same character written otherwise is the same row.
    EXPECT_EQ(guildhall::FindAccount("DAWNMERE", "wren"), &guildhall::g_accounts.m_rows[0]);
}

TEST_F(GuildHallAccounts, AClearKeyOfAnOlderFileIsReadAndSealedAtTheNextSave) {
    const std::string key(64, 'c');
    // A schema-1 file with one clear 64-digit key, one clear 63-digit key and one sealed key that
    // does not open.
    m_files.PutWorld("[GuildHall]\r\naccount.schema = 1\r\naccount1 = Dawnmere|Wren|" + key +
                     "|member|5\r\naccount2 = Dawnmere|Moss|" + std::string(63, 'd') +
                     "|member|5\r\naccount3 = Dawnmere|Tam|sealed:zz|member|5\r\n");
    ashen::test::Rebuild(guildhall::g_accounts);
    guildhall::g_accounts.Load();
    // The key of 63 digits and the sealed key that does not open are left out.
    ASSERT_EQ(guildhall::g_accounts.m_rows.size(), 1u);
    EXPECT_EQ(guildhall::g_accounts.m_rows[0].key, key);
    // Reading a clear key sets g_clearKeyRead, so the store knows to seal it.
    EXPECT_TRUE(guildhall::g_clearKeyRead);
    // SealClearKeys and then a save write the key sealed, so the clear key no longer appears in
    // the file.
    guildhall::SealClearKeys();
    guildhall::g_accounts.SaveIfChanged(1000, false);
    m_files.WriteAndReadBack();
    const std::string file = m_files.WorldText();
    EXPECT_EQ(file.find(key), std::string::npos) << file;
    ashen::test::Rebuild(guildhall::g_accounts);
    guildhall::g_accounts.Load();
    ASSERT_EQ(guildhall::g_accounts.m_rows.size(), 1u);
    // After the sealed file is read back, the key opens to the same 64 digits.
    EXPECT_EQ(guildhall::g_accounts.m_rows[0].key, key);
}

TEST(GuildHallSecrets, SealedTextOpensWholeOnly) {
    std::string sealed;
    std::string opened;
    ASSERT_TRUE(ashen::platform::ProtectForUser("secret", sealed));
    // The sealed form does not contain the plain text.
    EXPECT_EQ(sealed.find("secret"), std::string::npos);
    ASSERT_TRUE(ashen::platform::UnprotectForUser(sealed, opened));
    EXPECT_EQ(opened, "secret");
    for (const std::string& broken : {sealed.substr(0, sealed.size() / 2), std::string("not sealed at all"),
                                      std::string()}) {
        // Half of a sealed text, plain text and an empty text all fail to open, and each leaves
        // the output empty.
        EXPECT_FALSE(ashen::platform::UnprotectForUser(broken, opened)) << broken.size();
        EXPECT_TRUE(opened.empty());
    }
}

}  // namespace
}  // namespace guild_test
