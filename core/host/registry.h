// The registry of module factories, the host's record of each module, the
// host lists in host order, the lookups over them and the host lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/sdk.h"
#include "core/settings/schema.h"

namespace ashen::internal {

// Makes a new module, owned by the caller.
using ModuleFactory = Module* (*)();

// Registers a module's factory; called from its source's static
// initialisation. `key` places it in the fixed registration order (the
// module's name in that list); keys not in the list follow the listed ones,
// in the order they registered. Takes no lock.
void RegisterFactory(ModuleFactory factory, const char* key);

// The factory of a module class, for RegisterFactory:
//   RegisterFactory(&MakeModule<BankSearch>, "BankSearch");
template <class M>
Module* MakeModule() {
    return new M;
}

// The registered factories in registration order.
std::vector<ModuleFactory> Factories();

// The host's record of one module; moved into the host list, never copied.
struct Entry {
    Entry() = default;
    Entry(Entry&&) = default;
    Entry& operator=(Entry&&) = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    Module* module = nullptr;  // not owned
    std::string name;
    std::string title;
    std::string group;
    std::string description;
    std::vector<std::string> formerNames;
    int32_t menuOrder = 100;
    int32_t runOrder = 1000;
    int32_t kind = 1;
    settings::Schema schema;
    bool hasSwitch = false;
    bool wasOn = false;
};

// The host lock: one recursive mutex for the process.
std::recursive_mutex& HostMutex();
// Takes the host lock; it is released when the answer goes.
std::unique_lock<std::recursive_mutex> LockHost();

// The modules and their Entries in host order, parallel lists. Read and
// written under the host lock or on the game's thread inside the tick.
std::vector<Module*>& Modules();
std::vector<Entry>& Entries();

// Asks the module what it is ("saying what it is"), filling `entry` step by
// step under the guard. A fault keeps what was asked before it.
void FillEntry(Entry& entry);
// The pieces of a comma list, trimmed of blanks, empty pieces left out.
std::vector<std::string> SplitFormerNames(const char* text);
// Moves the entries (and their modules) into the host lists in host order:
// ascending run order, equal run orders in the order given.
void TakeIntoHost(std::vector<Entry> entries);

// The first Entry of `module`; null when it is not hosted.
Entry* EntryOf(const Module* module);
// The Entry's title; null when the module is not hosted.
const char* TitleOf(const Module* module);
// The Entry's kind; 1 when the module is not hosted.
int KindOf(const Module* module);
std::vector<Module*> AllModules();
// The module known by `name`: by name, else by former name, else by title,
// each the first in host order; case matters. Null when none.
Module* ModuleNamed(std::string_view name);
// The module's name in log lines, asked under the guard; its title when the
// question faults.
std::string LogNameOf(Module& module);
// Under the host lock, switches off for `owner` every module of kind 5, then
// 3, then 4 (each kind in host order) that is on, except `keep`.
void SwitchOffOthers(const sdk::Owner& owner, Module* keep);

}  // namespace ashen::internal
