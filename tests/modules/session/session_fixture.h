// What the session group's tests share: the system over the fake client with
// the notices queue emptied and the stores the session modules write built
// afresh, a character to play, and reading a module's status.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/data/tables.h"
#include "core/host/registry.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "learned/sessionhistory.h"
#include "learned/worldgraph.h"
#include "modules/session/notices.h"
#include "sim/kit/client_data.h"
#include "sim/kit/fake_game.h"
#include "tests/support/learned_stores.h"
#include "tests/support/module_session.h"
#include "tools/record_writer.h"
#include "tests/support/test_support.h"

namespace session_test {

using ashen::test::Has;

class SessionModules : public ashen::test::ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        // The client's data folder with its tables read, and a Skills table
        // of its own: Mining (Strength), Fishing (Dexterity), Alchemy.
        const std::string data = m_folder / "Data/";
        ashen::platform::MakeFolder(data);
        ashen::sim::WriteClientData(data);
        ashen::tools::WriteRecordFile(data + "Data13",
                                      {ashen::tools::Record().Text("name", "Mining").Int("attrib", 1),
                                       ashen::tools::Record().Text("name", "Fishing").Int("attrib", 3),
                                       ashen::tools::Record().Text("name", "Alchemy").Int("attrib", 0)},
                                      16);
        ashen::data::SetFolder(data);
        ashen::data::RecordTable(ashen::data::kObjectTypes);
        // One settings profile for every character: "Tarnwick.ini".
        ashen::platform::WriteWhole("Tarnwick.profile", "Default\n0\nv2\n", false);
        ashen::notices::g_pending.clear();
        ashen::notices::g_recent.clear();
        ashen::test::Rebuild(sessionhistory::g_store);
        ashen::test::Rebuild(worldgraph::g_store);
    }
    void TearDown() override {
        ModuleSession::TearDown();
        ashen::notices::g_pending.clear();
        ashen::notices::g_recent.clear();
    }

    // Wren of Dawnmere in the world at level 12 with 5000 experience: ore,
    // 250 gold and a pouch holding gems, a sword worn; Mining at 12 and
    // Fishing at 3.
    static ashen::sim::FakeCharacter Wren() {
        ashen::sim::FakeCharacter wren{.name = "Wren", .server = "Dawnmere"};
        wren.carried = {{.name = "Ore", .count = 5},
                        {.name = "Gold", .count = 250, .type = 119},
                        {.name = "Pouch", .inside = {{.name = "Gem", .count = 3}}}};
        wren.worn[6] = {.name = "Short Sword"};
        return wren;
    }
    void Enter(const ashen::sim::FakeCharacter& character, int32_t level = 12, uint32_t experience = 5000) {
        m_game.PlayCharacter(character);
        m_game.SetLevel(level, experience);
    }

    std::string StatusOf(const std::string& name) {
        ashen::Module* module = Hosted(name);
        if (!module) return "<no module " + name + ">";
        const auto hold = ashen::internal::LockHost();
        return module->StatusText();
    }
};

}  // namespace session_test
