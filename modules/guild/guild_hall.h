// Guild Hall: the client of the guild's web site. Each character of the
// site's guild registers with a key of its own (kept in the private store
// "GuildHall", sealed for the Windows user), asks what the site says of it,
// and, as a member, sends the guild's roster, its skills and what it sees in
// the guild's vaults, and fetches what other members saw. One request is on
// the way at a time; the module's page tells where the character stands.
//
// `Hall` holds the module's state and its decisions, driven by `Pass` with
// the time; the module (in the source file) adds its identity, settings and
// page. Game's thread only, but for ReadAnswer, which each request's own
// thread runs on its answer and which touches nothing shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/http/http.h"
#include "core/json/json.h"
#include "learned/store.h"
#include "learned/vaults.h"

namespace ashen {
class Module;
namespace game {
struct Skill;
}
}  // namespace ashen

namespace guildhall {

namespace settings {
// The build option TARNWICK_GUILD_SITE: "https://host", or empty.
extern const char kGuildSite[];
}  // namespace settings

inline constexpr uint64_t kPassEveryMs = 250;
inline constexpr unsigned kRequestTimeoutMs = 20000;
inline constexpr uint64_t kFirstBackoffMs = 15000;
inline constexpr uint64_t kLongestBackoffMs = 300000;
inline constexpr uint64_t kSiteRetryMs = 60000;
inline constexpr uint64_t kSiteAgainMs = 1800000;
inline constexpr uint64_t kMeMemberMs = 1800000;
inline constexpr uint64_t kMeOtherMs = 60000;
inline constexpr uint64_t kRosterEveryMs = 3600000;
inline constexpr uint64_t kVaultsEveryMs = 600000;
// A vault's report waits until its vault gave no news this long.
inline constexpr uint64_t kQuietMs = 1500;
// Contents the site accepted this recently are not reported again unchanged.
inline constexpr uint64_t kConfirmedKeptMs = 600000;
inline constexpr size_t kMostChanges = 500;
inline constexpr int64_t kRecheckSeconds = 3600;
inline constexpr int32_t kMostAccounts = 200;
inline constexpr int kKeyBytes = 32;
// How far ahead of the clock a time from the site may lie.
inline constexpr int64_t kSiteSkewSeconds = 300;
// The start of 2100: no time from the site lies later.
inline constexpr int64_t kLatestTime = 4102444800;

// ---- seams: what the module reaches outside the game ------------------------
// The site's base address; starts as the build option.
inline std::string g_site = settings::kGuildSite;
// Starts a request; unset: ashen::http::Send.
inline std::function<std::shared_ptr<ashen::http::Job>(const ashen::http::Request&)> g_send;
// Opens an address in the browser; unset: ashen::http::OpenInBrowser.
inline std::function<bool(const std::string&)> g_openBrowser;
// Puts a text on the clipboard; unset: Dear ImGui's clipboard.
inline std::function<void(const std::string&)> g_copyText;

// ---- accounts ----------------------------------------------------------------
// One character that signed up with the site from this computer.
struct Account {
    std::string server = {};
    std::string character = {};
    std::string key = {};  // 64 lower-case hexadecimal digits, clear in memory only
    std::string role = {};
    int64_t checked = 0;  // Unix seconds the role was taken; 0 when never
    bool clearAtRest = false;  // read from a file that held the key in the clear; never stored
};

// The store's cells: the key is sealed for the Windows user in a full write
// ("sealed:" and hexadecimal digits) and read back sealed or, from an older
// file, clear. The shared form holds no key, only "clear" for a key read in
// the clear, so that sealing it changes the row and the next save writes it.
// A key read clear (its row kept or not) is sealed in the files' copies,
// and one of upper-case digits, refused, dropped there with its line, from
// the next writes on (settings::SealInCopies).
void AccountFields(ashen::record::Fields& fields, Account& row);
bool SameAccount(const Account& a, const Account& b);
bool KeepAccount(Account& row);
ashen::learned::Options<Account> AccountStoreOptions();
// Set when a load read a key stored in the clear (or refused one of
// upper-case digits); SealClearKeys then has the rows written again.
inline bool g_clearKeyRead = false;

}  // namespace guildhall

extern template class ashen::learned::Store<guildhall::Account>;

