// The player's guild in the game state's guild block: name, tag, message of
// the day, level and experience, the rank and member maps and the player's
// own rank, with the guild's experience arithmetic and the rank tests.
//
// Game's thread only. The lists handed out are copies. Outside a guild every
// reader gives its neutral answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

struct GuildRank {
    int32_t number = 0;
    std::string name;
};

struct GuildMember {
    uint32_t id = 0;
    std::string name;
    int32_t rank = 0;
    bool online = false;
};

bool InGuild();
std::string GuildName();
std::string GuildTag();
std::string GuildMotd();
// The player's rank number, 1 the highest; a negative one reads as 0.
int32_t GuildRankNumber();
int32_t GuildLevel();
int64_t GuildExperience();
// -1 when the guild has no next level (or outside a guild).
int64_t GuildNextLevelExperience();
int64_t GuildLevelStartExperience();
// The experience still missing for the next level, at least 1; 0 without a next level.
int64_t GuildExperienceToNext();
// How far the guild is through its level, 0..1.
float GuildLevelProgress();
// The name of a rank; "Unknown" for a rank the guild does not have.
std::string GuildRankName(int32_t rank);
std::vector<GuildRank> GuildRanks();
std::vector<std::string> GuildRankNames();
std::vector<GuildMember> GuildMembers();
// The first member with that id; false, record untouched, when there is none.
bool GuildMemberById(uint32_t id, GuildMember& member);
// The first member whose name equals `name` with the letters A-Z folded.
bool GuildMemberByName(const std::string& name, GuildMember& member);

// ---- the player's rank against a member (never the player)
bool GuildRankInTopThree();
bool GuildOutranks(const GuildMember& member);
bool GuildOutranksByTwo(const GuildMember& member);
bool GuildOutranksBelow99(const GuildMember& member);
bool GuildTopRankOver(const GuildMember& member);
bool GuildTopRankCounted();

}  // namespace ashen::game
