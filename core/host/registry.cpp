/*
 * Collects module factories as their sources register them and hands them out in a fixed order:
 * names listed in kRegistrationOrder by their position, then all others in registration order.
 * TakeIntoHost orders the made modules by run order, keeping the previous order among equals, and
 * appends them to the process-wide module and entry lists. EntryOf, ModuleNamed and the other
 * lookups walk those entry lists from the start. The host lock, the lists and the registrations
 * live in function statics, so each exists whenever it is first asked for.
 */
#include "core/host/registry.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "core/host/guard.h"
#include "core/host/switches.h"

namespace ashen::internal {

namespace {

// The order in which the system's modules register, whatever the order in
// which the linker runs their sources' static initialisers. The host order
// keeps this order among modules of equal run order.
constexpr const char* kRegistrationOrder[] = {
    "Window",      "Wealth",     "VaultRecorder", "TownsfolkRecorder", "TargetFrame",     "SessionStats",
    "SessionHistory", "SdkStatus", "RareWatch",   "PlayersRecorder",   "Notices",         "Markers",
    "Map",         "Knowledge",  "GuildVaults",   "GuildHall",         "GuildRoster",     "GameDataBrowser",
    "DeathLog",    "ContainerPeek", "CastOverlay", "BuffBar",          "BestiaryPage",    "BankSearch",
    "Accounts",
};

// Position in the table; a null or unlisted key gets the table's size, 25, so it goes after every
// listed one. Example: "Map" gets 12.
size_t RankOf(const char* key) {
    const std::string_view wanted = key ? key : "";
    for (size_t i = 0; i < std::size(kRegistrationOrder); ++i) {
        if (wanted == kRegistrationOrder[i]) return i;
    }
    return std::size(kRegistrationOrder);
}

struct Registration {
    ModuleFactory factory;
    size_t rank;
};

// Built on first use, so it exists before the first registration whatever
// the order of static initialisation.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> registrations;
    return registrations;
}

// Null becomes an empty string.
std::string Copy(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

// The rank is worked out once, when the factory registers.
void RegisterFactory(ModuleFactory factory, const char* key) { Registrations().push_back({factory, RankOf(key)}); }

std::vector<ModuleFactory> Factories() {
    // Sorts a copy, so the stored registrations keep their order; the stable sort keeps
    // registration order among equal ranks.
    std::vector<Registration> ordered = Registrations();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Registration& a, const Registration& b) { return a.rank < b.rank; });
    std::vector<ModuleFactory> factories;
    factories.reserve(ordered.size());
    for (const Registration& registration : ordered) factories.push_back(registration.factory);
    return factories;
}

// The lock and the lists are never destroyed: at process exit the modules
// stay as they are, and no destructor runs under the loader lock.
std::recursive_mutex& HostMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// The mutex is recursive, so a thread already holding it can lock it again.
std::unique_lock<std::recursive_mutex> LockHost() { return std::unique_lock<std::recursive_mutex>(HostMutex()); }

std::vector<Module*>& Modules() {
    static auto* modules = new std::vector<Module*>;
    return *modules;
}

std::vector<Entry>& Entries() {
    static auto* entries = new std::vector<Entry>;
    return *entries;
}

