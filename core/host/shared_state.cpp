#include "core/host/shared_state.h"

namespace ashen::sdk::detail {

namespace {

constexpr uint8_t kNoteKinds = 0x1F;

template <class Note>
void EraseNotesOf(std::vector<Note>& notes, const Module* module) {
    for (size_t i = notes.size(); i-- > 0;) {
        if (notes[i].m_owner == module && (notes[i].m_kinds & kNoteKinds) != 0) notes.erase(notes.begin() + i);
    }
}

}  // namespace

void SharedState::ForgetFaultedModule(const Module* module) {
    for (Activity& slot : m_activities) {
        if (slot.m_owner == module) slot = Activity{};
    }
    EraseNotesOf(m_timedNotes, module);
    EraseNotesOf(m_recentNotes, module);
    for (PauseEntry& pause : m_pauses) {
        if (pause.m_raiser != module) continue;
        pause.m_raiser = nullptr;
        if (pause.m_liftedByResume) continue;
        pause.m_liftedByResume = true;
        pause.m_reason += " (";
        pause.m_reason += pause.m_raisedBy.empty() ? std::string("what raised it") : pause.m_raisedBy;
        pause.m_reason += " has stopped: resume when you are ready)";
    }
}

SharedState& Shared() {
    static SharedState state;
    return state;
}

}  // namespace ashen::sdk::detail
