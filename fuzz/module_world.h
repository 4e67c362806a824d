// What the fuzz targets that host modules share: the modules made through
// their registered factories and loaded and saved as the host does it, but
// without its guard (a fault stops the run instead of switching the module
// off); and the small world of the fake client (sim/kit) on a fake clock,
// laid out afresh for each input so that every input starts the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/log/log.h"
#include "core/net/message.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"
#include "fuzz/settings_files.h"
#include "sim/kit/clock.h"
#include "sim/kit/fake_game.h"

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// While it lives, works in the temporary folder `name`-<process id> (which
// also holds the log): files a module writes by bare name land there. Back
// in the folder of the run at the end of the input, where libFuzzer reads
// its corpus and writes what it finds.
class InFolder {
public:
    explicit InFolder(const char* name) : m_back(std::filesystem::current_path()) {
        std::filesystem::current_path(Folder(name));
    }
    ~InFolder() { std::filesystem::current_path(m_back); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_back;
};

// The names of the registered modules and their factories, in registration order.
inline const std::vector<std::pair<std::string, ashen::internal::ModuleFactory>>& Registered() {
    static const std::vector<std::pair<std::string, ashen::internal::ModuleFactory>> registered = [] {
        std::vector<std::pair<std::string, ashen::internal::ModuleFactory>> list;
        for (const ashen::internal::ModuleFactory factory : ashen::internal::Factories()) {
            ashen::Module* module = factory();
            list.emplace_back(module->Name(), factory);
            delete module;
        }
        return list;
    }();
    return registered;
}

// One module made afresh with its declared settings; deleted with the object.
class Hosted {
public:
    explicit Hosted(ashen::internal::ModuleFactory factory) : m_module(factory()) {
        m_name = m_module->Name();
        m_module->Declare(m_schema);
    }
    // The registered module of that name.
    explicit Hosted(const std::string& name) : Hosted(FactoryOf(name)) {}
    ~Hosted() { delete m_module; }
    Hosted(const Hosted&) = delete;
    Hosted& operator=(const Hosted&) = delete;

    // Its declared settings read from its section, then its OnLoad.
    void Load() {
        ashen::Config section(m_name);
        for (const ashen::settings::Entry& entry : m_schema.m_entries) ashen::settings::LoadEntry(section, entry);
        m_module->OnLoad(section);
    }
    // Its declared settings written to its section, then its OnSave.
    void Save() {
        ashen::Config section(m_name);
        for (const ashen::settings::Entry& entry : m_schema.m_entries) ashen::settings::SaveEntry(section, entry);
        m_module->OnSave(section);
    }

    ashen::Module& operator*() const { return *m_module; }
    ashen::Module* operator->() const { return m_module; }
    const std::string& Name() const { return m_name; }

private:
    static ashen::internal::ModuleFactory FactoryOf(const std::string& name) {
        for (const auto& [registered, factory] : Registered())
            if (registered == name) return factory;
        __builtin_trap();
    }

    ashen::Module* m_module;
    std::string m_name;
    ashen::settings::Schema m_schema;
};

// The small world of the fake client (FakeGame::LaySmallWorld: Wren of
// "Dawnmere" on map 1 with a creature, another player, a guild and a shop),
// its addresses in use, on a clock at 2026-03-14 12:00:00 UTC, local time
// an hour ahead, a minute after the start. Laid out once a process (making
// and freeing its memory for each input would cost more than the input):
// each input starts with Restart, and a target lays back what its steps
// change in the world.
class World {
public:
    static constexpr int64_t kStartUnixSeconds = 1773489600;
    static constexpr uint64_t kStartMs = 60000;

    World() {
        game.keepCalls = false;
        game.LaySmallWorld();
        game.SetCharacterName("Wren");
        game.SetServerName("Dawnmere");
        ashen::game::Addresses = game.Addresses();
        game.Play();
        Restart();
    }
    ~World() {
        ashen::sim::FakeGame::StopPlaying();
        ashen::game::Addresses = ashen::game::AddressSlots{};
        ashen::game::detail::ForgetObjects();
        ashen::platform::UseFakeClock(nullptr);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The clock back at the start, the object cache and the chat window emptied.
    void Restart() {
        m_clock.perfCounter = 0;
        m_clock.tickMs = kStartMs;
        ashen::sim::StartClock(m_clock, kStartUnixSeconds, 3600);
        game.chatPrinted.clear();
        ashen::game::detail::ForgetObjects();
        ashen::game::NewTick();
    }
    // Time passes, and a new tick of the object cache begins.
    void Pass(uint64_t ms) {
        ashen::sim::AdvanceClock(m_clock, ms);
        ashen::game::NewTick();
    }
    uint64_t Now() const { return m_clock.tickMs; }

    ashen::sim::FakeGame game;

private:
    ashen::platform::FakeClock m_clock;
};

// Hands a server message of these bytes to each module as the host does,
// a new tick of the object cache first. The bytes lie in a block of their
// own size: a read past them is caught.
inline void Deliver(const std::vector<ashen::Module*>& modules, uint8_t opcode, const std::string& body) {
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[body.size()]);
    std::copy(body.begin(), body.end(), bytes.get());
    const ashen::net::Message message{opcode, bytes.get(), static_cast<uint32_t>(body.size())};
    ashen::game::NewTick();
    for (ashen::Module* module : modules) module->OnMessage(message);
}
inline void Deliver(const std::vector<ashen::Module*>& modules, const ashen::sim::ServerMessage& message) {
    Deliver(modules, message.opcode, message.body);
}
// Hands the client's flush of these bytes to each module.
inline void DeliverFlush(const std::vector<ashen::Module*>& modules, const std::string& body) {
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[body.size()]);
    std::copy(body.begin(), body.end(), bytes.get());
    for (ashen::Module* module : modules) module->OnFlush(bytes.get(), static_cast<unsigned int>(body.size()));
}

// No line of the log holds a line break: outside text reaches it as one line.
inline void CheckLogLines() {
    for (const std::string& line : ashen::log::AllLineTexts())
        Check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
}

// A cursor over the input: bytes, numbers and texts, zeros past the end.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Word() {
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }
    uint32_t Long() {
        const uint16_t low = Word();
        return low | static_cast<uint32_t>(Word()) << 16;
    }
    // A byte count, then that many bytes (as many as are left).
    std::string Text() { return Bytes(Byte()); }
    std::string Bytes(size_t count) {
        if (count > m_size - m_at) count = m_size - m_at;
        std::string bytes(reinterpret_cast<const char*>(m_data + m_at), count);
        m_at += count;
        return bytes;
    }
    template <class T, size_t N>
    const T& Pick(const T (&choices)[N]) {
        return choices[Byte() % N];
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

}  // namespace fuzz
