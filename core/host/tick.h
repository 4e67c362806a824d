// The tick that runs before each call of the client's update, the hooks after
// that call and on the client's modal pump, the dispatch of the game's
// messages to the modules, and the clock and keys that modules read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ashen::net {
struct Message;
}

namespace ashen::internal {

extern unsigned char g_keyDown[256];
extern unsigned char g_keyPressed[256];
extern uint64_t g_lastSave;

// A named function run by the host each tick (or for each message).
template <typename F>
struct Service {
    std::string name;
    F function;
    bool failed = false;
};
using TickService = Service<std::function<void()>>;
using MessageListener = Service<std::function<void(const net::Message&)>>;

std::vector<TickService>& Services();
std::vector<MessageListener>& MessageListeners();
std::vector<std::function<void()>>& ModalPumpWork();

void RegisterService(const char* name, std::function<void()> function);
void RegisterMessageListener(const char* name, std::function<void(const net::Message&)> function);

// Hook targets.
void OnUpdate();
void AfterClientUpdate();
void OnModalPump();

// Handlers registered with the message taps.
void DispatchMessage(const net::Message& message);
void DispatchFlush(const unsigned char* data, unsigned size);

}  // namespace ashen::internal

namespace ashen::sdk {

// Milliseconds since the start: the common clock of the core and the modules.
uint64_t MsSinceStart();
// The key (1..255) went down at this tick.
bool KeyPressed(int vk);

}  // namespace ashen::sdk
