// The least of the module host's own later parts (cost measurement, switches,
// shared automation state, profiles, carried notes, crash handling, freeze
// watch) that the start, the tick, creation and saving call. Each goes when
// its real part is built; the names and arguments are theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ashen {
class Module;
}

namespace ashen::internal {

struct Entry;

// ---- cost measurement ------------------------------------------------------
void EndFrameCost();
// A scoped timer of a named section of the host's work.
class CostTimer {
public:
    explicit CostTimer(const char* label) { (void)label; }
    CostTimer(const CostTimer&) = delete;
    CostTimer& operator=(const CostTimer&) = delete;
};
// A scoped timer of a piece of work.
class WorkTimer {
public:
    explicit WorkTimer(const char* label) { (void)label; }
    WorkTimer(const WorkTimer&) = delete;
    WorkTimer& operator=(const WorkTimer&) = delete;
};
// GuardedCore, measured under `label`.
bool GuardedCoreTimed(const char* label, const std::function<void()>& work);

// ---- switches and shared state ---------------------------------------------
void ReconcileSwitch(Entry& entry);
// The host's clean-up for a module that faulted.
void CleanUpAfter(Module& module);
// Activities and notes whose time has come go.
void ExpireShared(uint64_t nowMs);

// ---- safe start -------------------------------------------------------------
void SafeStart();

// ---- carried notes ---------------------------------------------------------
extern const char* g_sessionEnd;
void ReadCarried();
void EndAutomationLeftovers();
void NoteOnForAutomation();
void NoteOnForPlayer();

}  // namespace ashen::internal
