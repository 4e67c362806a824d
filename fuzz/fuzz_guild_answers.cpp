// Fuzzes the guild site's answers as Guild Hall takes them: the hosted
// module over the fake client's small world (Wren of the Lantern Wardens on
// "Dawnmere"), speaking to the kit's guild site, which holds every request
// until the input answers it.
//
// The input is a list of steps: time passing with the module's ticks; the
// request held answered as the kit's site answers it (so that a run gets
// through the site check, the registration and the first uploads), or with
// a status and a body of any bytes; the character played changing; and the
// hall's timers run out, so that it asks again at once.
//
// Checked after every step: every vault row the site gave is of the
// character's server and its times lie within 0 .. 4102444800; the stores
// stay within their bounds; no log line holds a line break.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/http/http.h"
#include "core/text/text.h"
#include "fuzz/module_world.h"
#include "learned/vaults.h"
#include "modules/guild/guild_hall.h"
#include "sim/kit/fake_guild_site.h"
#include "tests/support/rebuild_store.h"

namespace {

using namespace ashen;
using fuzz::Check;
using fuzz::Input;

constexpr char kSite[] = "https://guild.test";
const int kStatuses[] = {200, 200, 200, 201, 400, 401, 403, 404, 409, 429, 500, 0};
const char* const kCharacters[] = {"Wren", "Moss"};

fuzz::World& TheWorld() {
    static fuzz::World world;
    return world;
}

void ForgetShared() {
    test::Rebuild(guildhall::g_accounts);
    test::Rebuild(vaults::g_store);
    vaults::g_watches.clear();
}

class Session {
public:
    Session() : m_world(TheWorld()) {
        m_world.Restart();
        m_world.game.SetCharacterName("Wren");
        guildhall::g_site = kSite;
        guildhall::g_send = [this](const http::Request& request) { return m_site.Send(request); };
        guildhall::g_openBrowser = [](const std::string&) { return false; };
        guildhall::g_copyText = [](const std::string&) {};
        m_site.hold = true;
        m_module = std::make_unique<fuzz::Hosted>("Guild Hall");
        m_module->Load();
    }
    ~Session() {
        m_module.reset();
        guildhall::g_site = guildhall::settings::kGuildSite;
        guildhall::g_send = nullptr;
        guildhall::g_openBrowser = nullptr;
        guildhall::g_copyText = nullptr;
        m_world.game.SetCharacterName("Wren");
    }

    void Step(Input& in) {
        switch (in.Byte() % 6) {
        case 0: Pass(in.Byte() * 50u); break;
        case 1: Pass(in.Word() * 1000u); break;
        case 2:
            if (m_site.held) m_site.Finish(m_site.AnswerTo(m_site.sent.back()));
            break;
        case 3: {
            const int status = in.Pick(kStatuses);
            const std::string body = in.Bytes(in.Word() % 8192);
            if (m_site.held) m_site.Finish({status, body});
            break;
        }
        case 4: m_world.game.SetCharacterName(in.Pick(kCharacters)); break;
        case 5: {
            guildhall::Hall& hall = *guildhall::StateOf(&**m_module);
            hall.m_nextMe = hall.m_nextVaults = hall.m_nextRoster = hall.m_nextSite = hall.m_retryAt = 0;
            break;
        }
        }
    }

    void Pass(uint64_t ms) {
        m_world.Pass(ms);
        (*m_module)->OnTick();
    }

private:
    fuzz::World& m_world;
    sim::FakeGuildSite m_site{kSite};
    std::unique_ptr<fuzz::Hosted> m_module;
};

void CheckStores() {
    fuzz::CheckLogLines();
    Check(guildhall::g_accounts.m_rows.size() <= static_cast<size_t>(guildhall::kMostAccounts));
    Check(vaults::g_store.m_rows.size() <= static_cast<size_t>(vaults::g_store.m_options.capacity));
    for (const vaults::Vault& row : vaults::g_store.m_rows) {
        if (!row.from_site) continue;
        Check(text::SameLower(row.server, "Dawnmere"));
        Check(row.seen >= 0 && row.seen <= guildhall::kLatestTime);
        Check(row.changed >= 0 && row.changed <= guildhall::kLatestTime);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::ForgetLogAtEnd forget(fuzz::Folder("tarnwick-fuzz-guild-answers"));
    ForgetShared();
    {
        Session session;
        Input in(data, size);
        for (int step = 0; in.More() && step < 200; ++step) {
            session.Step(in);
            CheckStores();
        }
    }
    ForgetShared();
    return 0;
}
