// GuildHall: the accounts, the requests to the guild's site and their
// answers, the queue of vault reports and the page.
#include "modules/guild/guild_hall.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "core/game/guild.h"
#include "core/game/objects.h"
#include "core/game/skills.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/log/log.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/sdk.h"
#include "core/settings/save.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/guildlog.h"
#include "learned/store_impl.h"
#include "learned/worldgraph.h"
#include "modules/guild/guild_roster.h"
#include "modules/guild/guild_vaults.h"
#include "modules/items/vault_recorder.h"

namespace guildhall {

namespace game = ashen::game;
namespace text = ashen::text;
using vaults::Thing;
using vaults::Vault;

namespace {

// Prefix of a key cell that holds the key sealed by the platform, written as hex. A cell without
// it is read as a plain key.
constexpr char kSealed[] = "sealed:";

// A key is exactly kKeyBytes * 2 characters that BytesOfHex accepts; the decoded bytes are thrown
// away.
bool IsKey(const std::string& key) {
    std::string bytes;
    return key.size() == static_cast<size_t>(kKeyBytes) * 2 && text::BytesOfHex(key, bytes);
}

// A key's digits, of either case: a key, or one refused for upper-case digits.
bool IsKeyOfAnyCase(const std::string& cell) { return IsKey(text::Lower(cell)); }

bool IsHttps(const std::string& address) {
    return address.rfind("https://", 0) == 0 && address.size() > 8;
}

std::string Number(int64_t value) { return std::to_string(value); }

// The key's cell in a full write; empty when it cannot be sealed.
std::string SealedCell(const std::string& key) {
    // Seals the key for the current user and writes the prefix followed by the sealed bytes in
    // hex. When sealing fails the cell is empty, so the key is left out of the write.
    std::string sealed;
    return ashen::platform::ProtectForUser(key, sealed) ? kSealed + text::HexOf(sealed) : std::string();
}

bool IsGuildVault(int32_t type) {
    return std::find(std::begin(guildvaults::kGuildVaultTypes), std::end(guildvaults::kGuildVaultTypes), type) !=
           std::end(guildvaults::kGuildVaultTypes);
}

// A time of the site held within 0 .. `latest`, itself held within
// 0 .. kLatestTime.
int64_t SiteTime(int64_t value, int64_t latest) {
    // The bound is clamped first: a `latest` above kLatestTime is lowered to it. Then `value` is
    // held between 0 and that bound. Example: a value of -5 gives 0.
    return ashen::record::HeldTo(value, 0, ashen::record::HeldTo(latest, 0, kLatestTime));
}

int32_t Int32Of(const json::Json& object, const std::string& key, int32_t fallback) {
    // A missing member, or one that is not a number, gives `fallback`. Otherwise the 64-bit number
    // goes through Saturating32.
    return ashen::record::Saturating32(NumberOf(object, key, fallback));
}

// A text of the site cut to kMostAnswerText bytes, on a character boundary.
std::string SiteText(std::string text) {
    // Resizes the text to the length that CutAt returns for a limit of kMostAnswerText bytes.
    text.resize(text::CutAt(text, kMostAnswerText));
    return text;
}

// The members of an answer that are read, and of its "skills"; of its "can",
// the permission words.
constexpr const char* kAnswerMembers[] = {"error", "status", "message", "claimed", "guild",
                                          "server", "role", "rankName", "owner", "can",
                                          "skills", "share", "changed", "untracked", "now"};
// Inside "skills", only these two members survive the trim.
constexpr const char* kSkillsMembers[] = {"share", "digest"};

bool IsPermission(const std::string& name) {
    // Inside "can", only names that appear as a word in kPermissions are kept.
    return std::any_of(std::begin(kPermissions), std::end(kPermissions),
                       [&](const Permission& permission) { return name == permission.word; });
}

template <class Names>
bool Among(const std::string& name, const Names& names) {
    return std::any_of(std::begin(names), std::end(names), [&](const char* each) { return name == each; });
}

// A value down to its kind: no items, no members, its text cut.
void Emptied(json::Json& value) {
    // Drops any nested arrays or objects, so the value kept is flat and its text is cut to size.
    value.items.clear();
    value.members.clear();
    value.text = SiteText(std::move(value.text));
}

// Keeps of an object the first member of each name that `wanted` takes; the
// others go.
template <class Wanted>
void KeepFirst(json::Json& object, Wanted wanted) {
    // A name seen a second time is skipped, so a duplicated member keeps its first value. Members
    // are moved out of the old vector before it is replaced.
    std::vector<std::pair<std::string, json::Json>> kept;
    for (auto& member : object.members) {
        if (!wanted(member.first) ||
            std::any_of(kept.begin(), kept.end(), [&](const auto& held) { return held.first == member.first; }))
            continue;
        kept.push_back(std::move(member));
    }
    object.members = std::move(kept);
}

// The texts of a list of keys; false when it holds more than a list may.
bool KeysOf(const json::Json& list, const char* name, std::set<std::string>& keys, std::string& refused) {
    // The count is checked before any text is copied. TextsOf skips items that are not strings,
    // and duplicates fold together in the set.
    if (list.items.size() > kMostAnswerKeys) {
        refused = Number(static_cast<int64_t>(list.items.size())) + " " + name + ", more than the " +
                  Number(static_cast<int64_t>(kMostAnswerKeys)) + " an answer may list";
        return false;
    }
    const std::vector<std::string> texts = TextsOf(list);
    keys = {texts.begin(), texts.end()};
    return true;
}

}  // namespace

// ---- accounts ----------------------------------------------------------------------

void AccountFields(ashen::record::Fields& fields, Account& row) {
    fields.Text("server", row.server);
    fields.Text("character", row.character);
    std::string cell;
    // A full write stores the key only in sealed form. A shared write gets "clear" or nothing,
    // never the key itself.
    if (fields.m_mode == ashen::record::kWrite) {
        cell = SealedCell(row.key);
    } else if (fields.m_mode == ashen::record::kWriteShared) {
        cell = row.clearAtRest ? "clear" : "";
    }
    fields.Text("key", cell);
    // Reading starts from a cleared key, so a cell that is neither sealed nor a key leaves the row
    // keyless, and KeepAccount then refuses the row.
    if (fields.m_mode == ashen::record::kRead) {
        row.key.clear();
        row.clearAtRest = false;
        std::string sealed;
        if (cell.rfind(kSealed, 0) == 0) {
            // A cell that fails to decode or to unseal leaves the key empty.
            if (text::BytesOfHex(cell.substr(sizeof kSealed - 1), sealed)) ashen::platform::UnprotectForUser(sealed, row.key);
        } else if (IsKeyOfAnyCase(cell)) {
            // Kept, dropped by the load or refused, the key leaves the files:
            // sealed, or with its line where the row is refused.
            const bool key = IsKey(cell);
            ashen::settings::SealInCopies(cell, key ? SealedCell(cell) : std::string());
            // g_clearKeyRead makes the next Pass call SealClearKeys, which rewrites such rows.
            g_clearKeyRead = true;
            if (key) {
                row.key = cell;
                // clearAtRest marks the row for SealClearKeys to save again in sealed form.
                row.clearAtRest = true;
            }
        }
    }
    fields.Text("role", row.role);
    // Unix seconds of the site's last word on the role; never negative, 0 when never checked.
    fields.Int64InRange("checked", row.checked, 0, INT64_MAX, 0, true);
}

bool SameAccount(const Account& a, const Account& b) {
    // There is one account per server and character, compared without regard to case.
    return text::SameLower(a.server, b.server) && text::SameLower(a.character, b.character);
}

// A row is kept only when it has a well-formed, lower-case key.
bool KeepAccount(Account& row) { return IsKey(row.key); }

ashen::learned::Options<Account> AccountStoreOptions() {
    ashen::learned::Options<Account> options;
    options.title = "GuildHall";
    options.list = "account";
    options.version = 1;
    options.capacity = kMostAccounts;
    options.fields = AccountFields;
    options.minCells = 3;
    options.sameKey = SameAccount;
    // A later row for the same account replaces the kept one whole.
    options.mergeRecorded = [](Account& kept, const Account& incoming) { kept = incoming; };
    options.keep = KeepAccount;
    options.isPrivate = true;
    // The key text lower-cases both parts, matching SameAccount.
    options.keyText = [](const Account& row) { return text::Lower(row.server) + "|" + text::Lower(row.character); };
    return options;
}

void SealClearKeys() {
    g_clearKeyRead = false;
    // Every row read with a plain key is marked changed, so the save below writes it again through
    // AccountFields' sealing write.
    for (Account& row : g_accounts.m_rows) {
        if (!row.clearAtRest) continue;
        row.clearAtRest = false;
        g_accounts.Changed(&row, false);
    }
    // A full save leaves out of the world file the rows the load dropped
    // with a key in them (the same account again, past the store's size,
    // refused).
    g_accounts.CountChange();
    g_accounts.SaveIfChanged(ashen::sdk::MsSinceStart(), true);
}

Account* FindAccount(const std::string& server, const std::string& character) {
    for (Account& row : g_accounts.m_rows)
        if (text::SameLower(row.server, server) && text::SameLower(row.character, character)) return &row;
    return nullptr;
}

// ---- texts ---------------------------------------------------------------------------

std::string RoleText(const std::string& role) {
    // Roles not listed here are shown as the site sent them.
    if (role.empty()) return "not registered yet";
    if (role == "pending") return "registered, waiting for the guild to approve it on the site";
    if (role == "member" || role == "owner") return "a member";
    if (role == "rejected") return "turned down by the guild";
    if (role == "revoked") return "no longer allowed (the guild took the access back)";
    if (role == "unknown") return "not known to the site (it may have been reset): registering again";
    if (role == "left") return "out of the guild, as the roster says: registered again when in it";
    return role;
}

// "owner" counts as a member wherever a member is needed.
bool IsMember(const std::string& role) { return role == "member" || role == "owner"; }

std::string JoinedList(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Example: {a, b, c} gives "a, b and c", and a single part stands alone.
        if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

std::string RankLine(const std::string& rankName, bool owner, const std::set<std::string>& can) {
    if (owner) return "You own the site: you may do everything there (your rank: " + rankName + ").";
    std::vector<std::string> texts;
    // Permissions are listed in kPermissions' order, not in the set's order.
    for (const Permission& permission : kPermissions)
        if (can.count(permission.word)) texts.push_back(permission.text);
    const std::string start = "Your rank: " + rankName + ". ";
    if (texts.empty()) return start + "On the site this rank may not see the vaults.";
    return start + "On the site you may " + JoinedList(texts) + ".";
}

// ---- request bodies --------------------------------------------------------------------

std::string BearerHeaders(const Account& account) {
    // The key goes as a bearer token. Request sends only to an https site.
    return "Content-Type: application/json\r\nAuthorization: Bearer " + account.key + "\r\n";
}

std::string RegisterBody(const Account& account, const std::string& guild, int32_t rank, const std::string& rankName) {
    // Here the key travels in the body, together with the game's rank number and the rank's name.
    return "{\"key\":" + json::Quote(account.key) + ",\"character\":" + json::Quote(account.character) +
           ",\"server\":" + json::Quote(account.server) + ",\"guild\":" + json::Quote(guild) +
           ",\"rank\":" + Number(rank) + ",\"rankName\":" + json::Quote(rankName) + "}";
}

std::string ThingJson(const Thing& thing) {
    // Uses the same one-letter member names that ReadSiteVault reads back from the site.
    return "{\"t\":" + Number(thing.type) + ",\"n\":" + json::Quote(thing.name) + ",\"q\":" + Number(thing.count) +
           ",\"c\":" + Number(thing.slot) + ",\"in\":" + json::Quote(thing.inside) + ",\"v\":" + Number(thing.value) +
           ",\"k\":" + json::Quote(thing.kind) + "}";
}

std::string ChangeJson(const vaults::Change& change) {
    return "{\"kind\":" + json::Quote(change.kind) + ",\"t\":" + Number(change.type) + ",\"n\":" +
           json::Quote(change.name) + ",\"q\":" + Number(change.count) + ",\"from\":" + Number(change.from) +
           ",\"to\":" + Number(change.to) + ",\"in\":" + json::Quote(change.inside) + ",\"v\":" +
           Number(change.value) + ",\"at\":" + Number(change.at) + "}";
}

std::vector<SkillLevel> SkillList(const std::vector<game::Skill>& skills) {
    std::vector<SkillLevel> list;
    // Skills below level 1 or without a name are left out. Sorting by name with the higher level
    // first, then keeping the first of each name, leaves one entry per skill at its highest level.
    // Example: {Mining 3, Mining 5} gives Mining 5.
    for (const game::Skill& skill : skills)
        if (skill.level >= 1 && !skill.name.empty()) list.push_back({skill.name, skill.level});
    std::sort(list.begin(), list.end(), [](const SkillLevel& a, const SkillLevel& b) {
        if (a.name != b.name) return a.name < b.name;
        return a.level > b.level;
    });
    list.erase(std::unique(list.begin(), list.end(),
                           [](const SkillLevel& a, const SkillLevel& b) { return a.name == b.name; }),
               list.end());
    return list;
}

std::string SkillsDigest(const std::vector<SkillLevel>& list) {
    // Folds "name=level;" of each skill, in list order, into a 64-bit hash by XOR-ing in each byte
    // and then multiplying. The result is 16 lower-case hex digits. The same list always gives the
    // same digest, which SendSkills compares with the site's digest.
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const SkillLevel& skill : list)
        for (const char c : skill.name + "=" + Number(skill.level) + ";")
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    // 17 bytes: 16 digits and the terminating zero.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::string SkillsBody(const std::vector<SkillLevel>& list, const std::string& digest) {
    std::string body = "{\"digest\":" + json::Quote(digest) + ",\"skills\":[";
    for (size_t i = 0; i < list.size(); ++i)
        body += (i ? ",{\"name\":" : "{\"name\":") + json::Quote(list[i].name) + ",\"level\":" +
                Number(list[i].level) + "}";
    return body + "]}";
}

Roster BuildRoster(const std::string& server, int64_t unixNow) {
    // The roster is empty when the character is out of a guild or the member list is empty;
    // SendRoster sends nothing for an empty body.
    if (!game::InGuild()) return {};
    const std::vector<game::GuildMember> members = game::GuildMembers();
    if (members.empty()) return {};
    const std::string guild = game::GuildName();
    std::string ranks;
    Roster roster;
    for (const game::GuildRank& rank : game::GuildRanks()) {
        ranks += std::string(ranks.empty() ? "" : ",") + "{\"rank\":" + Number(rank.number) +
                 ",\"name\":" + json::Quote(rank.name) + "}";
        // `text` mirrors the body without the JSON. It is compared with the last roster the site
        // accepted.
        roster.text += Number(rank.number) + "=" + rank.name + ";";
    }
    std::string list;
    for (const game::GuildMember& member : members) {
        int64_t lastOnline = 0;
        // An online member counts as seen now. Others take the later of the guild log's online and
        // offline times, or 0 when the log has no row for them.
        if (member.online) {
            lastOnline = unixNow;
        } else if (const guildlog::Member* row = guildlog::FindMember(server, guild, member.name)) {
            lastOnline = std::max(row->online, row->offline);
        }
        // Rounded down to the start of its UTC day. Example: 1700050000 becomes 1700006400, so an
        // online member's entry changes only when the day does.
        if (lastOnline != 0) lastOnline -= lastOnline % 86400;
        list += std::string(list.empty() ? "" : ",") + "{\"name\":" + json::Quote(member.name) +
                ",\"rank\":" + Number(member.rank) + ",\"rankName\":" + json::Quote(game::GuildRankName(member.rank)) +
                ",\"lastOnline\":" + Number(lastOnline) + "}";
        roster.text += member.name + "|" + Number(member.rank) + "|" + Number(lastOnline) + ";";
    }
    roster.body = "{\"server\":" + json::Quote(server) + ",\"guild\":" + json::Quote(guild) + ",\"members\":[" +
                  list + "],\"ranks\":[" + ranks + "]}";
    return roster;
}

std::string ReportBody(const PendingReport& report, const std::string& guild, const std::string& mapName) {
    const Vault& vault = report.vault;
    // The map's name is passed in separately because the report itself holds only the map number.
    std::string body = "{\"character\":" + json::Quote(report.character) + ",\"server\":" + json::Quote(report.server) +
                       ",\"guild\":" + json::Quote(guild) + ",\"vault\":{\"key\":" + json::Quote(report.key) +
                       ",\"map\":" + Number(vault.map) + ",\"x\":" + Number(vault.x) + ",\"y\":" + Number(vault.y) +
                       ",\"mapName\":" + json::Quote(mapName) + ",\"type\":" + Number(vault.type) +
                       ",\"name\":" + json::Quote(vault.name) + ",\"cells\":" + Number(vault.cells) +
                       "},\"opening\":" + (report.opening ? "true" : "false") + ",\"items\":[";
    for (size_t i = 0; i < report.things.size(); ++i) body += (i ? "," : "") + ThingJson(report.things[i]);
    body += "],\"events\":[";
    for (size_t i = 0; i < report.changes.size(); ++i) body += (i ? "," : "") + ChangeJson(report.changes[i]);
    return body + "]}";
}

// ---- answers -------------------------------------------------------------------------

const json::Json* MemberOf(const json::Json& object, const std::string& key) {
    // A linear scan. A non-object or a missing member gives null, and with duplicated names the
    // first one wins, as KeepFirst also keeps.
    if (object.kind != json::Object) return nullptr;
    for (const auto& [name, value] : object.members)
        if (name == key) return &value;
    return nullptr;
}

bool FlagOf(const json::Json& object, const std::string& key) {
    const json::Json* value = MemberOf(object, key);
    return value && value->kind == json::Bool && value->boolean;
}

int64_t NumberOf(const json::Json& object, const std::string& key, int64_t fallback) {
    const json::Json* value = MemberOf(object, key);
    // Only a JSON number is taken: a string such as "5" gives the fallback.
    return value && value->kind == json::Number ? ashen::record::SaturatingWhole(value->number) : fallback;
}

std::vector<std::string> TextsOf(const json::Json& list) {
    std::vector<std::string> texts;
    if (list.kind != json::Array) return texts;
    for (const json::Json& item : list.items)
        if (item.kind == json::String) texts.push_back(item.text);
    return texts;
}

bool ReadSiteVault(const json::Json& item, int64_t latest, Vault& row) {
    row = Vault{};
    // The row is reset first. Only an object item with a non-empty key is taken.
    row.key = item.kind == json::Object ? item.Text("key") : std::string();
    if (row.key.empty()) return false;
    // The server is the key's text up to its first '|', or the whole key when it has none.
    row.server = row.key.substr(0, row.key.find('|'));
    row.map = Int32Of(item, "map", -1);
    row.x = Int32Of(item, "x", 0);
    row.y = Int32Of(item, "y", 0);
    row.type = Int32Of(item, "type", 0);
    row.name = SiteText(item.Text("name"));
    row.label = SiteText(item.Text("label"));
    row.cells = vaults::HeldCells(NumberOf(item, "cells", -1));
    // Times are clamped to 0 .. latest here; TakeVaults clamps them again against the two clocks.
    row.seen = SiteTime(NumberOf(item, "seenAt", 0), latest);
    row.seen_by = SiteText(item.Text("seenBy"));
    row.changed = SiteTime(NumberOf(item, "changedAt", 0), latest);
    row.from_site = true;
    if (const json::Json* items = MemberOf(item, "items"); items && items->kind == json::Array) {
        for (const json::Json& element : items->items) {
            Thing thing;
            thing.type = Int32Of(element, "t", 0);
            thing.name = SiteText(element.Text("n"));
            thing.count = Int32Of(element, "q", 1);
            // A missing count, or one of zero or below, is read as 1.
            if (thing.count <= 0) thing.count = 1;
            thing.slot = Int32Of(element, "c", -1);
            thing.inside = SiteText(element.Text("in"));
            thing.value = std::max(Int32Of(element, "v", 0), 0);  // as a stored row reads it back
            thing.kind = SiteText(element.Text("k"));
            // Only things of kind "Containers" are flagged as containers.
            thing.container = thing.kind == "Containers";
            row.items.push_back(std::move(thing));
        }
    }
    return true;
}

// Checks run in order: no answer, size, JSON object, "keys", "untracked", then vaults. The first
// refusal returns with isObject still false. It runs on the request's thread through Request's
// callback, or in Answer when that callback never ran.
Reading ReadAnswer(int status, const std::string& body, const std::string& tag) {
    Reading reading;
    // Status 0 means no answer came, and the body then holds the failure text.
    if (status == 0) {
        reading.failure = body;
        return reading;
    }
    if (body.size() > kMostAnswerBytes) {
        reading.refused = Number(static_cast<int64_t>(body.size())) + " bytes, more than the " +
                          Number(static_cast<int64_t>(kMostAnswerBytes)) + " an answer may have";
        return reading;
    }
    json::Json document;
    size_t position = 0;
    // A body that is not a JSON object gives an empty reading with no refusal, and Answer finds no
    // members in it.
    if (!json::Read(body, position, document, 0) || document.kind != json::Object) return reading;
    if (const json::Json* keys = MemberOf(document, "keys"); keys && keys->kind == json::Array) {
        if (!KeysOf(*keys, "keys", reading.keys, reading.refused)) return reading;
        reading.hasKeys = true;
    }
    if (const json::Json* untracked = MemberOf(document, "untracked"); untracked && untracked->kind == json::Array) {
        if (!KeysOf(*untracked, "untracked keys", reading.untracked, reading.refused)) return reading;
        reading.hasUntracked = true;
    }
    // Vault rows are parsed only for the "vaults" request.
    const json::Json* list = tag == "vaults" ? MemberOf(document, "vaults") : nullptr;
    if (list && list->kind == json::Array) {
        if (list->items.size() > kMostAnswerVaults) {
            reading.refused = Number(static_cast<int64_t>(list->items.size())) + " vaults, more than the " +
                              Number(static_cast<int64_t>(kMostAnswerVaults)) + " an answer may list";
            return reading;
        }
        reading.hasVaults = true;
        reading.rows.reserve(list->items.size());
        for (const json::Json& item : list->items) {
            Vault row;
            // Items without a key are dropped without a word.
            if (ReadSiteVault(item, kLatestTime, row)) reading.rows.push_back(std::move(row));
        }
    }
    // The rest of the body goes here, not on the game's thread.
    KeepFirst(document, [](const std::string& name) { return Among(name, kAnswerMembers); });
    // After the trim, every kept member is flattened except the "can" and "skills" objects, which
    // keep one level of flattened members.
    for (auto& [name, value] : document.members) {
        if (value.kind != json::Object || (name != "can" && name != "skills")) {
            Emptied(value);
            continue;
        }
        if (name == "can")
            KeepFirst(value, IsPermission);
        else
            KeepFirst(value, [](const std::string& inner) { return Among(inner, kSkillsMembers); });
        for (auto& inner : value.members) Emptied(inner.second);
    }
    // Set only after every check has passed.
    reading.isObject = true;
    reading.document = std::move(document);
    return reading;
}

// ---- the exchange ------------------------------------------------------------------------

void Hall::Tell(const std::string& line) const { ashen::log::Info("Guild Hall: %s", text::OneLine(line).c_str()); }

void Hall::SetMessage(const std::string& line, bool error) {
    m_message = text::OneLine(line);
    m_messageIsError = error;
}

Account* Hall::ThisAccount() const { return FindAccount(game::ServerName(), game::CharacterName()); }

bool Hall::OfSiteGuild() const {
    return m_siteKnown && m_claimed && game::InGuild() && text::SameLower(game::GuildName(), m_siteGuild) &&
           text::SameLower(game::ServerName(), m_siteServer);
}

void Hall::Request(const std::string& tag, const std::string& method, const std::string& path,
                   const std::string& headers, const std::string& body, const std::string& key) {
    // Every call clears the previous reading, even when nothing is sent. m_jobWho records whose
    // request this is, so Answer can ignore what comes back for an earlier character.
    m_tag = tag;
    m_jobKey = key;
    m_jobWho = m_who;
    m_reading.reset();
    // The key goes nowhere but to the site over https.
    if (!IsHttps(g_site)) return;
    ashen::http::Request request{method, g_site + path, headers, body, kRequestTimeoutMs};
    // The answer is read on the request's own thread; the job keeps no copy.
    auto reading = std::make_shared<std::optional<Reading>>();
    // The reading is held both by this callback and by m_reading, so it stays alive whichever lets
    // go first. The answer's buffer is swapped out after reading.
    request.read = [reading, tag](int status, std::string& answer) {
        *reading = ReadAnswer(status, answer, tag);
        std::string().swap(answer);
    };
    m_reading = reading;
    // When g_send is set, it replaces the real sender.
    m_job = g_send ? g_send(request) : ashen::http::Send(std::move(request));
}

// The first condition that fails names the state, which the module shows as its status text.
void Hall::SiteState() {
    if (g_site.empty()) {
        m_state = "no guild site is set";
    } else if (!IsHttps(g_site)) {
        m_state = "the guild site's address is not https: nothing is sent";
    } else if (!game::InWorld()) {
        m_state = "waiting for a character";
    } else if (!m_siteKnown) {
        m_state = "asking the site which guild it is for";
    } else if (!OfSiteGuild()) {
        m_state = "this character is not of the site's guild: nothing is shared";
    } else if (const Account* account = ThisAccount()) {
        m_state = RoleText(account->role);
    } else {
        m_state = "registering";
    }
}

// Runs when the playing character changes. It first settles the watches for the previous
// character: if it shared, what it saw becomes reports; otherwise the current counts are marked as
// read, so the new character does not report them. Then it resets every per-character field.
void Hall::Fresh(const std::string& who, uint64_t now) {
    // What the watches hold now was seen by the character before.
    if (m_whoShares)
        NoteOpenVaults(now);
    else
        LetWatchNewsGo();
    m_who = who;
    m_whoServer = game::ServerName();
    m_whoCharacter = game::CharacterName();
    m_whoShares = false;
    m_registered = false;
    m_rankName.clear();
    m_can.clear();
    m_seesVaults = true;
    m_owner = false;
    m_untracked.clear();
    m_skillsKnown = false;
    m_skillsSettled = false;
    // Zero timers make the site, me, roster and vault requests due on the next passes.
    m_nextSite = m_nextMe = m_nextRoster = m_nextVaults = 0;
    m_registerAt = 0;
}

void Hall::Pass(uint64_t now) {
    // Runs at most once per kPassEveryMs. A pending clear-key save and the finished job's answer
    // come before any new request, so the answer's state is in place when the next request is
    // chosen.
    if (now < m_nextPass) return;
    m_nextPass = now + kPassEveryMs;
    if (g_clearKeyRead) SealClearKeys();
    Answer(now);
    // Without an https site nothing is asked, but the finished answer above has still been taken.
    if (!IsHttps(g_site)) {
        SiteState();
        return;
    }
    if (!game::InWorld()) {
        // Changes committed as the character left are still its own.
        if (m_whoShares) NoteOpenVaults(now);
        // Clearing m_who makes the next login count as fresh, even for the same character.
        m_who.clear();
        SiteState();
        return;
    }
    const std::string who = text::Lower(game::ServerName() + "|" + game::CharacterName());
    if (who != m_who) {
        Fresh(who, now);
        // A job for the previous character may still be running. Then the site question waits, and
        // goes once that job ends, because Fresh left m_nextSite at 0.
        if (!m_job) {
            m_nextSite = now + kSiteRetryMs;
            Request("site", "GET", "/api/v1/site", "", "", "");
        }
        SiteState();
        return;
    }
    // Only one request at a time: nothing new starts while a job runs.
    if (m_job) {
        SiteState();
        return;
    }
    // The lambda lets each step return as soon as it starts one request, and SiteState runs after
    // it whichever path was taken.
    [&] {
        if (now >= m_nextSite) {
            m_nextSite = now + kSiteRetryMs;
            Request("site", "GET", "/api/v1/site", "", "", "");
            return;
        }
        // Worked out again on each pass, so joining or leaving the site's guild takes effect
        // without logging in again.
        m_whoShares = OfSiteGuild();
        if (!m_whoShares) return;
        // Watches become pending reports only while the character shares.
        NoteOpenVaults(now);
        if (!m_registered) {
            // After a 401, m_registerAt holds registration back until the backoff ends.
            if (now >= m_registerAt) Register(now);
            return;
        }
        const Account* found = ThisAccount();
        if (!found) return;
        const Account account = *found;
        // Refreshes the role: members ask every kMeMemberMs, others every kMeOtherMs. An empty or
        // "unknown" role waits for registration instead.
        if (now >= m_nextMe && !account.role.empty() && account.role != "unknown") {
            m_nextMe = now + (IsMember(account.role) ? kMeMemberMs : kMeOtherMs);
            Request("me", "GET", "/api/v1/me", BearerHeaders(account), "", "");
            return;
        }
        if (!IsMember(account.role)) return;
        // m_retryAt, set by the backoff, holds back reports and skills, but not the roster or the
        // vault fetch.
        const bool free = now >= m_retryAt;
        if (free && SendReport(now, account)) return;
        if (now >= m_nextRoster && SendRoster(account, now)) return;
        // Skills go only once a me answer has said whether the character shares them. Not sharing
        // settles them without a request.
        if (free && !m_skillsSettled && m_skillsKnown) {
            if (!m_shareSkills)
                m_skillsSettled = true;
            else if (SendSkills(account))
                return;
        }
        // Vaults are fetched only while the option is on and the rank may see them.
        if (m_download && m_seesVaults && now >= m_nextVaults) FetchVaults(account, now);
    }();
    SiteState();
}

bool Hall::Register(uint64_t now) {
    (void)now;
    // Set before the request, so later passes do not register again while waiting. A 401 sets it
    // back.
    m_registered = true;
    if (!ThisAccount()) {
        Account row;
        row.server = game::ServerName();
        row.character = game::CharacterName();
        // kKeyBytes random bytes, as hex. A shorter result means no randomness was available, and
        // nothing is stored.
        row.key = ashen::http::RandomHex(kKeyBytes);
        if (row.key.size() != static_cast<size_t>(kKeyBytes) * 2) {
            SetMessage("Windows gave no random numbers for a key.", true);
            return false;
        }
        // The account is stored before the request goes, so the key is kept even if no answer ever
        // comes.
        g_accounts.AddOrMerge(row);
    }
    const Account* account = ThisAccount();
    if (!account) return false;
    const int32_t rank = game::GuildRankNumber();
    Request("register", "POST", "/api/v1/register", "Content-Type: application/json\r\n",
            RegisterBody(*account, game::GuildName(), rank, game::GuildRankName(rank)), "");
    return true;
}

bool Hall::SendRoster(const Account& account, uint64_t now) {
    const Roster roster = BuildRoster(account.server, ashen::platform::UnixSeconds());
    if (roster.body.empty()) return false;
    // The roster timer moves on even when the roster is unchanged, so the roster is rebuilt once
    // per kRosterEveryMs.
    m_nextRoster = now + kRosterEveryMs;
    // Compared with the last roster the site accepted, not the last one sent, so a refused roster
    // goes again next time.
    if (roster.text == m_rosterConfirmed) return false;
    m_rosterSent = roster.text;
    Request("roster", "POST", "/api/v1/roster", BearerHeaders(account), roster.body, "");
    return true;
}

bool Hall::SendSkills(const Account& account) {
    const std::vector<SkillLevel> list = SkillList(game::Skills(false));
    if (list.empty()) return false;
    const std::string digest = SkillsDigest(list);
    // A digest that matches the site's means the skills have not changed, so no request is made.
    if (digest == m_siteDigest) {
        m_skillsSettled = true;
        return false;
    }
    m_sentDigest = digest;
    Request("skills", "POST", "/api/v1/skills", BearerHeaders(account), SkillsBody(list, digest), "");
    return true;
}

void Hall::FetchVaults(const Account& account, uint64_t now) {
    m_nextVaults = now + kVaultsEveryMs;
    // Asks for what changed since the last site time taken, never below 0.
    Request("vaults", "GET", "/api/v1/vaults?since=" + Number(std::max<int64_t>(m_since, 0)), BearerHeaders(account),
            "", "");
}

void Hall::Answer(uint64_t now) {
    ashen::http::Result result;
    if (!m_job || !ashen::http::Poll(m_job, result)) return;
    m_job.reset();
    // Read on the request's thread; an answer that came unread (no thread
    // ran the request) is read here.
    Reading reading = m_reading && *m_reading ? std::move(**m_reading) : ReadAnswer(result.status, result.body, m_tag);
    // Once the reading has been moved out, the shared slot is dropped.
    m_reading.reset();
    const json::Json& document = reading.document;
    const bool isObject = reading.isObject;
    const std::string error = document.Text("error");
    const std::string statusText = document.Text("status");
    // An answer for the character before changes nothing of the one now playing.
    const bool current = m_jobWho == m_who;
    const int status = result.status;
    // No answer, an unknown key, or an answer too large to take: wait longer.
    if (status == 0 || status == 401 || !reading.refused.empty()) {
        // The wait doubles with each failure up to kLongestBackoffMs and goes back to
        // kFirstBackoffMs after any other answer. So the waits run the first wait, twice it, four
        // times it, and so on until the cap.
        m_retryAt = now + std::min(m_backoff, kLongestBackoffMs);
        // After a 401, registration also waits out the backoff.
        if (status == 401) m_registerAt = m_retryAt;
        m_backoff = std::min(m_backoff * 2, kLongestBackoffMs);
        if (status == 0) {
            SetMessage("The site does not answer (" + reading.failure + "); trying again later.", true);
            // A failed me request for the current character is not asked again for kMeOtherMs.
            if (m_tag == "me" && current) m_nextMe = now + kMeOtherMs;
        } else if (status == 401) {
            // A 401 that belongs to an earlier character changes nothing now.
            if (!current) return;
            m_registered = false;
            SiteSays("unknown");
            SetMessage("The site does not know this character's key: register again.", true);
        } else {
            Tell("Refused the site's answer to \"" + m_tag + "\": " + reading.refused + ".");
            SetMessage("The site's answer was too large to take (" + reading.refused + "); trying again later.", true);
        }
        return;
    }
    m_backoff = kFirstBackoffMs;
    // Report answers are handled even for an earlier character, because the pending queue is kept
    // by vault key.
    if (m_tag == "report") {
        if (status == 403 && !statusText.empty() && current) SiteSays(statusText);
        ReportAnswered(status, isObject ? &document : nullptr, error, statusText, now);
        return;
    }
    if (!current) return;
    if (status == 403 && !statusText.empty()) SiteSays(statusText);
    // The refusal text is the site's error, or else the status number.
    const std::string refusal = error.empty() ? Number(status) : error;
    if (m_tag == "site") {
        // A 404 is taken as a site for this character's current server, and also for its guild
        // whenever it is in one.
        if (status == 404) {
            m_siteKnown = true;
            m_claimed = game::InGuild();
            m_siteGuild = m_claimed ? game::GuildName() : std::string();
            m_siteServer = game::ServerName();
            m_nextSite = now + kSiteAgainMs;
        } else if (status == 200 && isObject) {
            m_siteKnown = true;
            m_claimed = FlagOf(document, "claimed");
            m_siteGuild = document.Text("guild");
            m_siteServer = document.Text("server");
            m_nextSite = now + kSiteAgainMs;
        }
    } else if (m_tag == "register") {
        if (status == 200 && !statusText.empty()) {
            SiteSays(statusText);
            const std::string message = document.Text("message");
            SetMessage(message.empty() ? "Registered: " + RoleText(statusText) + "." : message, false);
            // A member's role is confirmed by asking me at once; any other role waits kMeOtherMs.
            m_nextMe = IsMember(statusText) ? now : now + kMeOtherMs;
        } else {
            SetMessage(error.empty() ? "The site would not register this character (" + Number(status) + ")." : error,
                       true);
        }
    } else if (m_tag == "me") {
        if (status != 200 || !isObject) return;
        TakeRank(document);
        if (reading.hasUntracked) TakeUntracked(reading.untracked);
        if (const json::Json* skills = MemberOf(document, "skills"); skills && skills->kind == json::Object) {
            m_skillsKnown = true;
            m_shareSkills = FlagOf(*skills, "share");
            m_siteDigest = skills->Text("digest");
        }
    } else if (m_tag == "roster") {
        if (status == 200) {
            // Only an accepted roster becomes the one SendRoster compares against.
            m_rosterConfirmed = m_rosterSent;
            Tell("Sent the guild's roster.");
        } else {
            Tell("The site refused the roster: " + refusal);
        }
    } else if (m_tag == "skills") {
        // Settled whatever the answer, so a refusal is not retried for this character.
        m_skillsSettled = true;
        if (status == 200) {
            m_siteDigest = m_sentDigest;
            // Without a "share" member, the site is taken to share the skills.
            m_shareSkills = MemberOf(document, "share") ? FlagOf(document, "share") : true;
            Tell("Shared this character's crafting skills with the guild.");
        } else {
            Tell("The site refused the skills: " + refusal);
        }
    } else if (m_tag == "vaults") {
        if (status == 200 && isObject) TakeVaults(reading);
    }
}

void Hall::SiteSays(const std::string& role) {
    const Account* found = ThisAccount();
    if (!found) return;
    const int64_t unixNow = ashen::platform::UnixSeconds();
    // A role the site repeats within kRecheckSeconds of the last check is not stored again.
    if (found->role == role && ashen::record::SaturatingSub(unixNow, found->checked) < kRecheckSeconds) return;
    if (found->role != role) Tell("The site says: " + RoleText(role) + ".");
    Account row = *found;
    row.role = role;
    row.checked = unixNow;
    g_accounts.AddOrMerge(row);
}

void Hall::TakeRank(const json::Json& document) {
    if (const std::string role = document.Text("role"); !role.empty()) SiteSays(role);
    m_rankName = document.Text("rankName");
    m_owner = FlagOf(document, "owner");
    m_can.clear();
    const json::Json* can = MemberOf(document, "can");
    if (can)
        for (const Permission& permission : kPermissions)
            if (FlagOf(*can, permission.word)) m_can.insert(permission.word);
    // A "can" without "vaults" drops the site-told vaults this character may not see and stops the
    // fetches. Any other answer after that, including one without "can", restarts the fetches from
    // time 0, so everything is fetched again.
    if (can && !m_can.count("vaults")) {
        DropHidden([](const Vault&) { return true; });
        m_seesVaults = false;
    } else if (!m_seesVaults) {
        m_since = 0;
        m_seesVaults = true;
    }
}

void Hall::TakeVaults(Reading& reading) {
    if (!reading.hasVaults) return;
    const json::Json& document = reading.document;
    // No row is later than the earlier of the two clocks, a little ahead.
    const int64_t siteNow = NumberOf(document, "now", INT64_MAX);
    // Example: with the local clock at 1000 and the site's now at 990, 990 is held within 0 ..
    // kLatestTime - kSiteSkewSeconds, and kSiteSkewSeconds is added to it. A missing "now" leaves
    // the local clock in charge.
    const int64_t latest =
        SiteTime(std::min(ashen::platform::UnixSeconds(), siteNow), kLatestTime - kSiteSkewSeconds) + kSiteSkewSeconds;
    int count = 0;
    int foreign = 0;
    for (Vault& row : reading.rows) {
        row.seen = SiteTime(row.seen, latest);
        row.changed = SiteTime(row.changed, latest);
        // Rows of another server are counted and skipped.
        if (!text::SameLower(row.server, m_siteServer)) {
            ++foreign;
            continue;
        }
        Vault* stored = nullptr;
        for (Vault& held : vaults::g_store.m_rows)
            if (held.key == row.key) {
                stored = &held;
                break;
            }
        // A site row replaces the stored one when it is new, or when it was seen later and its
        // contents differ. Otherwise only a changed label is taken over.
        if (!stored || (stored->seen < row.seen && !vault_recorder::SameContents(stored->items, row.items))) {
            vaults::g_store.AddOrMerge(std::move(row));
            ++count;
        } else if (stored->label != row.label) {
            // What the store's merge of a copy given the new label comes to,
            // without copying the things.
            stored->label = row.label;
            vaults::g_store.Changed(stored, true);
        }
    }
    if (foreign > 0)
        Tell("Refused what the site told of " + Number(foreign) + (foreign == 1 ? " vault" : " vaults") +
             " of another server.");
    // When the answer lists keys, the site-told vaults not among them are dropped.
    if (reading.hasKeys) DropHidden([&](const Vault& row) { return !reading.keys.count(row.key); });
    if (reading.hasUntracked) TakeUntracked(reading.untracked);
    if (const json::Json* now = MemberOf(document, "now"); now && now->kind == json::Number)
        m_since = SiteTime(ashen::record::SaturatingWhole(now->number), kLatestTime) - 60;
    if (count > 0)
        Tell("Took what other members saw in " + Number(count) + (count == 1 ? " vault." : " vaults."));
}

void Hall::TakeUntracked(const std::set<std::string>& keys) {
    // Pending reports for untracked vaults are dropped, and NoteOpenVaults skips those vaults from
    // then on.
    m_untracked = keys;
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = m_untracked.count(it->first) ? m_pending.erase(it) : std::next(it);
    if (!m_untracked.empty()) DropHidden([this](const Vault& row) { return m_untracked.count(row.key) > 0; });
}

void Hall::DropHidden(const std::function<bool(const Vault&)>& test) {
    const std::string server = text::Lower(game::ServerName());
    const std::string character = text::Lower(game::CharacterName());
    const size_t dropped = ashen::learned::DropRows(vaults::g_store, [&](const Vault& row) {
        // Drops only rows of this server that came from the site and were last seen by another
        // character; what this character saw itself stays.
        return text::Lower(row.server) == server && row.from_site && text::Lower(row.seen_by) != character && test(row);
    });
    if (dropped > 0)
        Tell("Dropped what the site told of " + Number(static_cast<int64_t>(dropped)) +
             (dropped == 1 ? " vault" : " vaults") + " this character may not see.");
}

// ---- vault reports ---------------------------------------------------------------------------

void Hall::LetWatchNewsGo() {
    // Marks each settled watch's current counts as read and clears its opening flag, so
    // NoteOpenVaults later reports only what comes after.
    for (auto& [key, watch] : vaults::g_watches) {
        if (!watch.settled) continue;
        watch.opening = false;
        m_readings[key] = {watch.commits, watch.appended};
    }
}

void Hall::NoteOpenVaults(uint64_t now) {
    for (auto& [key, watch] : vaults::g_watches) {
        // Unsettled watches, vaults that are not the guild's, and untracked vaults are left alone.
        if (!watch.settled || !IsGuildVault(watch.vault.type) || m_untracked.count(key)) continue;
        const auto taken = m_readings.find(key);
        const bool known = taken != m_readings.end();
        // Skipped when nothing is new since the last look: the same commits, the same appended
        // count, and no opening.
        if (!watch.opening && known && taken->second.commits == watch.commits &&
            taken->second.appended == watch.appended)
            continue;
        size_t fresh = watch.changes.size();
        // `fresh` is the number of changes appended since the last look, capped at what the watch
        // still holds. Example: 12 appended, 9 taken before and 5 held give 3. On an opening or a
        // first sight, all held changes count.
        if (!watch.opening && known)
            fresh = static_cast<size_t>(std::min<uint64_t>(watch.appended - std::min(watch.appended, taken->second.appended),
                                                           watch.changes.size()));
        m_readings[key] = {watch.commits, watch.appended};
        PendingReport& report = m_pending[key];
        // A report is tied to the character that saw its changes.
        if (report.key.empty() || !text::SameLower(report.server, m_whoServer) ||
            !text::SameLower(report.character, m_whoCharacter)) {
            // A report of another character is not sent under this one.
            report = PendingReport{};
            report.key = key;
            report.server = m_whoServer;
            report.character = m_whoCharacter;
        }
        report.vault = watch.vault;
        // The report always carries the watch's latest contents, replacing the things it held
        // before.
        report.things = watch.previous;
        // The opening flag stays on the report until a sent report has included it.
        report.opening = report.opening || watch.opening;
        watch.opening = false;
        report.changes.insert(report.changes.end(), watch.changes.end() - static_cast<std::ptrdiff_t>(fresh),
                              watch.changes.end());
        // Only the newest kMostChanges changes are kept; the older ones are dropped from the
        // front.
        if (report.changes.size() > kMostChanges)
            report.changes.erase(report.changes.begin(),
                                 report.changes.begin() + static_cast<std::ptrdiff_t>(report.changes.size() - kMostChanges));
        // Each new change moves the send time kQuietMs later, so a burst of changes goes out as
        // one report.
        report.due = now + kQuietMs;
        m_mapNames[key] = worldgraph::MapNameOf(watch.vault.map);
    }
}

bool Hall::SendReport(uint64_t now, const Account& account) {
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const PendingReport& report = it->second;
        const auto confirmed = m_confirmed.find(it->first);
        // Prunes reports that have no changes and whose contents match what the site confirmed
        // within kConfirmedKeptMs.
        const bool prune = report.changes.empty() && confirmed != m_confirmed.end() &&
                           now - confirmed->second.at < kConfirmedKeptMs &&
                           vault_recorder::SameContents(confirmed->second.things, report.things);
        it = prune ? m_pending.erase(it) : std::next(it);
    }
    for (const auto& [key, report] : m_pending) {
        // Sends the first report that is due for this account; reports of other characters wait
        // for their own characters.
        if (now < report.due || !text::SameLower(report.server, account.server) ||
            !text::SameLower(report.character, account.character))
            continue;
        // What was sent is kept so that ReportAnswered knows what the site took, since the pending
        // report may grow while the request is out.
        m_sentVault = report.vault;
        m_sentThings = report.things;
        m_sentOpening = report.opening;
        m_sentChanges = static_cast<int32_t>(report.changes.size());
        const std::string body = ReportBody(report, game::InGuild() ? game::GuildName() : std::string(), m_mapNames[key]);
        Request("report", "POST", "/api/v1/report", BearerHeaders(account), body, key);
        return true;
    }
    return false;
}

