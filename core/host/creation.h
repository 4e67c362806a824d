// Creating the modules at the first tick, loading their settings and the
// learned stores, saving them, and the end of the session.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::settings {
struct Entry;
}

namespace ashen::internal {

struct Entry;

// One setting of a preset.
struct PresetRow {
    const char* module;
    const char* key;
    const char* value;
};

// A named set of settings that can be laid over the active profile.
struct Preset {
    const char* name;
    const char* title;  // shown in the log line
    const char* word;
    std::vector<PresetRow> rows;
};

// The presets; nothing in the system adds one.
std::vector<Preset>& Presets();

// A preset's row that applies: the hosted module's Entry, the row, and the
// declared setting of its key (null when the module reads the key itself).
struct ResolvedRow {
    Entry* entry;
    const PresetRow* row;
    const settings::Entry* setting;
};
// The rows of the preset whose module is hosted, lists left out.
std::vector<ResolvedRow> ResolvePreset(const Preset& preset);
// The first preset named `name` (byte for byte); null when none is.
const Preset* FindPreset(const std::string& name);
// Lays the preset `name` over the active profile and saves; false when no
// preset has that name. Takes the host lock.
bool ApplyPreset(const std::string& name);
// Puts the module's settings back to what it starts with, switching it off
// first when it is on; nothing for a module that faulted. Takes the host lock.
void ResetModuleSettings(Entry& entry);

// The load and save of what was learned about the world, which the learned
// stores hand to the host when the library starts (at static
// initialisation); the host calls them with the modules' settings. Until
// then there is nothing to load or save.
using WorldLoad = void (*)();
using WorldSave = void (*)(uint64_t now, bool force);
// One frame's turn of the save, within `budgetMs` of the game's thread;
// false once every store had its turn (see learned::SaveStoreInTurn).
using WorldSaveStep = bool (*)(uint64_t now, size_t& next, double budgetMs);
// Lets go of every store's rows, as a new load of the library finds them, for
// a load made again from files read anew.
using WorldForget = void (*)();
void RegisterWorldStores(WorldLoad load, WorldSave save, WorldSaveStep step, WorldForget forget);

extern bool g_modulesCreated;

// The settings files and the learned stores are read ahead of the first
// tick, on a thread of their own begun by the start sequence, and handed
// over to the first tick finished; a first tick that comes before the
// thread has begun reads them itself, one that comes while it reads waits
// for it. Until the first tick nothing of the game's thread touches what the
// thread reads, unless it finishes the load first. The read leaves the disk
// as it is: a file it found making no sense is put aside, with its log line,
// when the first tick takes the load. A file changed on disk since it was
// read makes the first tick read them all again itself.
void StartLoadAhead();
// Waits for the load begun at the start, or makes it here when its thread
// has not begun it; nothing when there is none. What it read stays for the
// first tick to take. The game's thread calls it before it touches the
// settings or the stores ahead of the first tick (a save, a stop).
void FinishLoadAhead();
// A stop before the first tick: a load whose thread has not begun it is not
// made; one under way is waited for. Nothing of it is handed over, and the
// files stay as they are.
void DropLoadAhead();

// Runs once per load of the library, at the first tick, under the host lock.
void CreateModules();
// Loads the learned stores and every module's settings.
void LoadIntoModules();
// Reads the module's declared values from its section, then its OnLoad.
void LoadInto(Entry& entry);
// Saves every module's settings, the host's notes and the learned stores, and
// hands the changed files to the file writer; a save in turns under way ends.
void SaveSettings(bool atStop);
// What a frame of a save in turns gives the learned stores' parts of the
// game's thread, in milliseconds.
inline constexpr double kSaveTurnMs = 0.5;
// The periodic save, spread over frames: every module's settings and the
// host's notes now; then, at each SaveInTurns, the learned stores hand the
// file writer what changed, within kSaveTurnMs of the frame; after the last,
// the changed files are handed. A save in turns under way goes on where it
// is: it is not begun again before it handed the files.
void StartSaveInTurns();
// The next turn of a save in turns; nothing when none is under way.
void SaveInTurns();
bool SaveInTurnsUnderWay();
// The end of the session when the game closes its window; once per process.
// Before the first tick it saves nothing: what was read ahead is let go, as
// at a stop.
void Shutdown();
// Lets Shutdown run again (see detail::ForgetSession).
void ForgetShutdown();

namespace detail {
// For tests. Whether the start's load of the files runs on a thread of its
// own (true at first); without one, the first tick makes it.
void LoadAheadOnThread(bool onThread);
// The thread, once it has begun the load, waits with it until the game's
// thread waits for the load: the first tick then always comes while the
// thread reads.
void HoldLoadAheadUntilWaitedFor(bool hold);
// Waits at most `ms` until the load begun at the start is done; true when it
// is, or when there is none.
bool WaitForLoadAhead(uint32_t ms);
// Drops the load and what it read (see ForgetSession).
void ForgetLoadAhead();
}  // namespace detail

}  // namespace ashen::internal
