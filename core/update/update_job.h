// The update job: a thread that looks at the update site 30 seconds after
// the start and then three hours after each look, and installs a newer main
// library (in place of "Tarnwick.dll", keeping the running build as
// "Tarnwick.previous.dll") or a changed loader (in place of "steam_api.dll",
// used from the next start of the game), each only once its signature, size
// and SHA-256 hold. "Tarnwick.update.txt" remembers a build that did not
// start and the build that the job installed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/update/build_watch.h"
#include "core/update/transfers.h"

namespace ashen::internal {

// Ends the update thread; null when none runs.
extern std::shared_ptr<StopEvent> g_stopEvent;

// Starts the update thread once (the start sequence).
void StartUpdates();
// Asks the update thread to end and returns at once (the stop sequence).
void StopUpdates();

}  // namespace ashen::internal

namespace ashen::update_logic {

using StateMap = std::map<std::string, std::string>;

// What the thread needs of the loader's block, read when the job starts.
struct JobStart {
    std::string installed;  // the installed main library's path
    uint32_t reloads = 0;   // 0: started with the game
    int64_t fellBack = 0;   // the loader's named value "fell_back"
};

// The thread's body.
void UpdateLoop(internal::StopEvent& stopEvent, const JobStart& start);
// One look for updates.
void Check(const Places& places, internal::StopEvent& stopEvent);
// The state file's keys and values; empty when it is missing or unreadable.
StateMap ReadStateFile(const Places& places);
// Writes the state file whole; failures are logged.
void WriteStateFile(const Places& places, const StateMap& map);
// The installed loader's identity code in the loader file's bytes, in lower
// case; empty when it carries none.
std::string LoaderCode(const std::string& bytes);

namespace detail {
// Waits up to `ms` for every update thread to end; false when one still runs.
bool WaitForUpdateEnd(uint32_t ms);
// Stops the job, waits for its thread and forgets the status, as a new load
// of the library does.
void ForgetUpdates();
}  // namespace detail

}  // namespace ashen::update_logic
