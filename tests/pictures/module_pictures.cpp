// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "core/game/containers.h"
#include "core/game/objects.h"
#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/switches.h"
#include "core/overlay/menu.h"
#include "core/platform/platform.h"
#include "learned/sessionhistory.h"
#include "sim/kit/client_data.h"
#include "sim/kit/fake_game.h"
#include "tests/pictures/picture_session.h"

namespace {

namespace internal = ashen::internal;
namespace platform = ashen::platform;

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
};

void SwitchSessionWindow(bool on) {
    const auto hold = internal::LockHost();
    if (ashen::Module* module = internal::ModuleNamed("Session")) internal::SwitchByUser(*module, on);
}

// The skill goals at the end of the page.
void SkillGoals() { ashen::overlay::OpenMenuScrolled("This session", 100000); }

// Three weeks of sessions of Wren and Moss, one or two a day; the Session
// window off again.
void PastSessions() {
    SwitchSessionWindow(false);
    const int64_t now = platform::UnixSeconds();
    for (int day = 20; day >= 1; --day) {
        for (int second = 0; second < 1 + day % 2; ++second) {
            sessionhistory::Session row;
            row.server = "Dawnmere";
            row.character = day % 5 == 0 ? "Moss" : "Wren";
            row.started = now - day * 86400 + second * 14400;
            row.seconds = 1800 + (day * 977) % 5400;
            row.ended = row.started + row.seconds;
            row.level_from = 10 + (20 - day) / 4;
            row.level_to = row.level_from + (day % 3 == 0 ? 1 : 0);
            row.experience = row.seconds * (2 + (day * 7) % 9);
            row.gold_from = 1000 + day * 50;
            row.gold_to = row.gold_from + row.seconds / 4;
            row.kills = static_cast<int32_t>(row.seconds / 90);
            row.deaths = day % 4 == 0 ? 1 : 0;
            row.killed = "Grey Wolf " + std::to_string(row.kills * 2 / 3) + ", Cave Bat " +
                         std::to_string(row.kills - row.kills * 2 / 3);
            row.skills = day % 3 == 0 ? "Mining 11>12" : "";
            row.maps = "Underground " + std::to_string(row.seconds * 3 / 4) + ", Dawnmere " +
                       std::to_string(row.seconds / 4);
            sessionhistory::g_store.AddOrMerge(row);
        }
    }
}

// A module ran into an error, and the last run crashed: a safe start.
void FaultAndSafeStart() {
    const auto hold = internal::LockHost();
    if (ashen::Module* module = internal::ModuleNamed("Session History"))
        internal::Guarded(*module, "OnTick", [] { throw std::runtime_error("broken"); });
    platform::WriteWhole("Tarnwick.crashed", "the game crashed (C0000005 at Game.exe+0x1234)\n", false);
    internal::detail::ForgetCrashState();
    internal::SafeStart();
}

const std::vector<ModulePicture> kPictures = {
    {"settings.png", "Settings", nullptr},
    {"this-session.png", "This session", nullptr},
    {"skill-goals.png", "This session", &SkillGoals},
    {"session-window.png", nullptr, [] { SwitchSessionWindow(true); }},
    {"past-sessions.png", "Past sessions", &PastSessions},
    {"sdk-status-safe-start.png", "SDK Status", &FaultAndSafeStart},
};

class ModulePictures : public ashen::test::PictureSession {
protected:
    // The client's data tables, and skill goals for Mining and Fishing.
    void BeforeStart() override {
        const std::string data = m_folder / "Data/";
        platform::MakeFolder(data);
        ashen::sim::WriteClientData(data);
        ashen::data::SetFolder(data);
        platform::WriteWhole("Tarnwick.ini",
                             "[Session]\r\ngoals.rows = 2\r\ngoals0 = 0|15|0|0|11500|Mining\r\n"
                             "goals1 = 1|5|0|0|2100|Fishing\r\n",
                             false);
    }

    // The fake world as the modules see it before the pictures.
    void PlayWorld() {
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        Play(1000);
        m_game.HideConnectionMenu();
        // Wren in the world: a quarter of an hour of mining, an ore a minute.
        ashen::sim::FakeCharacter wren{.name = "Wren", .server = "Dawnmere"};
        wren.carried = {{.name = "Ore", .count = 5},
                        {.name = "Gold", .count = 250, .type = 119},
                        {.name = "Pouch", .inside = {{.name = "Gem", .count = 3}}}};
        wren.worn[6] = {.name = "Short Sword"};
        m_game.PlayCharacter(wren);
        m_game.SetLevel(12, 5000);
        std::vector<int32_t> table;
        for (int level = 0; level <= 103; ++level) table.push_back(level * 1000);
        m_game.SetSkillTable(table);
        m_game.SetSkill(0, "Mining", 12, 11500);
        m_game.SetSkill(1, "Fishing", 3, 2100);
        Play(2000);
        const uint32_t ore = Carried("Ore");
        const uint32_t gem = Carried("Gem");
        for (int minute = 1; minute <= 15; ++minute) {
            Play(60000, 250);
            m_game.SetStack(ore, 5 + minute);
            if (minute % 4 == 0) m_game.SetStack(gem, 3 + minute / 4);
            m_game.SetSkill(0, "Mining", 12, 11500 + minute * 40);
            m_game.SetLevel(12, 5000 + minute * 180);
        }
        Play(2000);
    }
    static uint32_t Carried(const std::string& name) {
        for (const ashen::game::Item& item : ashen::game::ContainerContents(ashen::game::PlayerObjectId(), 3))
            if (item.name == name) return item.objectId;
        return 0;
    }
};

TEST_F(ModulePictures, OnePicturePerLine) {
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before, picture.page ? 300000 : 30000);
}

}  // namespace
