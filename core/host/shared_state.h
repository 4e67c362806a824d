// The state that the host shares with the modules and the fault guard: what
// automation is doing, notes owned by modules, and the pauses in force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sdk.h"

namespace ashen::sdk {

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
};

// The one shared state, built on first use.
SharedState& Shared();

}  // namespace detail
}  // namespace ashen::sdk
