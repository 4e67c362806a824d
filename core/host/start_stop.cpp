// AshenStart and AshenStop: the start sequence that hooks the system into the
// game and the stop sequence that takes it out again.
#include "core/host/start_stop.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "core/files/writer.h"
#include "core/game/address_cache.h"
#include "core/game/find_addresses.h"
#include "core/game/window.h"
#include "core/game/objects.h"
#include "core/host/cost.h"
#include "core/host/creation.h"
#include "core/host/crash.h"
#include "core/host/freeze.h"
#include "core/host/guard.h"
#include "core/host/profiles.h"
#include "core/host/registry.h"
#include "core/host/shared_state.h"
#include "core/host/switches.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/net/taps.h"
#include "core/overlay/overlay.h"
#include "core/patch/patch.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/text/text.h"
#include "core/host/carried.h"
#include "core/update/update_job.h"
#include "core/update/build_identity.h"
#include "core/update/build_watch.h"

namespace ashen::internal {

loader::LoaderBlock* g_block = nullptr;
uint64_t g_startTime = 0;
std::atomic<int32_t> g_sdkDepth{0};
bool g_inClientUpdate = false;

namespace {

constexpr const char* kFormerName = "Quillmere";
constexpr const char* kName = "Tarnwick";

bool ContainsDll(const std::string& name) { return text::Lower(name).find(".dll") != std::string::npos; }

}  // namespace

void EnterSdkCode() { g_sdkDepth.fetch_add(1); }
void LeaveSdkCode() { g_sdkDepth.fetch_sub(1); }
bool InsideSdkCode() { return g_sdkDepth.load() != 0; }

bool StartedByReload() { return g_block && g_block->reloads != 0; }

void TakeNewName() {
    const std::string former = std::string(kFormerName) + ".*";
    const std::vector<std::string> names = platform::ListFolder(platform::CurrentFolder(), former);
    for (const std::string& name : names) {
        if (ContainsDll(name)) continue;
        const std::string newName = kName + name.substr(std::string(kFormerName).size());
        if (platform::Move(name, newName) == platform::kOk)
            log::Info("took the new name: %s is now %s", name.c_str(), newName.c_str());
    }
}

bool Start() {
    g_startTime = platform::TickCount();
    TakeNewName();

    bool stay = true;
    if (StartedByReload()) {
        const int previous = static_cast<int>(loader::GetValue(*g_block, "build", 0));
        log::Info("Tarnwick %s starting in the running game, in place of build %d", BuildText().c_str(), previous);
        StartUpdates();
        if (g_block->version == 0) {
            log::Error(
                "this build needs a newer loader than the one the game was started with: restart the game to use it");
            return false;
        }
        stay = false;
    } else {
        log::Info("Tarnwick %s starting", BuildText().c_str());
        StartUpdates();
    }

    InstallGuard();
    SetCrashCallback();
    game::HookWindowImports();
    patch::CommitPending();

    if (!game::FindAddresses()) {
        log::Error("unsupported game build (the addresses are those of ae-code-builder 228); the SDK stays inactive");
        return stay;
    }

    const game::AddressSlots& a = game::Addresses;
    const bool updateWrapped = patch::WrapCall(a.callClientUpdate, a.fnClientUpdate, &OnUpdate, &AfterClientUpdate);
    const bool pumpWrapped = patch::WrapCall(a.callModalPump, a.fnModalPump, &OnModalPump, nullptr);
    const bool tapsIn = net::InstallTaps();
    const bool deviceIn = overlay::AdoptDevice();

    if (tapsIn && updateWrapped && pumpWrapped && deviceIn) {
        log::Info("hooks installed");
        WatchInstalledBuild();
        StartFreezeWatch();
        // A stop of an earlier session in this process stopped the writer.
        files::ReopenWriter();
        RunOnThread([] { files::WriterLoop(); });
        // The files are read ahead for the first tick that makes the modules.
        if (!g_modulesCreated) StartLoadAhead();
        return true;
    }
    patch::UndoPending();
    log::Error("could not install every hook; the SDK stays inactive");
    return stay;
}

void detail::ForgetSession() {
    detail::ForgetBuildWatch();
    update_logic::detail::ForgetUpdates();
    g_block = nullptr;
    g_startTime = 0;
    g_sdkDepth.store(0);
    g_inClientUpdate = false;
    detail::ForgetLoadAhead();
    g_modulesCreated = false;
    g_lastSave = 0;
    std::fill(std::begin(g_keyDown), std::end(g_keyDown), 0);
    std::fill(std::begin(g_keyPressed), std::end(g_keyPressed), 0);
    Services().clear();
    MessageListeners().clear();
    ModalPumpWork().clear();
    ForgetShutdown();
    ForgetCosts();
    ForgetSharedState();
    g_holders.Clear();
    detail::ForgetFreezeWatch();
    detail::ForgetCrashState();
    g_sessionEnd = "running";
    g_profileSwitching = false;
    g_carriedOn.clear();
    g_carriedCharacter.clear();
    g_carriedEnded.clear();
    g_carriedAt = 0;
    g_notedForAutomation.clear();
    g_profiles = settings::Profile();
    g_arrivedCharacter.clear();
    g_profileNotice.clear();
    g_deletedProfile.clear();
    g_deletedProfileCharacters.clear();
    overlay::detail::ForgetOverlay();
    game::detail::ForgetWindowGlue();
    patch::UndoAll();
    net::detail::ForgetTaps();
    game::detail::ForgetObjects();
}

}  // namespace ashen::internal

namespace ashen::sdk {

int Stop() {
    using namespace ashen::internal;
    if (InsideSdkCode() || !net::OutsidePacketHandling() || g_inClientUpdate) return 0;

    const auto hold = LockHost();
    // Before a first tick the files may still be read on their thread.
    DropLoadAhead();
    log::Info("build %d is leaving the running game", BuildNumber());
    if (g_block) loader::SetValue(*g_block, "build", BuildNumber());
    StopFreezeWatch();
    StopWatchingInstalledBuild();
    StopUpdates();

    int faulted = static_cast<int>(FaultedCount());
    if (g_modulesCreated) {
        g_sessionEnd = "reload";
        SaveSettings(true);
        for (Module* module : Modules()) {
            if (!module) continue;
            Guarded(*module, "OnShutdown", [module] { module->OnShutdown(); });
            sdk::detail::ModuleGone(module);
        }
        Entries().clear();
        // Counted before the modules go, which takes their faults with them.
        faulted = static_cast<int>(FaultedCount());
        for (Module*& place : Modules()) {
            Module* module = place;
            place = nullptr;
            if (!module) continue;
            GuardedCore("letting go of a module", [module] { delete module; });
            ForgetFault(module);
        }
        Modules().clear();
    }

    const bool detached = overlay::Detach() != 0;
    game::ReleaseGameWindow();
    patch::UndoAll();
    ClearCrashCallback();
    const std::string duration = DurationText();
    log::Info("build %d has left after %s, %d module%s switched off after an error", BuildNumber(), duration.c_str(),
              faulted, faulted == 1 ? "" : "s");
    RemoveGuard();
    files::StopWriter(15000);
    return detached ? 1 : 2;
}

}  // namespace ashen::sdk

extern "C" int AshenStart(loader::LoaderBlock* block) {
    try {
        ashen::internal::g_block = block;
        return ashen::internal::Start() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int AshenStop() {
    try {
        const int result = ashen::sdk::Stop();
        if (result != 0) ashen::game::DeleteRunMarker();
        return result;
    } catch (...) {
        return 0;
    }
}
