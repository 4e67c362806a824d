// Keys that older files held in the clear: once Guild Hall sealed them, no
// copy of the world file or of the main file (".bak", ".damaged", what a
// ".tmp" left) holds one clear, and the keys still open from the file and
// from its backup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"
#include "core/text/text.h"
#include "modules/guild/guild_hall.h"
#include "tests/support/learned_stores.h"
#include "tests/support/test_support.h"

namespace guild_test {
namespace {

const std::string kClearKey = "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee";
const std::string kClearKeyWorld =
    "[GuildHall]\r\naccount.schema = 1\r\naccount1 = Dawnmere|Wren|" + kClearKey + "|member|5\r\n\r\n";

// Keys read clear from every place a load takes them from: the world file's
// rows the load keeps, those it drops (the same account twice, a key of
// upper-case digits, more than the store holds) and an older main file's.
struct ClearKeysCase {
    std::string name;
    std::string world;  // also in an older run's backup, a file put aside and a cut copy; none when empty
    std::string main;   // also in the main file's backup, a copy put aside and a write's leftover; none when empty
    std::vector<std::string> clear;     // the keys that stand clear in them
    std::vector<std::string> accounts;  // "character key" of the accounts a later start holds
};

// 64 lower-case digits of its own for each number.
std::string NumberedKey(int number) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", number);
    std::string key;
    for (int i = 0; i < 8; ++i) key += digits;
    return key;
}

std::string SealedCellOf(const std::string& key) {
    std::string sealed;
    EXPECT_TRUE(ashen::platform::ProtectForUser(key, sealed));
    return "sealed:" + ashen::text::HexOf(sealed);
}

std::vector<ClearKeysCase> ClearKeysCases() {
    const std::string heading = "[GuildHall]\r\naccount.schema = 1\r\n";
    const std::string a = NumberedKey(0xa), b = NumberedKey(0xb);
    const std::string upper = "5EED0C1E" "A7C0FFEE" "5EED0C1E" "A7C0FFEE" "5EED0C1E" "A7C0FFEE" "5EED0C1E" "A7C0FFEE";
    std::vector<ClearKeysCase> cases;
    cases.push_back({"the same account twice",
                     heading + "account0 = Dawnmere|Moss|" + a + "|member|5\r\naccount1 = DAWNMERE|moss|" + b +
                         "|member|5\r\n\r\n",
                     "", {a, b}, {"Moss " + a}});
    cases.push_back({"an account sealed and again clear",
                     heading + "account0 = Dawnmere|Moss|" + SealedCellOf(a) + "|member|5\r\naccount1 = DAWNMERE|moss|" +
                         b + "|member|5\r\n\r\n",
                     "", {b}, {"Moss " + a}});
    cases.push_back({"a key of upper-case digits",
                     heading + "account0 = Dawnmere|Moss|" + SealedCellOf(a) + "|member|5\r\naccount1 = Dawnmere|Wren|" +
                         upper + "|member|5\r\n\r\n",
                     "", {upper}, {"Moss " + a}});
    cases.push_back({"accounts of an older main file", "",
                     "[GuildHall]\r\naccount1 = Dawnmere|Wren|" + a + "|member|5\r\naccount2 = Dawnmere|Tam|" + upper +
                         "|member|5\r\n\r\n[Map]\r\nzoom = 1\r\n\r\n",
                     {a, upper}, {"Wren " + a}});
    return cases;
}

class GuildHallClearKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ashen::test::Rebuild(guildhall::g_accounts);
        guildhall::g_clearKeyRead = false;
    }
    void TearDown() override { ashen::test::Rebuild(guildhall::g_accounts); }

    std::string World() const { return ashen::settings::WorldFile(); }
    void Put(const std::string& path, const std::string& text) {
        ASSERT_EQ(ashen::platform::WriteWhole(path, text, false), ashen::platform::kOk);
    }
    // The files as they are, read at a new start.
    void Start() {
        ashen::settings::ForgetWorldLoad();
        ashen::settings::LoadAll();
        ashen::test::Rebuild(guildhall::g_accounts);
        guildhall::g_accounts.Load();
    }
    // What Guild Hall does with a key it read clear, then the save.
    void SealAndSave() {
        ASSERT_TRUE(guildhall::g_clearKeyRead);
        guildhall::SealClearKeys();
        guildhall::g_accounts.SaveIfChanged(1000, false);
        ashen::settings::SaveAll();
    }
    // The files of the folder that hold one of the keys' bytes.
    std::vector<std::string> Holding(const std::vector<std::string>& keys) const {
        return ashen::test::FilesHolding(m_files.folder, keys);
    }
    std::vector<std::string> HoldingTheKey() const { return Holding({kClearKey}); }
    // Wren's key as the next start reads it; "<none>" without her row.
    std::string KeyAtTheNextStart() {
        Start();
        const guildhall::Account* wren = guildhall::FindAccount("Dawnmere", "Wren");
        EXPECT_FALSE(guildhall::g_clearKeyRead);
        return wren ? wren->key : "<none>";
    }
    // The accounts the next start reads, as "character key".
    std::vector<std::string> AccountsAtTheNextStart() {
        Start();
        EXPECT_FALSE(guildhall::g_clearKeyRead);
        std::vector<std::string> accounts;
        for (const guildhall::Account& row : guildhall::g_accounts.m_rows)
            accounts.push_back(row.character + " " + row.key);
        return accounts;
    }
    // The files of a case, each with its copies, and nothing else.
    void PutFiles(const ClearKeysCase& c) {
        for (const std::string& name : ashen::platform::ListFolder(m_files.folder.Path(), "*"))
            ashen::platform::Delete(m_files.folder / name);
        ASSERT_TRUE(ashen::test::PutWithCopies(World(), c.world));
        ASSERT_TRUE(ashen::test::PutWithCopies(m_files.folder / "Tarnwick.ini", c.main));
    }
    // A session: Guild Hall seals what the load read clear, and the save
    // after it finds the world write still under way, as the save at a stop
    // does.
    static void Session() {
        ashen::files::Enqueue([] {
            if (guildhall::g_clearKeyRead) guildhall::SealClearKeys();
            guildhall::g_accounts.SaveIfChanged(1000, false);
            ashen::settings::SaveAll();
        });
        ASSERT_TRUE(ashen::files::Flush(15000));
    }

    ashen::test::WorldFiles m_files;
};

