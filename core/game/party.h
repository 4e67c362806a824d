// The player's party in the client's party panel: whether the player is in a
// party, its members (or, outside a party, the invitations received) and the
// panel's four options.
//
// Game's thread only. The panel's list is walked at most 64 entries far.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

struct PartyMember {
    uint32_t id = 0;
    std::string name;
    int32_t bar = 0;  // 0..1023
    int32_t barPercent = 0;
    int32_t secondBar = 0;
    bool first = false;  // the first member of the list
    int32_t x = 0;
    int32_t y = 0;
    int32_t map = 0;
    std::array<uint32_t, 3> words{};  // +72, +76, +80
};

struct PartyInvite {
    uint32_t id = 0;
    std::string name;
    uint32_t age = 0;  // milliseconds since it arrived
};

// Invitations older than this are gone.
inline constexpr uint32_t kMostInviteAgeMs = 299999;

bool InParty();
// The entries of a panel's list (each an entry record), in list order, at most 64.
std::vector<uintptr_t> PartyPanelList(uintptr_t panel);
// The entries with an id, while in a party.
std::vector<PartyMember> PartyMembers();
bool IsPartyMember(uint32_t id);
// The first entry's id; 0 when there is none.
uint32_t PartyFirstId();
bool PlayerIsFirstInParty();
// The invitations at most 299999 ms old, while in no party.
std::vector<PartyInvite> PartyInvites();
// The panel's four option flags, in panel order.
std::array<bool, 4> PartyOptions();

}  // namespace ashen::game
