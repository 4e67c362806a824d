#include "core/host/creation.h"
#include "core/host/crash.h"
#include "core/host/freeze.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files/seen.h"
#include "core/files/writer.h"
#include "core/host/cost.h"
#include "core/host/guard.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/net/message.h"
#include "core/net/taps.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "core/settings/save.h"
#include "core/data/item_kinds.h"
#include "core/data/tables.h"
#include "core/host/carried.h"
#include "core/overlay/hotkeys.h"

namespace ashen::internal {

bool g_modulesCreated = false;

namespace {

bool g_shutDown = false;

struct WorldStores {
    WorldLoad load = nullptr;
    WorldSave save = nullptr;
    WorldSaveStep step = nullptr;
    WorldForget forget = nullptr;
};

// A save in turns under way: the next store's turn.
struct SaveTurns {
    bool underWay = false;
    size_t next = 0;
};
SaveTurns g_saveTurns;

// Built on first use, so it exists before the registration whatever the
// order of static initialisation.
WorldStores& TheWorldStores() {
    static WorldStores stores;
    return stores;
}

constexpr const char* kWorldLoad = "reading what was learned about the world";

// The load of the settings files and the learned stores begun at the start:
// shared by the game's thread and the thread that reads them.
struct LoadAhead {
    std::mutex lock;
    std::condition_variable changed;
    enum class Stage { kWaiting, kReading, kDone, kDropped } stage = Stage::kWaiting;
    // The game's thread waits for it (a held thread then begins).
    bool waitedFor = false;
    bool holdUntilWaitedFor = false;
    // What the reading made, for the first tick: the files as it read them,
    // the profiles as "Tarnwick.profile" gives them, the log lines of the
    // settings' load and of the stores', and what escaped the settings' load.
    files::SeenFiles seen;
    settings::Profile profiles;
    std::vector<log::HeldLine> settingsLines;
    std::vector<log::HeldLine> worldLines;
    std::exception_ptr escaped;
};

// Set at the start, taken by the first tick (game's thread).
std::shared_ptr<LoadAhead> g_loadAhead;
// The log lines of the stores read ahead, until the first tick's load of the
// modules writes them where its own load of the stores would have.
std::optional<std::vector<log::HeldLine>> g_worldLinesAhead;
bool g_loadAheadOnThread = true;
bool g_holdLoadAhead = false;

// What CreateModules and LoadIntoModules do first with the files, made
// ahead: the profile file, the settings files, the stores.
void ReadAhead(LoadAhead& ahead) {
    try {
        const log::HoldLines hold(ahead.settingsLines);
        ahead.profiles = ProfilesFromFile(std::move(ahead.profiles), &ahead.seen);
        UseProfileFile(ahead.profiles.m_active, &ahead.seen);
    } catch (...) {
        ahead.escaped = std::current_exception();
        return;
    }
    const log::HoldLines hold(ahead.worldLines);
    GuardedAside(kWorldLoad, [] {
        if (const WorldLoad load = TheWorldStores().load) load();
    });
}

// Reads the files for a load the caller made its own (its stage is
// kReading), then marks it done.
void ReadThrough(LoadAhead& ahead, std::unique_lock<std::mutex>& hold) {
    hold.unlock();
    ReadAhead(ahead);
    hold.lock();
    ahead.stage = LoadAhead::Stage::kDone;
    ahead.changed.notify_all();
}

// The game's thread waits until the thread that reads is done.
void AwaitReading(LoadAhead& ahead, std::unique_lock<std::mutex>& hold) {
    ahead.waitedFor = true;
    ahead.changed.notify_all();
    ahead.changed.wait(hold, [&ahead] { return ahead.stage != LoadAhead::Stage::kReading; });
}

// The game's thread: the load done, whoever made it.
void Finish(LoadAhead& ahead) {
    std::unique_lock<std::mutex> hold(ahead.lock);
    if (ahead.stage != LoadAhead::Stage::kWaiting) {
        AwaitReading(ahead, hold);
        return;
    }
    ahead.stage = LoadAhead::Stage::kReading;
    ReadThrough(ahead, hold);
}

// The first tick takes what was read ahead, its log lines written and what
// it found to put aside put aside now; false, taking nothing, when a file
// changed on disk since it was read.
bool TakeLoadAhead(LoadAhead& ahead) {
    if (files::AnyChangedSince(ahead.seen)) return false;
    g_profiles = ahead.profiles;
    log::WriteHeld(ahead.settingsLines);
    settings::SettleLoad();
    if (ahead.escaped) std::rethrow_exception(ahead.escaped);
    g_worldLinesAhead = std::move(ahead.worldLines);
    return true;
}

// Lets go of what the read ahead left in the settings and the stores, for a
// load made again from the files as they are now.
void ForgetLoadAheadRead() {
    settings::ForgetWorldLoad();
    if (const WorldForget forget = TheWorldStores().forget) forget();
}

}  // namespace

void RegisterWorldStores(WorldLoad load, WorldSave save, WorldSaveStep step, WorldForget forget) {
    TheWorldStores() = {load, save, step, forget};
}

void StartLoadAhead() {
    detail::ForgetLoadAhead();
    auto ahead = std::make_shared<LoadAhead>();
    ahead->profiles = g_profiles;
    ahead->holdUntilWaitedFor = g_holdLoadAhead;
    g_loadAhead = ahead;
    if (!g_loadAheadOnThread) return;
    RunOnThread([ahead] {
        std::unique_lock<std::mutex> hold(ahead->lock);
        // The first tick or a stop came first.
        if (ahead->stage != LoadAhead::Stage::kWaiting) return;
        ahead->stage = LoadAhead::Stage::kReading;
        ahead->changed.wait(hold, [&ahead] { return !ahead->holdUntilWaitedFor || ahead->waitedFor; });
        ReadThrough(*ahead, hold);
    });
}

void FinishLoadAhead() {
    if (g_loadAhead) Finish(*g_loadAhead);
}

void DropLoadAhead() {
    const std::shared_ptr<LoadAhead> ahead = std::exchange(g_loadAhead, nullptr);
    if (!ahead) return;
    std::unique_lock<std::mutex> hold(ahead->lock);
    if (ahead->stage == LoadAhead::Stage::kWaiting)
        ahead->stage = LoadAhead::Stage::kDropped;
    else
        AwaitReading(*ahead, hold);
}

void detail::LoadAheadOnThread(bool onThread) { g_loadAheadOnThread = onThread; }

void detail::HoldLoadAheadUntilWaitedFor(bool hold) { g_holdLoadAhead = hold; }

bool detail::WaitForLoadAhead(uint32_t ms) {
    if (!g_loadAhead) return true;
    LoadAhead& ahead = *g_loadAhead;
    std::unique_lock<std::mutex> hold(ahead.lock);
    return ahead.changed.wait_for(hold, std::chrono::milliseconds(ms), [&ahead] {
        return ahead.stage == LoadAhead::Stage::kDone || ahead.stage == LoadAhead::Stage::kDropped;
    });
}

void detail::ForgetLoadAhead() {
    DropLoadAhead();
    g_worldLinesAhead.reset();
}

void CreateModules() {
    g_modulesCreated = true;
    g_lastSave = platform::TickCount();
    SetCrashCallback();

    RunOnThread([folder = data::Folder(), recipes = data::RecipeTablesNow()] {
        const uint64_t began = platform::TickCount();
        data::Preload(folder);
        data::PreloadCrafts(recipes);
        log::Info("the game's data tables were read ahead in %llu ms, on a thread of their own",
                  static_cast<unsigned long long>(platform::TickCount() - began));
    });

    LastSessionText();

    const std::shared_ptr<LoadAhead> ahead = std::exchange(g_loadAhead, nullptr);
    if (ahead) Finish(*ahead);
    if (!ahead || !TakeLoadAhead(*ahead)) {
        if (ahead) ForgetLoadAheadRead();
        ReadProfileFile();
        UseActiveProfileFile();
    }
    log::Info("settings profile: %s", g_profiles.m_active.c_str());

    SetFaultCleanup(&CleanUpAfter);

    std::vector<Entry> entries;
    for (ModuleFactory factory : Factories()) {
        Module* module = factory();
        if (!module) continue;
        Entry entry;
        entry.module = module;
        FillEntry(entry);
        if (entry.name.empty()) entry.name = entry.title;
        for (const Entry& earlier : entries)
            if (earlier.name == entry.name)
                log::Error(
                    "two modules are known as \"%s\" (%s and %s): they share one settings section, and only the "
                    "first is found by that name",
                    entry.name.c_str(), earlier.title.c_str(), entry.title.c_str());
        for (const std::string& former : entry.formerNames)
            settings::AddLegacySource(entry.name.c_str(), former.c_str());
        entries.push_back(std::move(entry));
    }
    TakeIntoHost(std::move(entries));

    LoadIntoModules();
    for (const Entry& entry : Entries()) log::Info("module loaded: %s", entry.title.c_str());
    GuardedCore("starting safely", [] { SafeStart(); });
    net::AddMessageHandler([](const net::Message& message) { DispatchMessage(message); });
    net::AddSentHandler([](const unsigned char* data, unsigned size) { DispatchFlush(data, size); });
}

void LoadIntoModules() {
    ReadCarried();
    if (g_worldLinesAhead) {
        // The stores were read ahead: their lines come where the load's would.
        log::WriteHeld(*g_worldLinesAhead);
        g_worldLinesAhead.reset();
    } else {
        GuardedCore(kWorldLoad, [] {
            if (const WorldLoad load = TheWorldStores().load) load();
        });
    }
    for (Entry& entry : Entries()) LoadInto(entry);
    GuardedCore("ending what was on for automation only", [] { EndAutomationLeftovers(); });
}

void LoadInto(Entry& entry) {
    if (!entry.module) return;
    Guarded(*entry.module, "OnLoad", [&entry] {
        Config section(entry.name);
        for (const settings::Entry& e : entry.schema.m_entries) settings::LoadEntry(section, e);
        for (const settings::Entry& e : entry.schema.m_entries)
            if (e.m_kind == settings::Kind::Hotkey && e.IntValue())
                overlay::DeclareHotkey(entry.title.c_str(), e.IntValue());
        entry.module->OnLoad(section);
    });
}

namespace {

// Every module's settings and the host's notes, into the settings store.
void SaveModuleSettings() {
    for (Entry& entry : Entries()) {
        if (!entry.module) continue;
        Guarded(*entry.module, "OnSave", [&entry] {
            Config section(entry.name);
            for (const settings::Entry& e : entry.schema.m_entries) settings::SaveEntry(section, e);
            entry.module->OnSave(section);
        });
    }
    GuardedCore("noting what is on for automation only", [] { NoteOnForAutomation(); });
    GuardedCore("noting what is on for the player", [] { NoteOnForPlayer(); });
}

}  // namespace

void SaveSettings(bool atStop) {
    FinishLoadAhead();
    WorkTimer timer("saving the settings");
    g_saveTurns = SaveTurns();
    SaveModuleSettings();
    GuardedCoreTimed("writing what was learned about the world", [atStop] {
        if (const WorldSave save = TheWorldStores().save) save(sdk::MsSinceStart(), atStop);
    });
    settings::SaveAll();
}

void StartSaveInTurns() {
    FinishLoadAhead();
    WorkTimer timer("saving the settings");
    SaveModuleSettings();
    if (!g_saveTurns.underWay) g_saveTurns = SaveTurns{true, 0};
}

bool SaveInTurnsUnderWay() { return g_saveTurns.underWay; }

void SaveInTurns() {
    if (!g_saveTurns.underWay) return;
    bool more = false;
    GuardedCoreTimed("writing what was learned about the world", [&more] {
        if (const WorldSaveStep step = TheWorldStores().step)
            more = step(sdk::MsSinceStart(), g_saveTurns.next, kSaveTurnMs);
    });
    if (more) return;
    g_saveTurns = SaveTurns();
    settings::SaveAll();
}

std::vector<Preset>& Presets() {
    static std::vector<Preset> presets;
    return presets;
}

std::vector<ResolvedRow> ResolvePreset(const Preset& preset) {
    std::vector<ResolvedRow> rows;
    for (const PresetRow& row : preset.rows) {
        Module* module = ModuleNamed(row.module ? row.module : "");
        Entry* entry = module ? EntryOf(module) : nullptr;
        if (!entry) continue;
        const settings::Entry* setting = nullptr;
        for (const settings::Entry& e : entry->schema.m_entries)
            if (e.m_key == (row.key ? row.key : "")) {
                setting = &e;
                break;
            }
        if (setting && setting->m_kind == settings::Kind::List) continue;
        rows.push_back({entry, &row, setting});
    }
    return rows;
}

const Preset* FindPreset(const std::string& name) {
    for (const Preset& preset : Presets())
        if (name == (preset.name ? preset.name : "")) return &preset;
    return nullptr;
}

bool ApplyPreset(const std::string& name) {
    const Preset* preset = FindPreset(name);
    if (!preset) return false;
    const auto hold = LockHost();
    SaveSettings(false);
    std::vector<Entry*> changed;
    for (const ResolvedRow& row : ResolvePreset(*preset)) {
        Config(row.entry->name).SetText(row.row->key ? row.row->key : "", row.row->value ? row.row->value : "");
        if (std::find(changed.begin(), changed.end(), row.entry) == changed.end()) changed.push_back(row.entry);
    }
    for (Entry* entry : changed) LoadInto(*entry);
    SaveSettings(false);
    log::Info("settings profile: the preset %s was laid over %s (%d modules)", preset->title ? preset->title : "",
              g_profiles.m_active.c_str(), static_cast<int>(changed.size()));
    return true;
}

void ResetModuleSettings(Entry& entry) {
    if (!entry.module) return;
    const auto hold = LockHost();
    if (HasFaulted(entry.module)) return;
    if (SwitchOf(*entry.module).isOn) sdk::SwitchOff(*entry.module, sdk::UserOwner());
    Config(entry.name).Forget();
    LoadInto(entry);
    log::Info("%s: its settings were put back to what it starts with", entry.title.c_str());
}

void ForgetShutdown() {
    g_shutDown = false;
    g_saveTurns = SaveTurns();
}

void Shutdown() {
    if (g_shutDown) return;
    g_shutDown = true;
    NoteCleanStop();
    const auto hold = LockHost();
    g_sessionEnd = "closed";
    // Before the first tick nothing was learned or set: what was read ahead
    // is let go, as at a stop, and the files stay as they are.
    if (g_modulesCreated)
        SaveSettings(true);
    else
        DropLoadAhead();
    for (Module* module : Modules()) {
        if (!module) continue;
        Guarded(*module, "OnShutdown", [module] { module->OnShutdown(); });
        sdk::detail::ModuleGone(module);
    }
    const int faulted = static_cast<int>(FaultedCount());
    log::Info("session ended after %s, %d module%s switched off after an error", DurationText().c_str(), faulted,
              faulted == 1 ? "" : "s");
    files::Flush(15000);
}

}  // namespace ashen::internal
