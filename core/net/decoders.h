// Decoders of the server messages that modules read. Each checks the opcode
// and the least byte count, reads the fields in the server's order and fills
// a record of ours. Any other opcode, or too few bytes, answers false and
// leaves the record as it was, except where a decoder resets it first. A
// message shorter than its fields decodes with the reader's end values.
#pragma once

#include <cstdint>
#include <string>

#include "core/game/bars.h"
#include "core/net/message.h"

namespace ashen::net {

namespace opcode {
inline constexpr uint8_t StartShop = 31;
inline constexpr uint8_t SetItem = 32;
inline constexpr uint8_t ShopTransactionAck = 36;
inline constexpr uint8_t AttackMode = 50;
inline constexpr uint8_t Bars = 69;
inline constexpr uint8_t Death = 70;
inline constexpr uint8_t Question = 82;
inline constexpr uint8_t Attack = 85;
inline constexpr uint8_t CombatText = 104;
inline constexpr uint8_t Say2 = 147;
inline constexpr uint8_t SpellCommand = 153;
inline constexpr uint8_t GotHit = 154;
inline constexpr uint8_t PartyCommand = 166;
inline constexpr uint8_t ChangeStatus = 174;
inline constexpr uint8_t GuildMember = 179;
inline constexpr uint8_t GuildMotd = 180;
inline constexpr uint8_t ServerString = 182;
inline constexpr uint8_t Missed = 185;
}  // namespace opcode

// A shop window opens.
struct StartShop {
    std::string title;
    uint8_t kind = 0;       // with a gold currency, 0 is a gold shop
    int64_t number = 0;
    uint32_t keeper = 0;    // object id of the merchant
    uint32_t currency = 0;  // type id prices are paid in; 0 or 119 for gold
    bool firstFlag = false;
    bool secondFlag = false;
};

// One ware of the open shop.
struct SetItem {
    bool byType = false;  // the key is the type id of a ware of the shop window
    uint32_t item = 0;    // object id of the item
    int32_t key = 0;      // low 15 bits of the key field
    int32_t count = 0;
    uint64_t price = 0;       // hundredths of the currency
    double priceUnits = 0.0;  // whole units of the currency
    bool listed = false;      // by type and the key's flag bit clear
};

struct AttackMode {
    uint32_t object = 0;
    bool on = false;
};

// What the combat messages (attack swing, got hit, missed, combat text) say.
struct CombatEvent {
    enum Kind : uint32_t {
        Swing = 0,          // the source swings
        GotHit = 1,         // the target was hit
        Missed = 2,         // the subject was missed
        PlayerHits = 3,
        PlayerIsHit = 4,
        PlayerMisses = 5,
        PlayerIsMissed = 6,
        PlayerTakes = 7,    // the player takes an amount from no named source
    };

    uint32_t kind = 0;
    uint32_t subject = 0;  // the id the message names
    uint32_t source = 0;   // who acts
    uint32_t target = 0;   // who is acted on
    bool missed = false;
    int32_t amount = -1;
    int32_t attackByte = -1;
    int32_t missByte = -1;
    bool missFlag = false;
};

// One spell command; which members are set depends on the kind (its
// sub-command).
struct SpellCommand {
    int32_t kind = 0;
    int32_t firstByte = 0;
    int32_t number = 0;
    int32_t secondByte = 0;
    int32_t stage = 0;   // kind 3: a cast goes on (1..3) or ends (below 0)
    int32_t spell = 0;
    int32_t caster = 0;
    int32_t target = 0;
    int32_t firstId = 0;
    int32_t secondId = 0;
    int32_t lastByte = 0;
};

// An object's status marker changed: 1 "AFK", 2 "LFP", 3 "LFG", 4 own text.
struct StatusChange {
    uint32_t object = 0;
    int32_t status = 0;     // 1..4, else 0
    int32_t rawStatus = 0;  // the byte as sent
    std::string text;       // status 4 only
};

// A party command; which members are set depends on the sub-command.
struct PartyCommand {
    uint32_t kind = 0;
    uint32_t subCommand = 255;
    uint32_t id = 0;
    std::string text;
    uint32_t number = 0;
    uint32_t packedHigh = 0;    // the 16-bit value's top ten bits
    uint32_t packedMiddle = 0;  // its bits 2..5
    uint32_t packedLow = 0;     // its bits 0..1
    uint32_t highHalf = 0;
    uint32_t lowHalf = 0;
    uint32_t lastByte = 0;
    bool flagA = false;
    bool flagB = false;
};

// A change to the guild's roster.
struct GuildMemberUpdate {
    enum Kind : uint32_t { FullEntry = 0, Removed = 1, ChangedFields = 2 };

    uint32_t kind = ChangedFields;
    uint32_t memberId = 0;
    bool hasName = false;
    bool hasRank = false;
    bool hasOnline = false;
    std::string name;
    uint32_t rank = 0;
    bool online = false;
    bool secondFlag = false;
};

bool ReadStartShop(const Message& message, StartShop& shop);
bool ReadSetItem(const Message& message, SetItem& item);
// The result byte, values above 3 given as 3.
bool ReadTransactionAck(const Message& message, uint32_t& result);
bool ReadAttackMode(const Message& message, AttackMode& mode);
bool ReadBars(const Message& message, game::Bars& bars);
// True for a question message whose first byte is 0.
bool ReadQuestion(const Message& message);
// Resets the event first, whatever the message. Combat texts are told from
// the player's side: the player's object id comes from the game state.
bool ReadCombatEvent(const Message& message, CombatEvent& event);
bool ReadSpellCommand(const Message& message, SpellCommand& command);
bool ReadStatusChange(const Message& message, StatusChange& change);
// The first byte when it lies in 94..104 or is 112; 0 otherwise, also for
// another opcode or an empty message.
uint32_t ReadServerStringCode(const Message& message);
// These three read no least count: fields past the end take the reader's end values.
bool ReadPartyCommand(const Message& message, PartyCommand& command);
bool ReadGuildMember(const Message& message, GuildMemberUpdate& update);
// Replaces `motd` with the message's text.
bool ReadGuildMotd(const Message& message, std::string& motd);

}  // namespace ashen::net