void Hall::ReportAnswered(int status, const json::Json* object, const std::string& error,
                          const std::string& statusText, uint64_t now) {
    const std::string name = guildvaults::VaultTitle(m_sentVault);
    const auto pending = m_pending.find(m_jobKey);
    if (status == 200) {
        // The site flags the vault as untracked: it leaves the queue and the store, and later
        // reports of it are skipped.
        if (object && FlagOf(*object, "untracked")) {
            m_untracked.insert(m_jobKey);
            if (pending != m_pending.end()) m_pending.erase(pending);
            const std::string key = m_jobKey;
            DropHidden([&](const Vault& row) { return row.key == key; });
            Tell(name + " is not on the site (the guild took it off): not reported.");
            return;
        }
        m_confirmed[m_jobKey] = {m_sentThings, now};
        if (pending != m_pending.end()) {
            PendingReport& report = pending->second;
            // Removes the sent changes from the front, so changes added since stay. The report
            // leaves the queue only when nothing new came and any opening it holds was sent.
            const size_t sent = std::min(report.changes.size(), static_cast<size_t>(std::max(m_sentChanges, 0)));
            report.changes.erase(report.changes.begin(), report.changes.begin() + static_cast<std::ptrdiff_t>(sent));
            if (report.changes.empty() && vault_recorder::SameContents(m_sentThings, report.things) &&
                !(report.opening && !m_sentOpening))
                m_pending.erase(pending);
            else
                report.opening = false;
        }
        std::string told = "Reported " + name + " (" + Number(static_cast<int64_t>(m_sentThings.size())) + " things";
        if (m_sentChanges != 0) told += ", " + Number(m_sentChanges) + " of your doings";
        if (object && FlagOf(*object, "changed")) told += ", changed";
        Tell(told + ").");
        SetMessage("", false);
        return;
    }
    // A "pending" role keeps the report queued for later; any other refusal drops it.
    if (status == 403 && statusText == "pending") return;
    if (pending != m_pending.end()) m_pending.erase(pending);
    Tell("The site refused a report of " + name + ": " + (error.empty() ? Number(status) : error));
}

}  // namespace guildhall

