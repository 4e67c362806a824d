#include "core/host/switches.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>

#include "core/host/crash.h"
#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/log/log.h"
#include "core/text/text.h"

namespace ashen::internal {

Holders g_holders;

namespace {

const sdk::Owner kDirect{"direct", "its own switch"};

// Status words that mean the module has nothing under way, matched at the
// start of its status text as it is.
constexpr const char* kIdleWords[] = {
    "off",      "watching",         "waiting", "everyone is fine", "everything is in stock",
    "no enemy", "no corpse",        "nothing to", "idle",          "with ",
    "pick ",    "choose",           "name ",   "add ",             "not in the world",
    "banked",   "done here",        "back ",   "resting",          "saving",
};

// Words that name an obstacle, searched anywhere in the lower-case status.
constexpr const char* kObstacleWords[] = {
    "cannot",
    "no tool",
    "no bank spot",
    "no merchant",
    "choose a",
    "name the character",
    "pick a route",
    "another map",
    "no answer matching",
    "refused",
    "wants an object",
    "out of ",
    "lost sight",
    "nothing left to explore",
    "not in the world",
    "carrying too much",
    "nothing to gather that can be reached",
};

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool StartsWithIdleWord(std::string_view text) {
    for (const char* word : kIdleWords)
        if (StartsWith(text, word)) return true;
    return false;
}

size_t HostRank(const Module* module) {
    const std::vector<Module*>& modules = Modules();
    const auto found = std::find(modules.begin(), modules.end(), module);
    return found == modules.end() ? std::numeric_limits<size_t>::max()
                                  : static_cast<size_t>(std::distance(modules.begin(), found));
}

// The caller is a module that has faulted: it gets nothing done.
bool CallerHasFaulted() {
    const Module* caller = CurrentModule();
    return caller && HasFaulted(caller);
}

void TurnOffReleased(const std::vector<const Module*>& released, const std::string& reason) {
    for (const Module* module : released) {
        if (Entry* entry = EntryOf(module)) TurnOff(*entry, reason);
    }
}

std::string LetGoReason(const sdk::Owner& owner) { return owner.name + " let go of it, and nobody else has it on"; }

}  // namespace

bool BelongsTo(const std::string& owner, const std::string& id) {
    if (owner.size() < id.size()) return false;
    if (owner.compare(0, id.size(), id) != 0) return false;
    return owner.size() == id.size() || owner[id.size()] == '/';
}

// ---- the holders table -------------------------------------------------------

bool Holders::Has(const Module* module, const std::string& id) const {
    for (const Row& row : m_rows) {
        if (row.module != module) continue;
        for (const sdk::Owner& owner : row.owners)
            if (owner.id == id) return true;
        return false;
    }
    return false;
}

std::vector<sdk::Owner>* Holders::Of(const Module* module) {
    for (Row& row : m_rows)
        if (row.module == module) return &row.owners;
    return nullptr;
}

std::vector<sdk::Owner>& Holders::Make(const Module* module) {
    if (std::vector<sdk::Owner>* owners = Of(module)) return *owners;
    const size_t rank = HostRank(module);
    const auto place =
        std::find_if(m_rows.begin(), m_rows.end(), [rank](const Row& row) { return row.rank > rank; });
    return m_rows.insert(place, Row{module, rank, {}})->owners;
}

void Holders::Forget(const Module* module) {
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [module](const Row& row) { return row.module == module; }),
                 m_rows.end());
}

void Holders::NoteOwnSwitch(const Module* module, bool on) {
    if (!on) {
        Forget(module);
        return;
    }
    std::vector<sdk::Owner>& owners = Make(module);
    if (owners.empty()) owners.push_back(kDirect);
}

