// A key that an older world file held in the clear: once Guild Hall sealed
// it, no copy of the world file (".bak", ".damaged", what a ".tmp" left)
// holds it clear, and the key still opens from the file and from its backup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "core/settings/save.h"
#include "modules/guild/guild_hall.h"
#include "tests/support/learned_stores.h"

namespace guild_test {
namespace {

const std::string kClearKey = "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee" "5eed0c1e" "a7c0ffee";
const std::string kClearKeyWorld =
    "[GuildHall]\r\naccount.schema = 1\r\naccount1 = Dawnmere|Wren|" + kClearKey + "|member|5\r\n\r\n";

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
    // The files of the folder that hold the key's bytes.
    std::vector<std::string> HoldingTheKey() const {
        std::vector<std::string> names;
        for (const std::string& name : ashen::platform::ListFolder(m_files.folder.Path(), "*")) {
            std::string bytes;
            ashen::platform::ReadWhole(m_files.folder / name, bytes);
            if (bytes.find(kClearKey) != std::string::npos) names.push_back(name);
        }
        return names;
    }
    // Wren's key as the next start reads it; "<none>" without her row.
    std::string KeyAtTheNextStart() {
        Start();
        const guildhall::Account* wren = guildhall::FindAccount("Dawnmere", "Wren");
        EXPECT_FALSE(guildhall::g_clearKeyRead);
        return wren ? wren->key : "<none>";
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

}  // namespace
}  // namespace guild_test
