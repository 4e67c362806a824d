#include "core/stand_in/overlay.h"

#include <cstdio>

namespace ashen::internal {

namespace {
constexpr int kBuildNumber = 25;
constexpr const char* kCommitText = "local";
constexpr const char* kBuildTime = __DATE__ " " __TIME__;
}  // namespace

int BuildNumber() { return kBuildNumber; }

std::string BuildText() {
    char text[96];
    std::snprintf(text, sizeof text, "build %d (%s, %s)", kBuildNumber, kCommitText, kBuildTime);
    return text;
}

std::string InstalledBuildText() { return ""; }
void StartUpdates() {}
void StopUpdates() {}
void WatchInstalledBuild() {}
void StopWatchingInstalledBuild() {}
void ReloadWhenAsked() {}

}  // namespace ashen::internal

namespace ashen::overlay {

void DeclareHotkey(const char*, int&) {}

}  // namespace ashen::overlay