TEST_F(GuildHallClearKeys, NoCopyOfTheWorldFileKeepsTheKeyOnceItIsSealed) {
    // A backup of an older run and a backup's copy cut short hold it too.
    Put(World() + ".bak", kClearKeyWorld);
    Put(World() + ".bak.tmp", kClearKeyWorld.substr(0, kClearKeyWorld.size() - 9));
    Put(World(), kClearKeyWorld);
    Start();
    SealAndSave();
    EXPECT_EQ(HoldingTheKey(), std::vector<std::string>{});
    EXPECT_EQ(KeyAtTheNextStart(), kClearKey);

    // The backup made by the save serves, the key in it sealed.
    EXPECT_TRUE(ashen::platform::FileExists(World() + ".bak"));
    Put(World(), std::string("[GuildHall]\r\n\0", 14));
    EXPECT_EQ(KeyAtTheNextStart(), kClearKey);
}

TEST_F(GuildHallClearKeys, AWorldFilePutAsideKeepsNoKeyOnceItIsSealed) {
    // The world file is cut short with the key in it; its backup, read in
    // its place, holds the key clear.
    Put(World() + ".bak", kClearKeyWorld);
    Put(World(), kClearKeyWorld.substr(0, kClearKeyWorld.size() - 12) + std::string(1, '\0'));
    Start();
    EXPECT_TRUE(ashen::platform::FileExists(World() + ".damaged"));
    SealAndSave();
    EXPECT_EQ(HoldingTheKey(), std::vector<std::string>{});
    EXPECT_EQ(KeyAtTheNextStart(), kClearKey);
}

// The process is killed at each moment of the session that seals the keys a
// load read clear: while a file holds one of them clear its copies may too,
// but a file that holds none has no copy that holds one. The session that
// ends, and the next after one cut short, leave no key clear in any file, the
// world file's and the main file's copies included, and every account kept
// with its key.
TEST_F(GuildHallClearKeys, NoKeyReadClearStaysClearInAnyCopyWhereverTheSessionIsKilled) {
    for (const ClearKeysCase& c : ClearKeysCases()) {
        for (int kill = 1;; ++kill) {
            SCOPED_TRACE(testing::Message() << c.name << ", killed at file operation " << kill);
            PutFiles(c);
            Start();
            if (!ashen::test::KilledAt(kill, Session)) {
                EXPECT_EQ(Holding(c.clear), std::vector<std::string>{});
                EXPECT_EQ(AccountsAtTheNextStart(), c.accounts);
                break;  // every operation of the session had its turn
            }
            const std::vector<std::string> files = {"Tarnwick.world.ini", "Tarnwick.ini"};
            EXPECT_EQ(ashen::test::CopiesHoldingMoreThanTheirFile(Holding(c.clear), files), std::vector<std::string>{});
            Start();
            Session();
            EXPECT_EQ(Holding(c.clear), std::vector<std::string>{});
            EXPECT_EQ(AccountsAtTheNextStart(), c.accounts);
        }
    }
}

// The rows past the store's size, dropped by the load, go the same way as
// the other rows the load drops (the kill points of their session are those
// above; a DPAPI call for each of the rows at every one of them would cost a
// minute under wine).
TEST_F(GuildHallClearKeys, TheKeysOfRowsPastTheStoresSizeLeaveEveryCopy) {
    ClearKeysCase many{"more accounts than the store holds", "[GuildHall]\r\naccount.schema = 1\r\n", "", {}, {}};
    for (int i = 0; i < guildhall::kMostAccounts + 2; ++i) {
        const std::string key = NumberedKey(0x100 + i);
        many.world += "account" + std::to_string(i) + " = Dawnmere|C" + std::to_string(i) + "|" + key + "|member|5\r\n";
        many.clear.push_back(key);
        if (i < guildhall::kMostAccounts) many.accounts.push_back("C" + std::to_string(i) + " " + key);
    }
    many.world += "\r\n";
    PutFiles(many);
    Start();
    Session();
    EXPECT_EQ(Holding(many.clear), std::vector<std::string>{});
    EXPECT_EQ(AccountsAtTheNextStart(), many.accounts);
}

}  // namespace
}  // namespace guild_test
