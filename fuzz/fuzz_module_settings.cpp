// Fuzzes each module's settings as the profile's file holds them: whatever
// a section holds is loaded, saved, and loaded and saved again.
//
// The input's first byte picks a registered module; the rest is the text of
// the main settings file, its lines before any heading in the module's own
// section (other sections, such as those of the recorders the Knowledge
// module hosts, may follow). A module made afresh loads it as the host does
// (its declared settings, then its OnLoad) and saves (its declared
// settings, then its OnSave); the sections as they then stand are written
// out as the file's text and read back by another module made afresh.
//
// The modules load over the fake client's small world.
//
// Checked: the second save writes exactly what the first wrote; the first
// save's text reads back as a settings file; no log line holds a line
// break.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings/config.h"
#include "core/settings/ini.h"
#include "fuzz/module_world.h"
#include "learned/effects.h"
#include "modules/items/accounts.h"
#include "modules/bestiary/drops_recorder.h"
#include "modules/map/players_recorder.h"
#include "modules/map/rare_watch.h"
#include "modules/map/sightings_recorder.h"
#include "modules/map/stations_recorder.h"
#include "modules/combat/use_recorder.h"

namespace {

using namespace ashen;
using fuzz::Check;
using settings::Sections;

constexpr const char* kWorldMark = "\n==== world ====\n";

// What the modules keep outside themselves, as at the library's start.
void ForgetShared() {
    effects::TheBoard() = effects::Board{};
    accounts::g_slotNames = {};
    drops::detail::Forget();
    players_recorder::detail::Forget();
    rare_watch::detail::Forget();
    sightings_recorder::detail::Forget();
    stations_recorder::detail::Forget();
    uses::detail::Forget();
}

// The settings as the file holds them: main sections, then world sections.
void Put(const Sections& main, const Sections& world) {
    settings::g_mainSections = main;
    settings::g_worldSections.clear();
    for (const auto& [name, keys] : world) settings::g_worldSections[name].keys = keys;
    settings::g_asLoaded.clear();
}

// The settings as they stand, written as the files would hold them.
std::string Written() {
    std::string text;
    for (const auto& [name, keys] : settings::g_mainSections)
        if (!keys.empty()) settings::WriteSection(text, name, keys);
    text += kWorldMark;
    for (const auto& [name, section] : settings::g_worldSections)
        if (!section.keys.empty()) settings::WriteSection(text, name, section.keys);
    return text;
}

// A module made afresh loads the settings and saves them.
std::string LoadAndSave(internal::ModuleFactory factory) {
    fuzz::Hosted module(factory);
    module.Load();
    module.Save();
    return Written();
}

// Reads back what Written wrote.
void ReadBack(const std::string& text) {
    const size_t mark = text.find(kWorldMark);
    Check(mark != std::string::npos);
    Sections main, world;
    const std::string mainText = text.substr(0, mark), worldText = text.substr(mark + std::string(kWorldMark).size());
    Check(mainText.empty() || settings::ParseIniText(mainText, main) == settings::kIniRead);
    Check(worldText.empty() || settings::ParseIniText(worldText, world) == settings::kIniRead);
    Put(main, world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ForgetLogAtEnd forget(fuzz::Folder("tarnwick-fuzz-module-settings"));
    if (size == 0) return 0;
    const auto& [name, factory] = fuzz::Registered()[data[0] % fuzz::Registered().size()];
    static fuzz::World world;
    world.Restart();
    ForgetShared();
    Sections main;
    settings::ParseIniText("[" + name + "]\r\n" + std::string(reinterpret_cast<const char*>(data + 1), size - 1), main);
    Put(main, {});
    const std::string first = LoadAndSave(factory);
    ReadBack(first);
    const std::string second = LoadAndSave(factory);
    Check(second == first);
    fuzz::CheckLogLines();
    Put({}, {});
    ForgetShared();
    return 0;
}
