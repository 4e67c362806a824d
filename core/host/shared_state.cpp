#include "core/host/shared_state.h"

#include <string_view>

#include "core/host/guard.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"

namespace ashen::sdk {

const char* const ActivityNames[14] = {
    "",           "fleeing",    "healing",   "fighting",  "looting", "taming",  "on an errand",
    "walking back", "travelling", "following", "gathering", "crafting", "roaming", "upkeep",
};

namespace detail {

namespace {

constexpr uint8_t kNoteKinds = 0x1F;
constexpr uint64_t kRecentNoteMs = 10000;

template <class Note>
void EraseNotesOf(std::vector<Note>& notes, const Module* module) {
    for (size_t i = notes.size(); i-- > 0;) {
        if (notes[i].m_owner == module && (notes[i].m_kinds & kNoteKinds) != 0) notes.erase(notes.begin() + i);
    }
}

}  // namespace

void SharedState::ForgetFaultedModule(const Module* module) {
    ClearModule(module);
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

void SharedState::ClearModule(const Module* module) {
    for (Activity& slot : m_activities) {
        if (slot.m_owner == module) slot = Activity{};
    }
    EraseNotesOf(m_timedNotes, module);
}

void SharedState::Expire(uint64_t now) {
    for (Activity& slot : m_activities) {
        if (slot.m_owner && slot.m_until <= now) slot = Activity{};
    }
    for (size_t i = m_timedNotes.size(); i-- > 0;) {
        if (m_timedNotes[i].m_until <= now) m_timedNotes.erase(m_timedNotes.begin() + i);
    }
    for (size_t i = m_recentNotes.size(); i-- > 0;) {
        const uint64_t at = m_recentNotes[i].m_at;
        if (at < now && now - at > kRecentNoteMs) m_recentNotes.erase(m_recentNotes.begin() + i);
    }
}

std::string SharedState::ChosenActivity(uint64_t now) const {
    const Activity* chosen = nullptr;
    for (const Activity& slot : m_activities) {
        if (!slot.m_owner || slot.m_until <= now) continue;
        if (!chosen || slot.m_priority > chosen->m_priority) chosen = &slot;
    }
    if (!chosen) return "";
    std::string text = chosen->m_label;
    std::string_view more = chosen->m_detail;
    if (more.empty() && chosen->m_kind >= 0 && chosen->m_kind < 14) more = ActivityNames[chosen->m_kind];
    if (!more.empty()) {
        text += ": ";
        text += more;
    }
    return text;
}

SharedState& Shared() {
    static SharedState state;
    return state;
}

}  // namespace detail

namespace {

bool SameName(const std::string& a, const char* b) { return a == std::string_view(b ? b : ""); }

detail::PauseEntry* PauseNamed(const char* name) {
    for (detail::PauseEntry& pause : detail::Shared().m_pauses) {
        if (SameName(pause.m_name, name)) return &pause;
    }
    return nullptr;
}

void LogPauseEnd(const std::string& name, const char* words) {
    unsigned long long minutes = 0;
    unsigned long long seconds = 0;
    const auto found = internal::g_pauseStarts.find(name);
    if (found != internal::g_pauseStarts.end()) {
        const uint64_t length = MsSinceStart() - found->second;
        internal::g_pauseStarts.erase(found);
        minutes = length / 60000;
        seconds = length / 1000 % 60;
    }
    log::Info("pause: \"%s\" %s after %llu min %02llu s", name.c_str(), words, minutes, seconds);
}

}  // namespace

void RaisePause(const char* name, const char* reason, int code, bool liftedByResume) {
    if (!name) return;
    detail::SharedState& state = detail::Shared();
    const Module* raiser = internal::CurrentModule();
    const internal::Entry* entry = raiser ? internal::EntryOf(raiser) : nullptr;
    const std::string raisedBy = entry ? entry->title : std::string();
    const std::string why = reason ? reason : "";

    if (detail::PauseEntry* pause = PauseNamed(name)) {
        pause->m_reason = why;
        pause->m_code = code;
        pause->m_liftedByResume = liftedByResume;
        return;
    }
    state.m_pausesRaised += 1;
    state.m_pauses.push_back({name, why, raisedBy, code, liftedByResume,
                              static_cast<uint32_t>(state.m_pausesRaised), raiser});
    internal::g_pauseStarts[name] = MsSinceStart();
    log::Info("pause: \"%s\" begins%s%s - %s", name, entry ? ", raised by " : "", raisedBy.c_str(), why.c_str());
}

void EndPause(const char* name) {
    std::vector<detail::PauseEntry>& pauses = detail::Shared().m_pauses;
    for (size_t i = 0; i < pauses.size(); ++i) {
        if (!SameName(pauses[i].m_name, name)) continue;
        const std::string ended = pauses[i].m_name;
        pauses.erase(pauses.begin() + static_cast<std::ptrdiff_t>(i));
        LogPauseEnd(ended, "ends");
        return;
    }
}

int Resume() {
    std::vector<detail::PauseEntry>& pauses = detail::Shared().m_pauses;
    std::vector<std::string> names;
    names.reserve(pauses.size());
    for (const detail::PauseEntry& pause : pauses) names.push_back(pause.m_name);
    for (size_t i = pauses.size(); i-- > 0;) {
        if (pauses[i].m_liftedByResume) pauses.erase(pauses.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const int left = static_cast<int>(pauses.size());
    for (const std::string& name : names) {
        if (!PauseNamed(name.c_str())) LogPauseEnd(name, "is lifted by resuming");
    }
    return left;
}

bool Paused() { return !detail::Shared().m_pauses.empty(); }

int PausesRaised() { return detail::Shared().m_pausesRaised; }

bool PausedSince(unsigned number) {
    for (const detail::PauseEntry& pause : detail::Shared().m_pauses) {
        if (pause.m_number > number) return true;
    }
    return false;
}

bool PauseInForce(const char* name) { return PauseNamed(name) != nullptr; }

const char* PauseReason() {
    const std::vector<detail::PauseEntry>& pauses = detail::Shared().m_pauses;
    return pauses.empty() ? "" : pauses.back().m_reason.c_str();
}

bool OnlyPause(const char* name) {
    const std::vector<detail::PauseEntry>& pauses = detail::Shared().m_pauses;
    return pauses.size() == 1 && SameName(pauses.front().m_name, name);
}

std::vector<Pause> Pauses() {
    std::vector<Pause> list;
    for (const detail::PauseEntry& pause : detail::Shared().m_pauses) {
        list.push_back({pause.m_name, pause.m_reason, pause.m_raisedBy, pause.m_code, pause.m_liftedByResume,
                        pause.m_number});
    }
    return list;
}

}  // namespace ashen::sdk

namespace ashen::internal {

std::map<std::string, uint64_t> g_pauseStarts;

void ExpireShared(uint64_t nowMs) { sdk::detail::Shared().Expire(nowMs); }

void detail::ForgetSharedState() {
    sdk::detail::Shared() = sdk::detail::SharedState{};
    g_pauseStarts.clear();
}

}  // namespace ashen::internal
