// The simulated session's own modules: small features that show the host at
// work (settings declared and saved, ticks, keys, messages and flushes).
#include <cstdio>
#include <map>
#include <string>

#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/net/message.h"
#include "core/net/opcodes.h"
#include "core/sdk.h"
#include "core/settings/config.h"
#include "core/settings/schema.h"

namespace {

// The default hotkey of KeyWatch, used until its "key" setting says otherwise.
constexpr int kKeyF5 = 0x74;

// Notes the time now and then, at the spacing its settings give.
class Clock : public ashen::Module {
public:
    const char* Title() override { return "Session Clock"; }
    const char* Name() override { return "SessionClock"; }
    int RunOrder() override { return 1000; }
    void Declare(ashen::settings::Schema& schema) override {
        // Range limits every_s to between 5 and 600 seconds.
        schema.Number("every_s", m_everySeconds).Range(5, 600);
        schema.OnOff("announce", m_announce);
        schema.String("label", m_label);
    }
    void OnLoad(ashen::Config&) override {
        ashen::log::Info("session clock: every %d s, announcing %s", m_everySeconds, m_announce ? "on" : "off");
    }
    void OnTick() override {
        // m_next starts at 0, so the first tick with announce on logs immediately.
        const uint64_t now = ashen::sdk::MsSinceStart();
        // While announce is off, m_next stays where it was, so switching it on announces at the
        // next tick.
        if (!m_announce || now < m_next) return;
        // Widening to 64 bits before multiplying keeps the product exact. For example, every_s 20
        // at now 7000 ms sets the next announcement at 27000 ms.
        m_next = now + static_cast<uint64_t>(m_everySeconds) * 1000;
        // Integer division truncates, so 27999 ms prints as 27 s.
        ashen::log::Info("session clock: %s %llu s", m_label.c_str(), static_cast<unsigned long long>(now / 1000));
    }

private:
    int m_everySeconds = 20;
    bool m_announce = true;
    std::string m_label = "running for";
    uint64_t m_next = 0;
};

// Counts the server's messages by opcode and the data the client sent.
class Traffic : public ashen::Module {
public:
    const char* Title() override { return "Traffic Counter"; }
    const char* Name() override { return "Traffic"; }
    const char* FormerNames() override { return "PacketCounter"; }
    int RunOrder() override { return 1100; }
    // The running message count is bound to the setting seen_total.
    void Declare(ashen::settings::Schema& schema) override { schema.Number("seen_total", m_total); }
    void OnMessage(const ashen::net::Message& message) override {
        ++m_total;
        // One entry per distinct opcode, so the map's size at shutdown is the number of kinds of
        // message seen.
        ++m_byOpcode[message.opcode];
        // A null name, meaning the opcode is unknown, prints as "(unnamed)".
        const char* name = ashen::net::ServerMessageName(message.opcode);
        ashen::net::Reader reader(message);
        const int first = reader.ReadU16();
        ashen::log::Info("traffic: message %u %s of %u bytes, first word %d (seen %d in all)",
                         static_cast<unsigned>(message.opcode), name ? name : "(unnamed)", message.size, first,
                         m_total);
    }
    // Adds up the size of each flush the client sends.
    void OnFlush(const unsigned char*, unsigned size) override { m_sent += size; }
    void OnShutdown() override {
        ashen::log::Info("traffic: %zu kinds of message, %u bytes sent", m_byOpcode.size(), m_sent);
    }

private:
    int m_total = 0;
    std::map<int, int> m_byOpcode;
    unsigned m_sent = 0;
};

// Answers a key press.
class KeyWatch : public ashen::Module {
public:
    const char* Title() override { return "Key Watch"; }
    const char* Name() override { return "KeyWatch"; }
    void Declare(ashen::settings::Schema& schema) override { schema.Hotkey("key", m_key); }
    void OnTick() override {
        // Polled once per tick, logging the bound key's code.
        if (ashen::sdk::KeyPressed(m_key)) ashen::log::Info("key watch: key %d pressed", m_key);
    }

private:
    int m_key = kKeyF5;
};

// Each factory call creates a new module, owned by whoever called the factory.
template <class M>
ashen::Module* Make() {
    return new M;
}

// The lambda runs once during static initialisation and registers the three factories under the
// same strings their Name() returns. The bool exists only so that it runs.
const bool g_registered = [] {
    ashen::internal::RegisterFactory(&Make<Clock>, "SessionClock");
    ashen::internal::RegisterFactory(&Make<Traffic>, "Traffic");
    ashen::internal::RegisterFactory(&Make<KeyWatch>, "KeyWatch");
    return true;
}();

}  // namespace
