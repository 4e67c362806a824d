/*
 * Runs one host tick before each call of the client's update, under the host lock, in a fixed
 * order: it closes the last frame's cost, creates the modules once, reads the keys, saves in
 * turns, advances the game's and the path budget's tick, expires shared entries, reconciles each
 * unfaulted module's switch, then runs the services and every module's OnTick. The other hooks and
 * the message taps use the same guarded pattern, and every host exception is swallowed at the
 * hook. Services and message listeners that fail once are marked and skipped for the rest of the
 * session.
 */
#include "core/host/tick.h"

#include <cstring>
#include <mutex>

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
#include "core/host/start_stop.h"
#include "core/log/log.h"
#include "core/nav/path_budget.h"
#include "core/net/message.h"
#include "core/net/taps.h"
#include "core/overlay/overlay.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/host/carried.h"
#include "core/update/build_watch.h"

namespace ashen::internal {

// Whether each key was down at the last read, kept even while keys are not ours, so a key held
// when focus returns is not taken for a new press.
unsigned char g_keyDown[256];
// 1 only on the tick a key goes from up to down while our window is in front and the overlay does
// not take keys.
unsigned char g_keyPressed[256];
uint64_t g_lastSave = 0;

namespace {

constexpr uint64_t kSaveEveryMs = 30000;

// Reads keys 1 to 255, so index 0 is never written and stays zero.
void ReadKeys() {
    const bool inFront = platform::ForegroundIsOurs() && !overlay::TakesKeys();
    for (int vk = 1; vk <= 255; ++vk) {
        const bool down = platform::KeyDown(vk);
        if (down && inFront) {
            g_keyPressed[vk] = g_keyDown[vk] ? 0 : 1;
            g_keyDown[vk] = 1;
        } else {
            g_keyPressed[vk] = 0;
            g_keyDown[vk] = down ? 1 : 0;
        }
    }
}

void Tick() {
    EndFrameCost();
    CostTimer whole("the SDK's tick, all of it");
    NoteGameTick();
    if (!g_modulesCreated) CreateModules();
    ReadKeys();
    CharacterArrival();

    // Once more than 30000 ms have passed since the last round began, a new round of saving starts
    // and the clock resets; on every other tick the round in progress goes on by one turn.
    if (platform::TickCount() - g_lastSave > kSaveEveryMs) {
        g_lastSave = platform::TickCount();
        StartSaveInTurns();
    } else {
        SaveInTurns();
    }

    game::NewTick();
    nav::EndTickPathBudget();
    ExpireShared(sdk::MsSinceStart());

    // Faulted modules are skipped here because their clean-up belongs to the fault path.
    for (Entry& entry : Entries())
        if (!HasFaulted(entry.module)) ReconcileSwitch(entry);

    // The failed flag is never reset here, so one error stops a service for the whole session.
    for (TickService& service : Services()) {
        if (service.failed) continue;
        if (!GuardedCoreTimed(service.name.c_str(), service.function)) {
            service.failed = true;
            log::Error("%s ran into an error and is not run again in this session", service.name.c_str());
        }
    }

    // Empty module slots are skipped, and Guarded keeps one module's exception from ending the
    // tick for the others.
    for (Module* module : Modules())
        if (module) Guarded(*module, "OnTick", [module] { module->OnTick(); });

    if (game::InWorld()) net::BeforeTick();
    ReloadWhenAsked();
}

}  // namespace

std::vector<TickService>& Services() {
    static std::vector<TickService> services;
    return services;
}

std::vector<MessageListener>& MessageListeners() {
    static std::vector<MessageListener> listeners;
    return listeners;
}

std::vector<std::function<void()>>& ModalPumpWork() {
    static std::vector<std::function<void()>> work;
    return work;
}

void RegisterService(const char* name, std::function<void()> function) {
    if (!function) return;
    Services().push_back({name ? name : "a service", std::move(function), false});
}

void RegisterMessageListener(const char* name, std::function<void(const net::Message&)> function) {
    if (!function) return;
    MessageListeners().push_back({name ? name : "a service", std::move(function), false});
}

// The flag is set before the lock and stays set until AfterClientUpdate clears it; exceptions stop
// here so none reach the client's update.
void OnUpdate() {
    g_inClientUpdate = true;
    SdkCodeScope inside;
    try {
        const auto hold = LockHost();
        Tick();
    } catch (...) {
    }
}

// Before the modules exist, nothing runs after the update, not even the lock.
void AfterClientUpdate() {
    g_inClientUpdate = false;
    if (!g_modulesCreated) return;
    SdkCodeScope inside;
    try {
        const auto hold = LockHost();
        CostTimer section("after the client's update");
        net::AfterClientUpdate();
    } catch (...) {
    }
}

// A modal pump only notes the game tick and runs the registered work; keys, saves and switches
// wait for the next real tick.
void OnModalPump() {
    SdkCodeScope inside;
    try {
        const auto hold = LockHost();
        NoteGameTick();
        for (auto& work : ModalPumpWork()) GuardedCore("modal pump", work);
    } catch (...) {
    }
}

// Starts a new game tick before the listeners run, then tells the modules after every listener has
// run.
void DispatchMessage(const net::Message& message) {
    CostTimer section("the server's messages");
    game::NewTick();
    for (MessageListener& listener : MessageListeners()) {
        if (listener.failed) continue;
        if (!GuardedCoreTimed(listener.name.c_str(), [&listener, &message] { listener.function(message); })) {
            listener.failed = true;
            log::Error("%s ran into an error and is not told of messages again in this session",
                       listener.name.c_str());
        }
    }
    for (Module* module : Modules())
        if (module) Guarded(*module, "OnMessage", [module, &message] { module->OnMessage(message); });
}

void DispatchFlush(const unsigned char* data, unsigned size) {
    CostTimer section("what was sent");
    for (Module* module : Modules())
        if (module) Guarded(*module, "OnFlush", [module, data, size] { module->OnFlush(data, size); });
}

}  // namespace ashen::internal

namespace ashen::sdk {

uint64_t MsSinceStart() { return platform::TickCount() - internal::g_startTime; }

// Out-of-range codes answer false without touching the array.
bool KeyPressed(int vk) { return vk >= 1 && vk <= 255 && internal::g_keyPressed[vk] != 0; }

}  // namespace ashen::sdk
