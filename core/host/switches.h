// Switches and holders: which parties hold each module switched on, the
// switch-offs that follow when a holder lets go, goes off or faults, the
// tick's step that keeps the holders in step with the modules' own switches,
// and the questions asked about a module. Runs on the game's thread.
#pragma once

#include <string>
#include <vector>

#include "core/sdk.h"

namespace ashen::internal {

struct Entry;

// A module's switch as asked.
struct SwitchState {
    bool hasSwitch = false;
    bool isOn = false;  // false whenever hasSwitch is false
};

// The holders table: for each module that is on, who holds it, in the order
// they took hold. A module has a row only while it has a holder. Rows follow
// the host order. It holds only identities and owns no module.
class Holders {
public:
    // Whether a holder of the module has exactly this id.
    bool Has(const Module* module, const std::string& id) const;
    // The module's holders; null when it has none.
    std::vector<sdk::Owner>* Of(const Module* module);
    // The module's holders, made empty when it has none.
    std::vector<sdk::Owner>& Make(const Module* module);
    // Drops the module's row with all its holders.
    void Forget(const Module* module);
    // On: a module without holders is held by its own switch ("direct").
    // Off: the module is forgotten.
    void NoteOwnSwitch(const Module* module, bool on);
    // Removes every holder whose id is `id` or belongs to it (`id` followed
    // by "/" and more); answers the modules left without a holder, which are
    // dropped.
    std::vector<const Module*> Release(const std::string& id);
    // Every holder that is `id` or belongs to it is replaced by `to`.
    void HandOver(const std::string& id, const sdk::Owner& to);
    // The modules, in table order, held by `id` or an owner under it.
    std::vector<const Module*> HeldUnder(const std::string& id) const;
    void Clear() { m_rows.clear(); }
    bool Empty() const { return m_rows.empty(); }

private:
    struct Row {
        const Module* module;
        size_t rank;  // the module's place in the host order
        std::vector<sdk::Owner> owners;
    };
    std::vector<Row> m_rows;
};

extern Holders g_holders;

// Whether `owner` is `id` or belongs to it ("id/...").
bool BelongsTo(const std::string& owner, const std::string& id);

// ---- questions (no lock) -----------------------------------------------------
SwitchState SwitchOf(Module& module);
// The module's one-line status; empty when it shows none.
std::string StatusOf(Module& module);
// SwitchOf for modules a run may switch (kinds 3 and 4); both false otherwise.
SwitchState RunSwitchOf(Module& module);

// ---- switching ---------------------------------------------------------------
// The sidebar's switch: on is a hold by the user, off a switch-off by the user.
void SwitchByUser(Module& module, bool on);
// Switches the modules the safe start switched off back on, as the user's
// own, and empties that list.
void SwitchSafeStartBackOn();
void ForgetSafeStartList();

// Switches the module off, when it is on, with a logged reason, then follows
// up with AfterOff when it is off. Takes no lock.
void TurnOff(Entry& entry, const std::string& reason);
// What follows a module going off: its shared activities and notes go and
// whatever it held is released, down the chain.
void AfterOff(Entry& entry);
// The tick's switch step for a module that has not faulted.
void ReconcileSwitch(Entry& entry);
// The host's clean-up for a module that faulted: run by the fault path.
void CleanUpAfter(Module& module);

}  // namespace ashen::internal
