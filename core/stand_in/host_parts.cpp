#include "core/stand_in/host_parts.h"

#include <cstdio>

#include "core/host/guard.h"
#include "core/host/tick.h"
#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::internal {

void EndFrameCost() {}

bool GuardedCoreTimed(const char* label, const std::function<void()>& work) { return GuardedCore(label, work); }

void ReconcileSwitch(Entry&) {}
void CleanUpAfter(Module&) {}
void ExpireShared(uint64_t) {}

void NoteGameTick() {}
void SetCrashCallback() {}
void ClearCrashCallback() {}

std::string& LastSessionText() {
    static std::string text;
    return text;
}

void NoteCleanStop() {}
void SafeStart() {}
void StartFreezeWatch() {}
void StopFreezeWatch() {}

std::string FormatDuration(uint64_t ms) {
    char text[48];
    const auto n = static_cast<unsigned long long>(ms);
    if (n >= 3600000ull)
        std::snprintf(text, sizeof text, "%llu h %llu min", n / 60000ull / 60ull, n / 60000ull % 60ull);
    else if (n >= 60000ull)
        std::snprintf(text, sizeof text, "%llu min", n / 60000ull);
    else
        std::snprintf(text, sizeof text, "%llu s", n / 1000ull);
    return text;
}

std::string DurationText() { return FormatDuration(sdk::MsSinceStart()); }

const char* g_sessionEnd = "running";
void ReadCarried() {}
void EndAutomationLeftovers() {}
void NoteOnForAutomation() {}
void NoteOnForPlayer() {}

}  // namespace ashen::internal