namespace guildhall {

inline ashen::learned::Store<Account> g_accounts{AccountStoreOptions()};

// Writes the store again with the rows read with a clear key sealed and the
// rows the load dropped left out; the next save writes the world file. (The
// copies of the files lose the keys as the load reads them.)
void SealClearKeys();
// The first row of that server and character, ignoring case; null when none.
Account* FindAccount(const std::string& server, const std::string& character);

// ---- texts ---------------------------------------------------------------------
std::string RoleText(const std::string& role);
bool IsMember(const std::string& role);
// The permission words in the page's order, and what each lets a rank do.
struct Permission {
    const char* word;
    const char* text;
};
inline constexpr Permission kPermissions[] = {
    {"vaults", "see the vaults"},          {"activity", "see who put in and took out"},
    {"summary", "see each member's totals"}, {"label", "name vaults"},
    {"restrict", "choose who sees a vault"}, {"members", "manage members"},
    {"perms", "set what each rank may do"},
};
// The page's rank line: the owner's, or the rank and what it may do.
std::string RankLine(const std::string& rankName, bool owner, const std::set<std::string>& can);
// "a, b and c".
std::string JoinedList(const std::vector<std::string>& parts);

// ---- request bodies --------------------------------------------------------------
std::string BearerHeaders(const Account& account);
std::string RegisterBody(const Account& account, const std::string& guild, int32_t rank, const std::string& rankName);
std::string ThingJson(const vaults::Thing& thing);
std::string ChangeJson(const vaults::Change& change);

struct SkillLevel {
    std::string name;
    int32_t level = 0;
};
// Trained skills with a name and a level of 1 or more, by name (byte order),
// each name once at its highest level.
std::vector<SkillLevel> SkillList(const std::vector<ashen::game::Skill>& skills);
// FNV-1a 64 of "name=level;" of each, as 16 lower-case hexadecimal digits.
std::string SkillsDigest(const std::vector<SkillLevel>& list);
std::string SkillsBody(const std::vector<SkillLevel>& list, const std::string& digest);

// The roster upload as the game's guild shows it now: its body and its plain
// text; empty when the player is in no guild or it has no members.
struct Roster {
    std::string body;
    std::string text;
};
Roster BuildRoster(const std::string& server, int64_t unixNow);

// One vault's news waiting to be reported, with the character that saw it.
struct PendingReport {
    std::string key;
    vaults::Vault vault;
    std::vector<vaults::Thing> things;
    bool opening = false;
    std::vector<vaults::Change> changes;  // oldest first, at most kMostChanges
    uint64_t due = 0;
    std::string server;     // of the character that saw it, as the game gave them
    std::string character;
};
std::string ReportBody(const PendingReport& report, const std::string& guild, const std::string& mapName);

// ---- answers -------------------------------------------------------------------
// The member of that key; null when none or when the value is no object.
const json::Json* MemberOf(const json::Json& object, const std::string& key);
bool FlagOf(const json::Json& object, const std::string& key);
int64_t NumberOf(const json::Json& object, const std::string& key, int64_t fallback);
std::vector<std::string> TextsOf(const json::Json& list);
// A vault object of a "vaults" answer as a row of the site, its times within
// 0 .. `latest` (itself held within 0 .. kLatestTime); false when it has no key.
bool ReadSiteVault(const json::Json& item, int64_t latest, vaults::Vault& row);

// What one answer of the site may hold, so that taking it in costs the game's
// thread little whatever the site sends. The whole answer: 400 vaults of a
// hundred things each take some 3 MB.
inline constexpr size_t kMostAnswerBytes = 4u << 20;
// The vaults of a "vaults" answer: the Vaults store holds no more rows.
inline constexpr size_t kMostAnswerVaults = 400;
// The texts of each list of keys ("keys", "untracked").
inline constexpr size_t kMostAnswerKeys = 4000;
// A text that the answers are read for (an error, a role, a name, a vault's
// texts but its key) is cut to this, on a character boundary.
inline constexpr size_t kMostAnswerText = 1000;

// An answer of the site as read on the request's own thread, for the game's
// thread to take in.
struct Reading {
    std::string failure;  // no answer came (status 0): why
    std::string refused;  // the answer is over a limit and not taken: which; empty when taken
    bool isObject = false;
    // The body when it is a JSON object, down to what the answers are read
    // for: the first member of each name read, "can" and "skills" with
    // theirs, every other list emptied, texts cut to kMostAnswerText.
    json::Json document;
    bool hasVaults = false;  // an answer to "vaults" whose "vaults" is an array: its rows
    std::vector<vaults::Vault> rows;  // their times within 0 .. kLatestTime
    bool hasKeys = false;  // "keys" is an array: its texts
    std::set<std::string> keys;
    bool hasUntracked = false;  // "untracked" is an array: its texts
    std::set<std::string> untracked;
};
// Reads the status and body of the answer to a request of that tag.
Reading ReadAnswer(int status, const std::string& body, const std::string& tag);

// ---- the module's state ----------------------------------------------------------
// What the reader of the vault watches took of one key.
struct Taken {
    int32_t commits = 0;
    uint64_t appended = 0;
};

struct Confirmed {
    std::vector<vaults::Thing> things;
    uint64_t at = 0;
};

struct Hall {
    // One pass of the exchange at `now` (ms since start).
    void Pass(uint64_t now);
    // The one-line state.
    void SiteState();

