// Creating the modules at the first tick, loading their settings and the
// learned stores, saving them, and the end of the session.
#pragma once

namespace ashen::internal {

struct Entry;

extern bool g_modulesCreated;

// Runs once per load of the library, at the first tick, under the host lock.
void CreateModules();
// Loads the learned stores and every module's settings.
void LoadIntoModules();
// Reads the module's declared values from its section, then its OnLoad.
void LoadInto(Entry& entry);
// Saves every module's settings, the host's notes and the learned stores, and
// hands the changed files to the file writer.
void SaveSettings(bool atStop);
// The end of the session when the game closes its window; once per process.
void Shutdown();
// Lets Shutdown run again (see detail::ForgetSession).
void ForgetShutdown();

}  // namespace ashen::internal
