/*
 * Reads the client's party panel, found through the pointer at Addresses.pPartyGump, whose
 * in-party byte decides what its entry list holds: members while it is set, invitations while it
 * is clear. PartyPanelList walks the panel's circular node list and returns the entry records; the
 * member, membership, first-member and invitation readers each walk it afresh, so nothing is kept
 * between calls. The option flags are read straight from the panel whether or not the player is in
 * a party.
 */
#include "core/game/party.h"

#include <utility>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// The bar value of a full bar, the divisor of barPercent.
constexpr int32_t kFullBar = 1023;

uintptr_t Panel() { return ReadPointer(Addresses.pPartyGump); }

// The panel while the player is in a party; 0 otherwise.
uintptr_t PartyPanel() {
    const uintptr_t panel = Panel();
    return panel && Read<uint8_t>(panel + kPartyIn) != 0 ? panel : 0;
}

// The first entry of a party with a non-zero entry count; 0 otherwise.
uintptr_t FirstEntry() {
    const uintptr_t panel = PartyPanel();
    // The count word is tested before any walk. The entry returned is the list's first record even
    // when its id is 0, unlike PartyMember::first, which skips such entries.
    if (!panel || Read<uint32_t>(panel + kPartyCount) == 0) return 0;
    const std::vector<uintptr_t> entries = PartyPanelList(panel);
    return entries.empty() ? 0 : entries.front();
}

}  // namespace

bool InParty() { return PartyPanel() != 0; }

std::vector<uintptr_t> PartyPanelList(uintptr_t panel) {
    std::vector<uintptr_t> entries;
    const uintptr_t head = panel ? ReadPointer(panel + kPartyHead) : 0;
    if (!head) return entries;
    // The list is circular through the head node: the walk starts at the head's successor and ends
    // on returning to the head or on a null link.
    for (uintptr_t node = ReadPointer(head + kPartyNodeNext); node && node != head;
         node = ReadPointer(node + kPartyNodeNext)) {
        // The cap ends the walk after kMostPartyEntries entries, which also bounds a list whose
        // links never lead back to the head.
        if (entries.size() == static_cast<size_t>(kMostPartyEntries)) break;
        entries.push_back(ReadPointer(node + kPartyNodeEntry));
    }
    return entries;
}

std::vector<PartyMember> PartyMembers() {
    std::vector<PartyMember> members;
    const uintptr_t panel = PartyPanel();
    if (!panel) return members;
    for (uintptr_t entry : PartyPanelList(panel)) {
        // Entries without an id are skipped, so they neither become members nor take the first
        // mark.
        if (!entry || Read<uint32_t>(entry + kPartyEntryId) == 0) continue;
        PartyMember member;
        member.id = Read<uint32_t>(entry + kPartyEntryId);
        member.name = ReadText(entry + kPartyEntryName, kPartyNameMost);
        member.bar = Read<uint16_t>(entry + kPartyEntryBar);
        // Integer division truncates: a bar of 511 gives 51100 / 1023 = 49, not 50; 1023 gives
        // 100.
        member.barPercent = member.bar * 100 / kFullBar;
        member.secondBar = Read<uint16_t>(entry + kPartyEntrySecondBar);
        member.first = members.empty();
        member.x = Read<int32_t>(entry + kPartyEntryX);
        member.y = Read<int32_t>(entry + kPartyEntryY);
        member.map = Read<int32_t>(entry + kPartyEntryMap);
        for (size_t i = 0; i < member.words.size(); ++i)
            member.words[i] = Read<uint32_t>(entry + kPartyEntryWords + 4 * i);
        members.push_back(std::move(member));
    }
    return members;
}

bool IsPartyMember(uint32_t id) {
    const uintptr_t panel = PartyPanel();
    // Id 0 is refused outright, so an empty entry can never make it true.
    if (!panel || id == 0) return false;
    for (uintptr_t entry : PartyPanelList(panel))
        if (entry && Read<uint32_t>(entry + kPartyEntryId) == id) return true;
    return false;
}

uint32_t PartyFirstId() {
    const uintptr_t entry = FirstEntry();
    return entry ? Read<uint32_t>(entry + kPartyEntryId) : 0;
}

bool PlayerIsFirstInParty() {
    const uintptr_t game = ReadPointer(Addresses.pGame);
    // The player's own id is read from the game record's character id word.
    const uint32_t own = game ? Read<uint32_t>(game + kGameCharacterId) : 0;
    if (own == 0) return false;
    const uintptr_t entry = FirstEntry();
    return entry && Read<uint32_t>(entry + kPartyEntryId) == own;
}

std::vector<PartyInvite> PartyInvites() {
    std::vector<PartyInvite> invites;
    const uintptr_t panel = Panel();
    // Invitations are read only while the in-party byte is clear; in a party the same list holds
    // members.
    if (!panel || Read<uint8_t>(panel + kPartyIn) != 0) return invites;
    // The client stamps entries with the 32-bit tick count; ages wrap with it.
    const uint32_t now = static_cast<uint32_t>(platform::TickCount());
    for (uintptr_t entry : PartyPanelList(panel)) {
        if (!entry) continue;
        const uint32_t id = Read<uint32_t>(entry + kPartyEntryId);
        // Unsigned subtraction keeps ages right across the wrap: stamped at 0xFFFFFF00 and read at
        // 0x100, the age is 0x200, 512 ms. A stamp ahead of now reads as a huge age and is
        // dropped.
        const uint32_t age = now - Read<uint32_t>(entry + kPartyEntryArrived);
        if (id != 0 && age <= kMostInviteAgeMs) invites.push_back({id, ReadText(entry + kPartyEntryName, kPartyNameMost), age});
    }
    return invites;
}

std::array<bool, 4> PartyOptions() {
    std::array<bool, 4> options{};
    const uintptr_t panel = Panel();
    if (!panel) return options;
    // Four consecutive bytes from kPartyOptions; any non-zero byte counts as set.
    for (size_t i = 0; i < options.size(); ++i) options[i] = Read<uint8_t>(panel + kPartyOptions + i) != 0;
    return options;
}

}  // namespace ashen::game