    // Parts of a pass, in its order.
    void Answer(uint64_t now);
    void Fresh(const std::string& who, uint64_t now);
    void NoteOpenVaults(uint64_t now);
    void LetWatchNewsGo();
    bool Register(uint64_t now);
    bool SendReport(uint64_t now, const Account& account);
    bool SendRoster(const Account& account, uint64_t now);
    bool SendSkills(const Account& account);
    void FetchVaults(const Account& account, uint64_t now);

    // Answers.
    void SiteSays(const std::string& role);
    void TakeRank(const json::Json& document);
    void TakeVaults(Reading& reading);
    void TakeUntracked(const std::set<std::string>& keys);
    void DropHidden(const std::function<bool(const vaults::Vault&)>& test);
    void ReportAnswered(int status, const json::Json* object, const std::string& error, const std::string& statusText,
                        uint64_t now);

    bool OfSiteGuild() const;
    Account* ThisAccount() const;
    void Request(const std::string& tag, const std::string& method, const std::string& path,
                 const std::string& headers, const std::string& body, const std::string& key);
    void Tell(const std::string& text) const;
    void SetMessage(const std::string& text, bool error);

    bool m_download = true;
    std::string m_rankName;
    std::set<std::string> m_can;
    bool m_seesVaults = true;
    bool m_owner = false;
    std::set<std::string> m_untracked;
    bool m_skillsKnown = false;
    bool m_shareSkills = false;
    std::string m_siteDigest;
    std::string m_sentDigest;
    bool m_skillsSettled = false;
    bool m_siteKnown = false;
    bool m_claimed = false;
    std::string m_siteGuild;
    std::string m_siteServer;
    uint64_t m_nextSite = 0;
    std::string m_who;  // "server|character" lower-cased; empty outside the world
    // The character of m_who as the game named it, and whether it was of the
    // site's guild at its last pass.
    std::string m_whoServer;
    std::string m_whoCharacter;
    bool m_whoShares = false;
    bool m_registered = false;
    uint64_t m_registerAt = 0;  // after a 401: no registration before this time
    uint64_t m_nextPass = 0;
    std::shared_ptr<ashen::http::Job> m_job;
    // The answer of m_job once read on its thread; empty until then.
    std::shared_ptr<std::optional<Reading>> m_reading;
    std::string m_tag;
    std::string m_jobKey;
    std::string m_jobWho;  // m_who when the request went out
    uint64_t m_nextMe = 0;
    uint64_t m_nextVaults = 0;
    uint64_t m_nextRoster = 0;
    uint64_t m_retryAt = 0;
    uint64_t m_backoff = kFirstBackoffMs;
    int64_t m_since = 0;
    std::map<std::string, PendingReport> m_pending;
    std::map<std::string, Taken> m_readings;
    std::map<std::string, std::string> m_mapNames;
    vaults::Vault m_sentVault;
    std::vector<vaults::Thing> m_sentThings;
    bool m_sentOpening = false;
    std::map<std::string, Confirmed> m_confirmed;
    int32_t m_sentChanges = 0;
    std::string m_rosterConfirmed;
    std::string m_rosterSent;
    std::string m_state = "off";
    std::string m_message;
    bool m_messageIsError = false;
};

// The Guild Hall module's state; null for any other module.
Hall* StateOf(ashen::Module* module);

}  // namespace guildhall