std::vector<const Module*> Holders::Release(const std::string& id) {
    std::vector<const Module*> released;
    for (size_t i = 0; i < m_rows.size();) {
        std::vector<sdk::Owner>& owners = m_rows[i].owners;
        if (owners.empty()) {
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const size_t before = owners.size();
        owners.erase(std::remove_if(owners.begin(), owners.end(),
                                    [&id](const sdk::Owner& owner) { return BelongsTo(owner.id, id); }),
                     owners.end());
        if (owners.size() != before && owners.empty()) {
            released.push_back(m_rows[i].module);
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
    return released;
}

void Holders::HandOver(const std::string& id, const sdk::Owner& to) {
    for (Row& row : m_rows) {
        std::vector<sdk::Owner>& owners = row.owners;
        const size_t before = owners.size();
        owners.erase(std::remove_if(owners.begin(), owners.end(),
                                    [&id](const sdk::Owner& owner) { return BelongsTo(owner.id, id); }),
                     owners.end());
        if (owners.size() == before) continue;
        const bool held = std::any_of(owners.begin(), owners.end(),
                                      [&to](const sdk::Owner& owner) { return owner.id == to.id; });
        if (!held) owners.push_back(to);
    }
}

std::vector<const Module*> Holders::HeldUnder(const std::string& id) const {
    std::vector<const Module*> held;
    for (const Row& row : m_rows) {
        if (std::any_of(row.owners.begin(), row.owners.end(),
                        [&id](const sdk::Owner& owner) { return BelongsTo(owner.id, id); }))
            held.push_back(row.module);
    }
    return held;
}

// ---- questions -----------------------------------------------------------------

SwitchState SwitchOf(Module& module) {
    SwitchState state;
    Guarded(module, "its switch", [&] {
        state.hasSwitch = module.HasSwitch();
        if (state.hasSwitch) state.isOn = module.IsOn();
    });
    return state;
}

std::string StatusOf(Module& module) {
    std::string status;
    Guarded(module, "StatusText", [&] {
        const char* text = module.StatusText();
        if (text) status += text;
    });
    return status;
}

SwitchState RunSwitchOf(Module& module) {
    const Entry* entry = EntryOf(&module);
    if (!entry || (entry->kind != 3 && entry->kind != 4)) return {};
    return SwitchOf(module);
}

// ---- switching -------------------------------------------------------------------

void TurnOff(Entry& entry, const std::string& reason) {
    Module& module = *entry.module;
    if (SwitchOf(module).isOn) {
        Guarded(module, "Switch", [&module] { module.Switch(false); });
        log::Info("%s: switched off - %s", entry.title.c_str(), reason.c_str());
    }
    const bool on = SwitchOf(module).isOn;
    entry.wasOn = on;
    if (!on) AfterOff(entry);
}

void AfterOff(Entry& entry) {
    sdk::detail::Shared().ClearModule(entry.module);
    const std::vector<const Module*> released = g_holders.Release(entry.name);
    TurnOffReleased(released, entry.title + ", which had it switched on, is off");
}

void ReconcileSwitch(Entry& entry) {
    Module& module = *entry.module;
    const SwitchState state = SwitchOf(module);
    if (!HasFaulted(&module)) entry.hasSwitch = state.hasSwitch;
    if (!state.hasSwitch) return;
    const bool was = entry.wasOn;
    entry.wasOn = state.isOn;
    if (state.isOn) {
        g_holders.NoteOwnSwitch(&module, true);
        return;
    }
    g_holders.Forget(&module);
    if (was) AfterOff(entry);
}

void CleanUpAfter(Module& module) {
    Entry* entry = EntryOf(&module);
    if (!entry) return;
    entry->wasOn = false;
    g_holders.Forget(&module);

    for (const Module* held : g_holders.HeldUnder(entry->name)) {
        const Entry* heldEntry = EntryOf(held);
        if (!heldEntry || heldEntry->kind != 4) continue;
        log::Info("%s: stays on, as your own - %s, which had it switched on, ran into an error",
                  heldEntry->title.c_str(), entry->title.c_str());
        const sdk::Owner user = sdk::UserOwner();
        std::vector<sdk::Owner>& owners = g_holders.Make(held);
        const auto mine =
            std::find_if(owners.begin(), owners.end(), [&user](const sdk::Owner& o) { return o.id == user.id; });
        if (mine != owners.end())
            mine->name = user.name;
        else
            owners.push_back(user);
    }

    const std::vector<const Module*> released = g_holders.Release(entry->name);
    TurnOffReleased(released, entry->title + ", which had it switched on, ran into an error");
}

void SwitchByUser(Module& module, bool on) {
    if (on)
        sdk::Hold(module, sdk::UserOwner());
    else
        sdk::SwitchOff(module, sdk::UserOwner());
}

void SwitchSafeStartBackOn() {
    const auto hold = LockHost();
    const std::vector<std::string> names = std::move(g_safeStartOff);
    g_safeStartOff.clear();
    for (const std::string& name : names) {
        if (Module* module = ModuleNamed(name)) sdk::Hold(*module, sdk::UserOwner());
    }
}

void ForgetSafeStartList() { g_safeStartOff.clear(); }

}  // namespace ashen::internal

namespace ashen::sdk {

using internal::Entry;
using internal::EntryOf;
using internal::g_holders;
using internal::LockHost;

int StateOf(const Module& constModule) {
    Module& module = const_cast<Module&>(constModule);
    int value = 0;
    if (!internal::Guarded(module, "StateNow", [&] { value = module.StateNow(); })) return 1;
    if (value != 0) return value;

    const internal::SwitchState state = internal::SwitchOf(module);
    const std::string status = internal::StatusOf(module);
    if (state.hasSwitch && !state.isOn) return 1;

    const bool idle = status.empty() || internal::StartsWithIdleWord(status);
    const std::string lower = text::Lower(status);
    bool obstacle = false;
    for (const char* word : internal::kObstacleWords)
        if (lower.find(word) != std::string::npos) obstacle = true;
    if (!obstacle && internal::StartsWith(lower, "no ") && !internal::StartsWithIdleWord(lower) &&
        !internal::StartsWith(lower, "no run"))
        obstacle = true;
    if (obstacle) return idle ? 6 : 5;
    return idle ? 2 : 3;
}

std::vector<Need> NeedsOf(const Module& constModule) {
    Module& module = const_cast<Module&>(constModule);
    std::vector<Need> needs;
    if (!internal::Guarded(module, "Readiness", [&] { module.Readiness(needs); })) needs.clear();
    return needs;
}

bool HeldBy(const Module& module, const std::string& id) { return g_holders.Has(&module, id); }

std::vector<Owner> HoldersOf(const Module& module) {
    const std::vector<Owner>* owners = g_holders.Of(&module);
    return owners ? *owners : std::vector<Owner>{};
}

bool Faulted(const Module& module) { return internal::HasFaulted(&module); }

Owner UserOwner() { return {"user", "you"}; }

bool Hold(Module& module, const Owner& owner) {
    const auto hold = LockHost();
    Entry* entry = EntryOf(&module);
    if (!entry || internal::CallerHasFaulted()) return false;
    const internal::SwitchState state = internal::SwitchOf(module);
    if (!state.hasSwitch) return false;
    if (state.isOn) {
        g_holders.NoteOwnSwitch(&module, true);
    } else {
        internal::Guarded(module, "Switch", [&module] { module.Switch(true); });
        if (!internal::SwitchOf(module).isOn) return false;
        log::Info("%s: switched on by %s", entry->title.c_str(), owner.name.c_str());
    }
    entry->wasOn = true;
    std::vector<Owner>& owners = g_holders.Make(&module);
    for (Owner& held : owners) {
        if (held.id != owner.id) continue;
        held.name = owner.name;
        return true;
    }
    owners.push_back(owner);
    return true;
}

void SwitchOff(Module& module, const Owner& owner) {
    const auto hold = LockHost();
    Entry* entry = EntryOf(&module);
    if (!entry || internal::CallerHasFaulted()) return;
    g_holders.Forget(&module);
    internal::TurnOff(*entry, "by " + owner.name);
}

void LetGo(Module& module, const Owner& owner) {
    const auto hold = LockHost();
    Entry* entry = EntryOf(&module);
    if (!entry || internal::CallerHasFaulted()) return;
    std::vector<Owner>* owners = g_holders.Of(&module);
    if (!owners) return;
    if (owners->empty()) {
        g_holders.Forget(&module);
        return;
    }
    owners->erase(std::remove_if(owners->begin(), owners->end(),
                                 [&owner](const Owner& held) { return held.id == owner.id; }),
                  owners->end());
    if (!owners->empty()) return;
    g_holders.Forget(&module);
    internal::TurnOff(*entry, internal::LetGoReason(owner));
}

void LetGoOfAll(const Owner& owner) {
    const auto hold = LockHost();
    if (internal::CallerHasFaulted()) return;
    internal::TurnOffReleased(g_holders.Release(owner.id), internal::LetGoReason(owner));
}

void HandOver(const std::string& id, const Owner& to) {
    const auto hold = LockHost();
    if (internal::CallerHasFaulted()) return;
    g_holders.HandOver(id, to);
}

std::vector<std::string> SwitchOnForRun(const Owner& run, const std::vector<std::string>& names, bool othersOff) {
    const auto hold = LockHost();
    std::vector<std::string> problems;
    if (names.empty() && !othersOff) return problems;

    std::vector<Module*> wanted;
    for (const std::string& name : names) {
        Module* module = internal::ModuleNamed(name);
        if (!module) {
            problems.push_back("there is no module called \"" + name + "\"");
            continue;
        }
        const Entry* entry = EntryOf(module);
        if (entry && (entry->kind == 3 || entry->kind == 4) && internal::SwitchOf(*module).hasSwitch)
            wanted.push_back(module);
        else
            problems.push_back(name + " is not something a run switches on");
    }

    if (othersOff) {
        for (Module* module : internal::AllModules()) {
            if (!module || std::find(wanted.begin(), wanted.end(), module) != wanted.end()) continue;
            const internal::SwitchState state = internal::RunSwitchOf(*module);
            if (state.hasSwitch && state.isOn) SwitchOff(*module, run);
        }
    }

    for (Module* module : wanted) {
        if (Hold(*module, run)) continue;
        const Entry* entry = EntryOf(module);
        std::string problem = (entry ? entry->title : std::string("a module")) + " did not switch on";
        const std::string status = internal::StatusOf(*module);
        if (!status.empty()) problem += ": " + status;
        problems.push_back(problem);
    }
    return problems;
}

}  // namespace ashen::sdk

