// The state that the host shares with the modules and the fault guard: what
// automation is doing, notes owned by modules, and the pauses in force.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/sdk.h"

namespace ashen::sdk {

// The names of the activity kinds, indexed by Activity::m_kind.
extern const char* const ActivityNames[14];

// One activity slot; empty when it has no owner.
struct Activity {
    const Module* m_owner = nullptr;
    std::string m_label;
    int m_priority = 0;
    int m_kind = 0;
    std::string m_detail;
    uint64_t m_until = 0;
};

namespace detail {

struct TimedNote {
    const Module* m_owner = nullptr;
    uint8_t m_kinds = 0;  // the five low bits mark kinds
    std::string m_text;
    std::string m_detail;
    uint64_t m_until = 0;
};

struct RecentNote {
    const Module* m_owner = nullptr;
    uint8_t m_kinds = 0;
    uint64_t m_at = 0;
};

struct PauseEntry {
    std::string m_name;
    std::string m_reason;
    std::string m_raisedBy;
    int32_t m_code = 0;
    bool m_liftedByResume = false;
    uint32_t m_number = 0;
    const Module* m_raiser = nullptr;
};

struct SharedState {
    Activity m_activities[5];
    std::vector<TimedNote> m_timedNotes;
    std::vector<RecentNote> m_recentNotes;
    std::vector<PauseEntry> m_pauses;
    int m_pausesRaised = 0;

    // Forgets a module that faulted: its activities and notes go, and its
    // pauses stay until the user resumes.
    void ForgetFaultedModule(const Module* module);
    // A module went off: its activity slots are emptied and its timed notes
    // that mark a kind go.
    void ClearModule(const Module* module);
    // The tick's expiry at `now` (milliseconds since start): slots and timed
    // notes whose time has come, and recent notes older than 10000 ms, go.
    void Expire(uint64_t now);
    // The activity that speaks for the character at `now`: the live slot of
    // the highest priority (the earlier on a tie), as its label followed by
    // ": " and its detail or its kind's name. Empty when no slot is live.
    std::string ChosenActivity(uint64_t now) const;
};

// The one shared state, built on first use.
SharedState& Shared();

}  // namespace detail
}  // namespace ashen::sdk

namespace ashen::internal {

// When each pause in force began, in milliseconds since start.
extern std::map<std::string, uint64_t> g_pauseStarts;

// The tick's expiry of the shared state.
void ExpireShared(uint64_t nowMs);

namespace detail {
// Empties the shared state and the pause starts, as a new load of the library
// has them.
void ForgetSharedState();
}  // namespace detail

}  // namespace ashen::internal
