/*
 * Reads the player's guild from the game state's guild block. Every reader first calls Guild(),
 * which yields the game state only while the in-guild byte is nonzero, so outside a guild each
 * reader returns its neutral answer. Texts go through the client's string rule, and numbers are
 * plain reads at fixed offsets. The rank and member maps are walked with WalkClientMap, whose
 * callback returns true to continue and false to stop. The rank tests join the player's own rank,
 * clamped at 0, with a member's rank, and they tell the player apart by name.
 */
#include "core/game/guild.h"

#include <cstdint>
#include <utility>

#include "core/game/addresses.h"
#include "core/game/client_map.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/text/text.h"

namespace ashen::game {

namespace {

// GuildOutranksBelow99 leaves out members whose rank number is above this.
constexpr int32_t kMostCountedRank = 98;

// The game state while the player is in a guild; 0 otherwise.
uintptr_t Guild() {
    const uintptr_t game = GameState();
    // A zero in-guild byte hides the whole guild block, even while the game state itself exists.
    return game && Read<uint8_t>(game + kGuildIn) != 0 ? game : 0;
}

// The text by the client's reading rule; empty when it fails the rule.
std::string TextAt(uintptr_t at) {
    std::string text;
    ReadClientString(at, text);
    return text;
}

std::string GuildText(uintptr_t offset) {
    const uintptr_t game = Guild();
    return game ? TextAt(game + offset) : std::string();
}

int64_t GuildNumber64(uintptr_t offset, int64_t otherwise) {
    const uintptr_t game = Guild();
    return game ? Read<int64_t>(game + offset) : otherwise;
}

// The id comes from the node's kMemberNodeId field, while GuildMemberById matches on the map key
// at kMapNodeKey.
GuildMember MemberOf(uintptr_t node) {
    GuildMember member;
    member.id = Read<uint32_t>(node + kMemberNodeId);
    member.name = TextAt(node + kMemberNodeName);
    member.rank = Read<int32_t>(node + kMemberNodeRank);
    member.online = Read<uint8_t>(node + kMemberNodeOnline) != 0;
    return member;
}

// The player's own rank, negative read as 0; 0 outside a guild.
int32_t OwnRank() {
    const uintptr_t game = Guild();
    if (!game) return 0;
    const int32_t rank = Read<int32_t>(game + kGuildOwnRank);
    // A stored -3 reads as 0, which no rank test accepts, so a broken rank counts as no rank.
    return rank < 0 ? 0 : rank;
}

// The comparison is exact and case-sensitive, so any member whose name equals the character's name
// is treated as the player.
bool IsNotPlayer(const GuildMember& member) { return member.name != CharacterName(); }

// The player's rank is 1 or 2 and the member is someone else: the common
// part of the outranking tests.
bool LeadsOver(const GuildMember& member, int32_t& rank) {
    // `rank` is written only inside a guild. Callers start it at 0, so with no guild every test
    // sees false without reading it.
    if (!Guild()) return false;
    rank = OwnRank();
    return (rank == 1 || rank == 2) && IsNotPlayer(member);
}

}  // namespace

bool InGuild() { return Guild() != 0; }

std::string GuildName() { return GuildText(kGuildName); }
std::string GuildTag() { return GuildText(kGuildTag); }
std::string GuildMotd() { return GuildText(kGuildMotd); }

int32_t GuildRankNumber() { return OwnRank(); }

int32_t GuildLevel() {
    const uintptr_t game = Guild();
    return game ? Read<int32_t>(game + kGuildLevel) : 0;
}

int64_t GuildExperience() { return GuildNumber64(kGuildExperience, 0); }

int64_t GuildNextLevelExperience() {
    const int64_t next = GuildNumber64(kGuildNextLevel, -1);
    // A stored -5 is reported as -1, so callers see either -1 or the stored value when it is -1 or
    // above.
    return next < -1 ? -1 : next;
}

int64_t GuildLevelStartExperience() { return GuildNumber64(kGuildLevelStart, 0); }

int64_t GuildExperienceToNext() {
    const uintptr_t game = Guild();
    if (!game) return 0;
    const int64_t next = Read<int64_t>(game + kGuildNextLevel);
    // A negative next-level value means the guild has no next level, which gives 0 here.
    if (next < 0) return 0;
    int64_t missing = 0;
    // If the subtraction overflows, the result is INT64_MAX. For example, next is INT64_MAX and
    // experience is -1.
    if (__builtin_sub_overflow(next, Read<int64_t>(game + kGuildExperience), &missing)) return INT64_MAX;
    // The floor of 1 covers experience at or past the next level. With next 1000 and experience
    // 1200 the difference is -200, which returns 1.
    return missing < 1 ? 1 : missing;
}

float GuildLevelProgress() {
    const uintptr_t game = Guild();
    if (!game) return 0.0f;
    const int64_t next = Read<int64_t>(game + kGuildNextLevel);
    const int64_t experience = Read<int64_t>(game + kGuildExperience);
    const int64_t start = Read<int64_t>(game + kGuildLevelStart);
    int64_t done = 0, span = 0;
    // Numbers whose differences do not fit 64 bits are no guild's.
    if (__builtin_sub_overflow(experience, start, &done) || __builtin_sub_overflow(next, start, &span)) return 0.0f;
    // Worked case: start 1000, experience 1500, next 2000 gives done 500 and span 1000, so the
    // result is 0.5. No progress at all, or experience beyond next, gives 0 rather than a value
    // outside 0..1.
    if (next < 1 || done < 1 || next < experience || span < 1) return 0.0f;
    // The division happens in double before narrowing, which keeps precision for large experience
    // values.
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(span));
}

