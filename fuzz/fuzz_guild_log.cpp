// Fuzzes the guild log read back: "Tarnwick.guild.log" holds whatever bytes
// the game folder may hold (a write cut short, another program's text, a
// file far longer than the part read), the guild roster of a new session
// reads its end into the channel, hears a line on the guild channel, and
// the next session reads the log back again.
//
// Input: its first byte says how many kilobytes of good log lines come
// first (so that the part read begins anywhere, in a line or at its start);
// the rest of the input follows them as it is, the file's end.
//
// Checked: what is read holds at most 400 lines, each with a time and a
// text, none with a line break; the line heard, when the channel took it,
// is the last line the next session reads back; no log line holds a line
// break.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/platform.h"
#include "fuzz/module_world.h"
#include "learned/guildlog.h"
#include "modules/guild/guild_roster.h"
#include "sim/kit/guild_messages.h"
#include "tests/support/rebuild_store.h"

namespace {

using namespace ashen;
using fuzz::Check;

constexpr const char* kHeard = "Rook: the fuzz heard this";

fuzz::World& TheWorld() {
    static fuzz::World world;
    return world;
}

// Good lines of the log, one a second before the clock's start, about
// `bytes` of them: long lines, few enough to read fast.
std::string GoodLines(size_t bytes) {
    std::string text;
    for (int64_t at = fuzz::World::kStartUnixSeconds - 100000; text.size() < bytes; ++at)
        text += guildlog::LogLine({at, "Dawnmere", "Lantern Wardens", "Moss: line " + std::to_string(at) + " " +
                                                                        std::string(160, 'x')}) +
                "\r\n";
    return text;
}

// A session's roster, which reads the log back at its first tick.
class Session {
public:
    Session() : m_module("Guild Roster") {
        m_module.Load();
        m_module->OnTick();
        Check(Roster().m_chatLoaded);
        CheckLines(Roster().m_chat);
    }
    guildlog::Roster& Roster() { return *guildlog::RosterOf(&*m_module); }
    void Hear(const std::string& said) { fuzz::Deliver({&*m_module}, sim::GuildChatMessage(said)); }

    static void CheckLines(const std::vector<guildlog::Line>& lines) {
        Check(lines.size() <= guildlog::kMostChatLines);
        for (const guildlog::Line& line : lines) {
            Check(line.at > 0 && !line.text.empty());
            for (const std::string* cell : {&line.server, &line.guild, &line.text})
                Check(cell->find('\n') == std::string::npos);
        }
    }

private:
    fuzz::Hosted m_module;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const fuzz::InFolder folder("tarnwick-fuzz-guild-log");
    const fuzz::ForgetLogAtEnd forget(fuzz::Folder("tarnwick-fuzz-guild-log"));
    fuzz::World& world = TheWorld();
    world.Restart();
    test::Rebuild(guildlog::g_memberStore);
    test::Rebuild(guildlog::g_eventStore);
    const std::string text =
        GoodLines(size_t{data[0]} * 1024) + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    Check(platform::WriteWhole(guildlog::kGuildLogFile, text, false) == platform::kOk);
    {
        std::vector<guildlog::Line> lines;
        Check(guildlog::ReadLogTail(guildlog::kGuildLogFile, lines));
        Session::CheckLines(lines);
    }
    guildlog::Line heard;
    bool taken = false;
    {
        Session first;
        const int64_t before = platform::FileSize(guildlog::kGuildLogFile);
        first.Hear(kHeard);
        taken = platform::FileSize(guildlog::kGuildLogFile) > before;
        if (taken) {
            heard = first.Roster().m_chat.back();
            Check(heard.text == kHeard);
        }
    }
    world.Pass(1000);
    Session second;
    if (taken) {
        const std::vector<guildlog::Line>& read = second.Roster().m_chat;
        Check(!read.empty());
        const guildlog::Line& last = read.back();
        Check(last.at == heard.at && last.server == heard.server && last.guild == heard.guild && last.text == heard.text);
    }
    fuzz::CheckLogLines();
    test::Rebuild(guildlog::g_memberStore);
    test::Rebuild(guildlog::g_eventStore);
    return 0;
}