// Explicit instantiation of the store for accounts, built from the definitions in store_impl.h.
template class ashen::learned::Store<guildhall::Account>;

namespace {

using namespace guildhall;

// This one object is both the module the host drives and the Hall; StateOf reaches the Hall
// through dynamic_cast.
class GuildHall : public ashen::Module, public Hall {
public:
    const char* Title() override { return "Guild Hall"; }
    const char* Name() override { return "Guild Hall"; }
    int Kind() override { return 1; }
    const char* Group() override { return "Guild"; }
    int MenuOrder() override { return 5; }
    const char* Description() override {
        return "The guild's vaults on the guild's web site: what is in them, and who put in or took out what. Always "
               "on for the guild's characters.";
    }
    const char* StatusText() override { return m_state.c_str(); }
    int StateNow() override { return 2; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.OnOff("download", m_download)
            .Label("Show what other members saw in the vaults")
            .Help("Fetches the vaults' contents from the site every few minutes, so that the tooltip over a vault "
                  "shows what is in it even when this character never opened it - as the member who looked last saw "
                  "it.");
    }
    // Loading the settings makes the me, vault and roster requests due at once.
    void OnLoad(ashen::Config&) override { m_nextMe = m_nextVaults = m_nextRoster = 0; }
    void OnTick() override { Pass(ashen::sdk::MsSinceStart()); }
    void OnMenu() override;
};

constexpr char kSharing[] =
    "This is what the guild asks in return for Tarnwick. Each time you have one of the guild's vaults open, what lies "
    "in it goes to the site, and so does what you put in, took out or moved - worked out by comparing the vault with "
    "your backpack - and the guild's roster goes there too. Of the vaults only the guild's are shared: never your "
    "private vault, a chest, your bank or what you carry, and nothing at all of a character in another guild. Nothing "
    "goes to the game's server.";

void GuildHall::OnMenu() {
    if (g_site.empty())
        ImGui::TextUnformatted("No guild site is set: Guild Hall sends nothing.");
    else
        ImGui::Text("The guild's site: %s", g_site.c_str());
    if (m_siteKnown) {
        const std::string line =
            m_claimed ? "for " + m_siteGuild + " on " + m_siteServer : std::string("not set up by its owner yet");
        ImGui::TextDisabled("%s", line.c_str());
    }
    ashen::overlay::SectionHeading("This character");
    if (!game::InWorld()) {
        ImGui::TextDisabled("%s", "Log in: a character of the guild is registered with the site by itself.");
        ashen::overlay::DescriptionLine(kSharing);
        return;
    }
    const std::string guild =
        game::InGuild() && !game::GuildName().empty() ? "of " + game::GuildName() : std::string("in no guild");
    ImGui::Text("%s on %s, %s", game::CharacterName().c_str(), game::ServerName().c_str(),
                text::ShortName(guild).c_str());
    const Account* account = ThisAccount();
    if (!m_siteKnown || OfSiteGuild()) {
        const std::string role = account ? account->role : std::string();
        ImGui::Text("With the site: %s", RoleText(role).c_str());
        if (IsMember(role)) {
            if (!m_rankName.empty()) ImGui::TextWrapped("%s", RankLine(m_rankName, m_owner, m_can).c_str());
            if (m_skillsKnown)
                ImGui::TextWrapped("%s", m_shareSkills
                                             ? "Your crafting and gathering skills are shared with the guild (the "
                                               "site's Crafters page); the site's Profile page turns that off."
                                             : "Your skills are not shared with the guild; the site's Profile page "
                                               "turns that on.");
        }
    } else {
        ImGui::TextDisabled("%s", "Not of the site's guild: nothing of this character is shared.");
    }
    if (!m_message.empty())
        ImGui::TextColored(m_messageIsError ? ImVec4(1.0f, 0.55f, 0.4f, 1.0f) : ImVec4(0.45f, 0.8f, 0.45f, 1.0f), "%s",
                           m_message.c_str());
    // The buttons appear only with an https site and a stored account, since both buttons put the
    // key in view.
    if (account && IsHttps(g_site)) {
        const std::string key = account->key;
        if (ImGui::Button("Open the guild site")) {
            // The key rides in the part after '#', which browsers do not send to the server in the
            // request.
            const std::string address = g_site + "/app/#key=" + key;
            // When g_openBrowser or g_copyText is set, it replaces the platform call.
            const bool opened = g_openBrowser ? g_openBrowser(address) : ashen::http::OpenInBrowser(address);
            if (!opened) SetMessage("Windows would not open the browser.", true);
        }
        ashen::overlay::HelpMarker(
            "Opens the site in your browser, signed in as this character. The address holds the key: do not share it "
            "- anybody with it is you on the site.");
        ImGui::SameLine();
        if (ImGui::Button("Copy key")) {
            if (g_copyText)
                g_copyText(key);
            else
                ImGui::SetClipboardText(key.c_str());
            SetMessage("This character's key is copied: paste it on the site's Profile page to link it to your other "
                       "characters.",
                       false);
        }
        ashen::overlay::HelpMarker(
            "For \"Add another character of mine\" on the site's Profile page: pasting this key there shows both "
            "characters are yours. Like the address above, the key is you on the site: give it to nobody.");
    }
    ashen::overlay::DescriptionLine(kSharing);
}

// Registers the module at static initialisation under the name "GuildHall".
const bool g_guildHallRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<GuildHall>, "GuildHall");
    return true;
}();

}  // namespace

// Null when the module is not a GuildHall.
guildhall::Hall* guildhall::StateOf(ashen::Module* module) { return dynamic_cast<GuildHall*>(module); }