std::string GuildRankName(int32_t rank) {
    const uintptr_t game = Guild();
    if (!game) return "Unknown";
    std::string name = "Unknown";
    WalkClientMap(game + kGuildRanks, [&](uintptr_t node) {
        // Keys are compared as int32. The walk stops at the first match, so a duplicated rank key
        // gives the name met first.
        if (Read<int32_t>(node + kMapNodeKey) != rank) return true;
        name = TextAt(node + kRankNodeName);
        return false;
    });
    return name;
}

std::vector<GuildRank> GuildRanks() {
    std::vector<GuildRank> ranks;
    const uintptr_t game = Guild();
    if (!game) return ranks;
    WalkClientMap(game + kGuildRanks, [&](uintptr_t node) {
        ranks.push_back({Read<int32_t>(node + kMapNodeKey), TextAt(node + kRankNodeName)});
        return true;
    });
    return ranks;
}

std::vector<std::string> GuildRankNames() {
    std::vector<std::string> names;
    // The names keep GuildRanks' walk order; the rank numbers are dropped.
    for (GuildRank& rank : GuildRanks()) names.push_back(std::move(rank.name));
    return names;
}

std::vector<GuildMember> GuildMembers() {
    std::vector<GuildMember> members;
    const uintptr_t game = Guild();
    if (!game) return members;
    WalkClientMap(game + kGuildMembers, [&](uintptr_t node) {
        members.push_back(MemberOf(node));
        return true;
    });
    return members;
}

bool GuildMemberById(uint32_t id, GuildMember& member) {
    const uintptr_t game = Guild();
    if (!game) return false;
    bool found = false;
    WalkClientMap(game + kGuildMembers, [&](uintptr_t node) {
        // Keys here are read as uint32, unlike the int32 rank keys.
        if (Read<uint32_t>(node + kMapNodeKey) != id) return true;
        member = MemberOf(node);
        found = true;
        return false;
    });
    return found;
}

bool GuildMemberByName(const std::string& name, GuildMember& member) {
    // Both sides go through text::Lower. The whole member list is rebuilt on each call, and the
    // first match in map order wins.
    const std::string wanted = text::Lower(name);
    for (GuildMember& candidate : GuildMembers()) {
        if (text::Lower(candidate.name) != wanted) continue;
        member = std::move(candidate);
        return true;
    }
    return false;
}

// ---- rank tests

bool GuildRankInTopThree() {
    const int32_t rank = OwnRank();
    // Rank 0, which outside a guild or for a negative stored rank is the result of OwnRank, fails
    // this test.
    return rank >= 1 && rank <= 3;
}

bool GuildOutranks(const GuildMember& member) {
    int32_t rank = 0;
    // A larger number is a lower rank. A player at 2 outranks a member at 3, but not one at 2.
    return LeadsOver(member, rank) && member.rank > rank;
}

bool GuildOutranksByTwo(const GuildMember& member) {
    int32_t rank = 0;
    // The member must be at least two numbers below: player 1 against member 3 gives 2 < 3, true;
    // against member 2, false. Since rank is 1 or 2, rank + 1 cannot overflow.
    return LeadsOver(member, rank) && rank + 1 < member.rank;
}

bool GuildOutranksBelow99(const GuildMember& member) {
    int32_t rank = 0;
    return LeadsOver(member, rank) && member.rank > rank && member.rank <= kMostCountedRank;
}

// Outside a guild OwnRank gives 0, so this needs no separate Guild() check.
bool GuildTopRankOver(const GuildMember& member) { return OwnRank() == 1 && IsNotPlayer(member); }

// OwnRank is 1 only inside a guild, so the short-circuit keeps the read away from the offset added
// to a null Guild().
bool GuildTopRankCounted() { return OwnRank() == 1 && Read<int32_t>(Guild() + kGuildNumber) > 0; }

}  // namespace ashen::game