// Example: " Old, , Older " gives {"Old", "Older"}: spaces are trimmed and empty pieces dropped;
// null gives none.
std::vector<std::string> SplitFormerNames(const char* text) {
    std::vector<std::string> names;
    const std::string_view all = text ? text : "";
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(',', start);
        std::string_view piece = all.substr(start, comma == std::string_view::npos ? all.npos : comma - start);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (!piece.empty()) names.emplace_back(piece);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

void FillEntry(Entry& entry) {
    Module& module = *entry.module;
    // Every call into the module runs inside Guarded.
    Guarded(module, "saying what it is", [&] {
        entry.title = Copy(module.Title());
        entry.name = Copy(module.Name());
        entry.group = Copy(module.Group());
        entry.menuOrder = module.MenuOrder();
        entry.description = Copy(module.Description());
        entry.runOrder = module.RunOrder();
        entry.formerNames = SplitFormerNames(module.FormerNames());
        const int kind = module.Kind();
        // A kind of 0 is stored as 1, the same default KindOf gives for a module that is not
        // hosted.
        entry.kind = kind == 0 ? 1 : kind;
        entry.hasSwitch = module.HasSwitch();
        module.Declare(entry.schema);
    });
}

void TakeIntoHost(std::vector<Entry> entries) {
    // Sorts indexes rather than entries, so each entry is moved only once, straight into the
    // hosted list.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return entries[a].runOrder < entries[b].runOrder; });
    std::vector<Module*>& modules = Modules();
    std::vector<Entry>& hosted = Entries();
    for (size_t index : order) {
        modules.push_back(entries[index].module);
        // Appended to what is already hosted; nothing is cleared.
        hosted.push_back(std::move(entries[index]));
    }
}

// Linear search by pointer; null for a module that is not hosted.
Entry* EntryOf(const Module* module) {
    for (Entry& entry : Entries()) {
        if (entry.module == module) return &entry;
    }
    return nullptr;
}

const char* TitleOf(const Module* module) {
    const Entry* entry = EntryOf(module);
    return entry ? entry->title.c_str() : nullptr;
}

int KindOf(const Module* module) {
    const Entry* entry = EntryOf(module);
    return entry ? entry->kind : 1;
}

// A copy, so a caller can walk it while the hosted list changes.
std::vector<Module*> AllModules() { return Modules(); }

// Three passes in order: current names, then former names, then titles, all compared exactly, so a
// module's own name wins over another's former name.
Module* ModuleNamed(std::string_view name) {
    const std::vector<Entry>& entries = Entries();
    for (const Entry& entry : entries) {
        if (entry.name == name) return entry.module;
    }
    for (const Entry& entry : entries) {
        for (const std::string& former : entry.formerNames) {
            if (former == name) return entry.module;
        }
    }
    for (const Entry& entry : entries) {
        if (entry.title == name) return entry.module;
    }
    return nullptr;
}

std::string LogNameOf(Module& module) {
    const Entry* entry = EntryOf(&module);
    std::string name = entry ? entry->title : std::string();
    // Starts from the title; the guarded call replaces it with a copy of LogName(), which is empty
    // when that returns null.
    Guarded(module, "LogName", [&] { name = Copy(module.LogName()); });
    return name;
}

void SwitchOffOthers(const sdk::Owner& owner, Module* keep) {
    const auto hold = LockHost();
    // Kinds are visited 5, then 3, then 4; keep and entries without a module are skipped.
    for (const int kind : {5, 3, 4}) {
        // The switch-offs change no list; the index keeps the walk safe all the same.
        for (size_t i = 0; i < Entries().size(); ++i) {
            Entry& entry = Entries()[i];
            if (entry.kind != kind || entry.module == keep || !entry.module) continue;
            if (SwitchOf(*entry.module).isOn) sdk::SwitchOff(*entry.module, owner);
        }
    }
}

}  // namespace ashen::internal

namespace ashen::sdk {

Owner OwnerFor(const Module* module, const char* display, const char* suffix) {
    const internal::Entry* entry = internal::EntryOf(module);
    Owner owner;
    // Example: module name "Map" with suffix "pin" gives the id "Map/pin"; a module that is not
    // hosted gives "?".
    owner.id = entry ? entry->name : "?";
    if (suffix && *suffix) {
        owner.id += '/';
        owner.id += suffix;
    }
    // The shown name is the display text, else the title, else "a module".
    if (display && *display) {
        owner.name = display;
    } else if (entry && !entry->title.empty()) {
        owner.name = entry->title;
    } else {
        owner.name = "a module";
    }
    return owner;
}

}  // namespace ashen::sdk
