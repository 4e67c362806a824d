// The fake client's player state, spell book, party panel, guild block, shop
// window and quest log, each laid out at the client's offsets in one place,
// and the client functions their readers call.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/net/message.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

namespace {

using namespace kit;

// The level table holds this many 32-bit entries, 440 bytes in all. LaySmallWorld fills levels 0
// to 109, one entry for each slot.
constexpr size_t kLevelTableEntries = 110;
// One client text as PutClientText lays it: 16 bytes of inline characters or a pointer, the length
// at +16 and the capacity at +20, which makes 24 bytes.
constexpr size_t kTextBytes = 24;
// A rank node ends right after its name, so the name's 24-byte text is the last thing in the node.
constexpr size_t kRankNodeBytes = game::kRankNodeName + kTextBytes;
// A quest node ends right after the 4-byte pointer to its quest record at kMapNodeValue.
constexpr size_t kQuestNodeBytes = game::kMapNodeValue + 4;
// WorldLineOfSight answers 0 for any map number above this one, even when the tiles would be
// clear.
constexpr int32_t kMostSightMap = 1;

// Writes exactly `most` signed words. Slots past the end of `entries` get 0, and entries past
// `most` are dropped. For example, three entries in a 110-slot table leave 107 zero slots.
void PutTable(uintptr_t table, size_t most, const std::vector<int32_t>& entries) {
    for (size_t i = 0; i < most; ++i) game::Write<int32_t>(table + 4 * i, i < entries.size() ? entries[i] : 0);
}

}  // namespace

// The client functions of the player. Each records its call and answers as
// the client would only when its arguments are the ones the client expects.
struct FakeGame::PlayedPlayer {
    // The call is recorded before any check. The answer is 1 only when self is the record
    // pSkillTable now points to, second is 0, and the spell number appears in castableSpells.
    static uint32_t SpellCanCast(uintptr_t self, uint32_t number, uint32_t second) {
        FakeGame& g = Called("fnSpellCanCast", self, {number, second});
        const bool castable =
            std::count(g.castableSpells.begin(), g.castableSpells.end(), static_cast<int32_t>(number)) > 0;
        return self == game::ReadPointer(g.m_played.addresses.pSkillTable) && second == 0 && castable ? 1 : 0;
    }
    // Answers yes only when self is the mouse record laid by PlayWorldFunctions and windupShown is
    // set. The high bytes are filler that readers must mask off.
    static uint32_t SpellWindupShown(uintptr_t self) {
        FakeGame& g = Called("fnSpellWindupShown", self, {});
        // Only the low byte carries the answer.
        return self == g.m_mouse && g.windupShown ? 0xAB01u : 0xAB00u;
    }
    // The player is looked up through the world id in the game state. The ray must start on that
    // player's own map and tile. The answer is 1 unless the target tile is listed in blockedTiles.
    // For example, a player at (100,100) on map 1 asking (1, 100,100, 105,100) gets 1 unless
    // (105,100) is blocked.
    static uint32_t WorldLineOfSight(uint32_t map, uint32_t fromX, uint32_t fromY, uint32_t toX, uint32_t toY) {
        FakeGame& g = Called("fnWorldLineOfSight", 0, {map, fromX, fromY, toX, toY});
        const uintptr_t player = g.FindById(game::Read<uint32_t>(g.m_gameState + game::kGameWorldId));
        // Answers 0 when no object has the world id. The map is compared as a signed value here,
        // so the unsigned map 0xFFFFFFFF passes this bound as -1 and is then refused by the map
        // match below.
        if (!player || static_cast<int32_t>(map) > kMostSightMap) return 0;
        const auto field = [player](uintptr_t offset) { return game::Read<uint32_t>(player + offset); };
        if (field(game::kObjectMap) != map || field(game::kObjectX) != fromX || field(game::kObjectY) != fromY)
            return 0;
        // The target is compared as a signed pair, in the same form as the entries of
        // blockedTiles.
        const std::pair<int32_t, int32_t> to{static_cast<int32_t>(toX), static_cast<int32_t>(toY)};
        return std::count(g.blockedTiles.begin(), g.blockedTiles.end(), to) > 0 ? 0 : 1;
    }
};

// Publishes the addresses of the static functions in the slots the readers call through. It also
// points the two shop class slots into the fake image and makes the level table. SetLevelTable,
// SpellBook, ReadyCasting, LoadMaps, OpenPartyPanel, OpenShop and OpenQuestLog all read slots set
// here.
void FakeGame::PlayPlayerFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.fnSpellCanCast = reinterpret_cast<uintptr_t>(&PlayedPlayer::SpellCanCast);
    a.fnSpellWindupShown = reinterpret_cast<uintptr_t>(&PlayedPlayer::SpellWindupShown);
    a.fnWorldLineOfSight = reinterpret_cast<uintptr_t>(&PlayedPlayer::WorldLineOfSight);
    a.vtNormalShop = m_image->At(kNormalShopClassAt);
    a.vtPvPShop = m_image->At(kPvPShopClassAt);
    // 4 bytes for each of the 110 levels.
    a.kLevelExpTable = Record(4 * kLevelTableEntries);
    // Records the client makes only when they are in use.
    a.pSpells = Global();
    a.pParticles = Global();
    a.pSound = Global();
    // Both slot names share one place, so the record ReadyCasting lays under pUnknown7A88C8 is
    // also seen as the path finder.
    a.pUnknown7A88C8 = a.pPathFinder = Global();
    a.pMapMgr = Global();
    a.pChunkCache = Global();
    a.pTileTable = Global();
    a.pPartyGump = Global();
    // Both slot names share one place, so opening a shop also makes pDragBlockerA non-null, and
    // CloseShop clears both.
    a.pDragBlockerA = a.pShopBox = Global();
    a.pQuestLog = Global();
}

// ---- level, bars and the spell book

void FakeGame::SetLevelTable(const std::vector<int32_t>& entries) {
    // Writes into the table PlayPlayerFunctions made, padding it with zeros to all 110 levels.
    PutTable(m_played.addresses.kLevelExpTable, kLevelTableEntries, entries);
}

// The level is written as a signed word and the experience as an unsigned one, each into the game
// state.
void FakeGame::SetLevel(int32_t level, uint32_t experience) {
    game::Write<int32_t>(m_gameState + game::kGameLevel, level);
    Put32(m_gameState + game::kGameExperience, experience);
}

// Each value is written as given. Nothing ties health to maxHealth, so a bar above its maximum can
// be laid to test readers.
void FakeGame::SetBars(int32_t health, int32_t maxHealth, int32_t stamina, int32_t maxStamina, int32_t fifth) {
    game::Write<int32_t>(m_gameState + game::kGameHealth, health);
    game::Write<int32_t>(m_gameState + game::kGameMaxHealth, maxHealth);
    game::Write<int32_t>(m_gameState + game::kGameStamina, stamina);
    game::Write<int32_t>(m_gameState + game::kGameMaxStamina, maxStamina);
    game::Write<int32_t>(m_gameState + game::kGameFifthBar, fifth);
}

// The table written here is the one PlayWorldFunctions lays, with kSkillExpEntries slots, so that
// setup must have run first.
void FakeGame::SetSkillTable(const std::vector<int32_t>& entries) {
    PutTable(m_played.addresses.kSkillExpTable, kSkillExpEntries, entries);
}

// Makes the book on first use and stores its address in pSpells. Later calls return the same
// record, so SetSpell, SetRune, SetCasting and ReadyCasting all share one book.
uintptr_t FakeGame::SpellBook() {
    uintptr_t book = game::ReadPointer(m_played.addresses.pSpells);
    if (!book) {
        book = Record(game::kSpellBookBytes);
        PutPointer(m_played.addresses.pSpells, book);
    }
    return book;
}

uintptr_t FakeGame::SetSpell(int32_t number, const std::string& name, const std::string& description) {
    // The spell number is the record's index in the book, so it must lie within the book's
    // records. Spell 3 sits at kSpellRecords + 3 strides.
    const uintptr_t record = SpellBook() + game::kSpellRecords + game::kSpellStride * static_cast<uintptr_t>(number);
    game::Write<int32_t>(record + game::kSpellNumber, number);
    // Cutting the name to one less than its field keeps PutText's terminator inside the field. The
    // same holds for the description.
    PutText(record + game::kSpellName, name.substr(0, game::kSpellNameMost - 1));
    PutText(record + game::kSpellDescription, description.substr(0, game::kSpellDescriptionMost - 1));
    return record;
}

// Lays the number, name and text through the other overload, then writes the remaining words at
// raw byte offsets within the spell record.
uintptr_t FakeGame::SetSpell(const FakeSpell& spell) {
    const uintptr_t record = SetSpell(spell.number, spell.name, spell.text);
    // The offsets are distinct and at least 4 apart, so the order of the writes does not matter.
    const std::pair<uintptr_t, int32_t> words[] = {
        {548, spell.school},  {564, spell.range},  {568, spell.area},   {576, spell.targets},
        {588, spell.castTime}, {580, spell.runes}, {584, spell.damage}, {640, spell.stamina},
    };
    for (const auto& [offset, value] : words) game::Write<int32_t>(record + offset, value);
    // The attack flag is stored as a whole 32-bit word, 1 or 0.
    game::Write<int32_t>(record + game::kSpellFlag, spell.attack ? 1 : 0);
    return record;
}

// Poisoned and diseased are single bytes, while dead is a full 32-bit word.
void FakeGame::SetConditions(const FakeConditions& c) {
    game::Write<uint8_t>(m_gameState + game::kGamePoisoned, c.poisoned ? 1 : 0);
    game::Write<uint8_t>(m_gameState + game::kGameDiseased, c.diseased ? 1 : 0);
    game::Write<uint32_t>(m_gameState + game::kGameDead, c.dead ? 1 : 0);
    // A capacity of 300 x 1 + 15100.
    game::Write<int32_t>(m_gameState + game::kGameCarryNumber, 1);
    // The unencumbered weight sits exactly at the capacity of 15400, and the encumbered weight is
    // one above it. Readers that test whether weight exceeds capacity therefore see the border
    // from both sides.
    game::Write<int32_t>(m_gameState + game::kGameWeight, c.encumbered ? 15401 : 15400);
}

// Slots are counted from 1: slot 1 writes the first word of each rune array, and slot 3 writes the
// word 8 bytes in.
void FakeGame::SetRune(int slot, int32_t typeId, int32_t count) {
    const uintptr_t book = SpellBook();
    game::Write<int32_t>(book + game::kRuneTypes + 4 * (slot - 1), typeId);
    game::Write<int32_t>(book + game::kRuneCounts + 4 * (slot - 1), count);
}

// Makes the spell book, the skill table and three small places, each only while it is still null.
// Calling it twice, or after SetSkill, keeps the records already filled. The skill table size
// matches the one SetSkill lays.
void FakeGame::ReadyCasting() {
    const game::AddressSlots& a = m_played.addresses;
    SpellBook();
    if (!game::ReadPointer(a.pSkillTable)) PutPointer(a.pSkillTable, Record(game::kSkillStride * game::kSkillCount));
    // pUnknown7A88C8 shares its place with pPathFinder, so this also gives the path finder a
    // record.
    for (uintptr_t place : {a.pParticles, a.pSound, a.pUnknown7A88C8})
        if (!game::ReadPointer(place)) PutPointer(place, Record(kPlaceBytes));
}

// A number of -1 means no spell: it clears the targeting and chosen-spell words but still stores
// -1 as the casting spell. Any other number sets both words to 1.
void FakeGame::SetCasting(int32_t number, bool inProgress) {
    const uintptr_t book = SpellBook();
    game::Write<uint32_t>(m_gameState + game::kGameTargeting, number == -1 ? 0 : 1);
    game::Write<uint32_t>(m_gameState + game::kGameChosenSpell, number == -1 ? 0 : 1);
    game::Write<int32_t>(book + game::kSpellCasting, number);
    game::Write<uint32_t>(book + game::kSpellInProgress, inProgress ? 1 : 0);
}

// Fills only the map places that are still null, so repeated calls keep the first records.
void FakeGame::LoadMaps() {
    const game::AddressSlots& a = m_played.addresses;
    for (uintptr_t place : {a.pMapMgr, a.pChunkCache, a.pTileTable})
        if (!game::ReadPointer(place)) PutPointer(place, Record(kPlaceBytes));
}

// ---- the party panel

uintptr_t FakeGame::OpenPartyPanel(bool inParty, const std::vector<FakePartyEntry>& entries,
                                   const std::array<bool, 4>& options) {
    // Builds a ring in which the head node carries no entry: head, then one node per entry in
    // order, then back to the head. With no entries, the head's next points to itself. Each call
    // lays a new panel and repoints pPartyGump, leaving earlier records where they were.
    const uintptr_t panel = Record(game::kPartyPanelBytes);
    const uintptr_t head = Record(game::kPartyNodeBytes);
    uintptr_t last = head;
    for (const FakePartyEntry& e : entries) {
        const uintptr_t entry = Record(game::kPartyEntryBytes);
        Put32(entry + game::kPartyEntryId, e.id);
        PutText(entry + game::kPartyEntryName, e.name.substr(0, game::kPartyNameMost - 1));
        game::Write<uint16_t>(entry + game::kPartyEntryBar, e.bar);
        game::Write<uint16_t>(entry + game::kPartyEntrySecondBar, e.secondBar);
        game::Write<int32_t>(entry + game::kPartyEntryX, e.x);
        game::Write<int32_t>(entry + game::kPartyEntryY, e.y);
        game::Write<int32_t>(entry + game::kPartyEntryMap, e.map);
        // One 32-bit word is written per element of e.words, placed one after another.
        for (size_t i = 0; i < e.words.size(); ++i) Put32(entry + game::kPartyEntryWords + 4 * i, e.words[i]);
        Put32(entry + game::kPartyEntryArrived, e.arrived);
        const uintptr_t node = Record(game::kPartyNodeBytes);
        PutPointer(node + game::kPartyNodeEntry, entry);
        // The previous node (the head on the first pass) is linked to this one, so the entries
        // keep their given order.
        PutPointer(last + game::kPartyNodeNext, node);
        last = node;
    }
    // Closes the ring back to the head.
    PutPointer(last + game::kPartyNodeNext, head);
    PutPointer(panel + game::kPartyHead, head);
    Put32(panel + game::kPartyCount, static_cast<uint32_t>(entries.size()));
    game::Write<uint8_t>(panel + game::kPartyIn, inParty ? 1 : 0);
    // The four options become four consecutive bytes, each 1 or 0.
    for (size_t i = 0; i < options.size(); ++i) game::Write<uint8_t>(panel + game::kPartyOptions + i, options[i]);
    PutPointer(m_played.addresses.pPartyGump, panel);
    return panel;
}

// ---- ordered maps and the guild

FakeMap FakeGame::LayClientMap(uintptr_t map, std::vector<uint32_t> keys, size_t nodeBytes) {
    // The keys must already be in ascending order, because each node's place in the tree comes
    // from its index and not from comparing keys. The head node, marked by its is-nil byte, stands
    // for every empty child.
    FakeMap laid;
    laid.head = Record(nodeBytes);
    game::Write<uint8_t>(laid.head + game::kMapNodeIsNil, 1);
    for (uint32_t key : keys) {
        const uintptr_t node = Record(nodeBytes);
        Put32(node + game::kMapNodeKey, key);
        laid.nodes.push_back(node);
    }
    // Each range's middle node is the root of the range's subtree; an empty
    // range is the head, as the client's leaves lead to it.
    const auto link = [&](auto& self, size_t begin, size_t end, uintptr_t parent) -> uintptr_t {
        // For example, with keys {1,2,3} the middle index 1 makes key 2 the root, with key 1 on
        // its left and key 3 on its right. All four children of those leaves point to the head.
        if (begin == end) return laid.head;
        const size_t middle = begin + (end - begin) / 2;
        const uintptr_t node = laid.nodes[middle];
        PutPointer(node + game::kMapNodeParent, parent);
        PutPointer(node + game::kMapNodeLeft, self(self, begin, middle, node));
        PutPointer(node + game::kMapNodeRight, self(self, middle + 1, end, node));
        return node;
    };
    const uintptr_t root = link(link, 0, laid.nodes.size(), laid.head);
    // The head's parent is the root, its left is the smallest key and its right is the largest.
    // With no keys, all three point back to the head.
    PutPointer(laid.head + game::kMapNodeParent, root);
    PutPointer(laid.head + game::kMapNodeLeft, laid.nodes.empty() ? laid.head : laid.nodes.front());
    PutPointer(laid.head + game::kMapNodeRight, laid.nodes.empty() ? laid.head : laid.nodes.back());
    // The map place holds the head pointer in its first word and the node count in the next.
    PutPointer(map, laid.head);
    Put32(map + 4, static_cast<uint32_t>(laid.nodes.size()));
    // The nodes are returned in key order, so callers fill the node at index i with the data of
    // the i-th key.
    return laid;
}

// Writes the guild's texts and numbers into the game state, then lays the ranks map and the
// members map. Only after that does it set the in-guild byte and the player's own rank.
void FakeGame::SetGuild(const FakeGuild& guild) {
    const uintptr_t g = m_gameState;
    PutClientText(g + game::kGuildName, guild.name);
    PutClientText(g + game::kGuildTag, guild.tag);
    PutClientText(g + game::kGuildMotd, guild.motd);
    game::Write<int32_t>(g + game::kGuildNumber, guild.number);
    game::Write<int32_t>(g + game::kGuildLevel, guild.level);
    game::Write<int64_t>(g + game::kGuildExperience, guild.experience);
    game::Write<int64_t>(g + game::kGuildNextLevel, guild.nextLevel);
    game::Write<int64_t>(g + game::kGuildLevelStart, guild.levelStart);
    std::vector<uint32_t> rankKeys;
    // The rank keys are taken in the order guild.ranks gives them, and LayClientMap needs them
    // ascending.
    for (const auto& [number, name] : guild.ranks) rankKeys.push_back(static_cast<uint32_t>(number));
    const FakeMap ranks = LayClientMap(g + game::kGuildRanks, rankKeys, kRankNodeBytes);
    size_t i = 0;
    // The names are written in the same order the keys were taken, so node i gets the i-th rank's
    // name.
    for (const auto& [number, name] : guild.ranks) PutClientText(ranks.nodes[i++] + game::kRankNodeName, name);
    std::vector<FakeGuildMember> members = guild.members;
    // The members are sorted by id because the tree needs ascending keys. Each member's fields
    // then go to the node at its sorted index. The small world's ids 1001, 3002 and 4101 are
    // already in order.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<uint32_t> memberKeys;
    for (const FakeGuildMember& m : members) memberKeys.push_back(m.id);
    const FakeMap laid = LayClientMap(g + game::kGuildMembers, memberKeys, game::kMemberNodeBytes);
    for (size_t m = 0; m < members.size(); ++m) {
        const uintptr_t node = laid.nodes[m];
        Put32(node + game::kMemberNodeId, members[m].id);
        PutClientText(node + game::kMemberNodeName, members[m].name);
        game::Write<int32_t>(node + game::kMemberNodeRank, members[m].rank);
        game::Write<uint8_t>(node + game::kMemberNodeOnline, members[m].online ? 1 : 0);
    }
    // This byte is set to 1 whenever a guild is laid; nothing in this file clears it.
    game::Write<uint8_t>(g + game::kGuildIn, 1);
    game::Write<int32_t>(g + game::kGuildOwnRank, guild.ownRank);
}

// ---- the shop window

uintptr_t FakeGame::WareList(const std::vector<FakeWare>& wares) {
    // Fills at most kMostWares entries of a fixed-size list, each at its own stride. The count
    // word is taken from the number of wares given.
    const uintptr_t list = Record(game::kWareListBytes);
    for (size_t i = 0; i < wares.size() && i < static_cast<size_t>(game::kMostWares); ++i) {
        const uintptr_t entry = list + game::kWareEntries + game::kWareStride * i;
        // The price is stored as a 32-bit float, for example 42.5 for the small world's sword.
        game::Write<float>(entry + game::kWarePrice, wares[i].price);
        game::Write<int32_t>(entry + game::kWareNumber, wares[i].number);
        Put32(entry + game::kWareId, wares[i].entryId);
        game::Write<int32_t>(entry + game::kWareType, wares[i].typeId);
        Put32(entry + game::kWareFlag, wares[i].flag ? 1 : 0);
        Put32(entry + game::kWareOtherFlag, wares[i].otherFlag ? 1 : 0);
    }
    game::Write<int32_t>(list + game::kWareCount, static_cast<int32_t>(wares.size()));
    return list;
}

// The class pointer tells a normal shop from a PvP one. A PvP shop has one list, at kShopPvPWares.
// A normal shop gets both lists, and the second has a count of 0 when no second wares are given.
// Opening a shop replaces whatever window pShopBox held before.
uintptr_t FakeGame::OpenShop(bool pvp, const std::string& title, uint32_t currency,
                             const std::vector<FakeWare>& wares, const std::vector<FakeWare>& secondWares) {
    const game::AddressSlots& a = m_played.addresses;
    const uintptr_t window = Record(game::kShopWindowBytes);
    PutPointer(window + game::kWindowClass, pvp ? a.vtPvPShop : a.vtNormalShop);
    PutText(window + game::kShopTitle, title.substr(0, game::kShopTitleMost - 1));
    Put32(window + game::kShopCurrency, currency);
    PutPointer(window + (pvp ? game::kShopPvPWares : game::kShopWares), WareList(wares));
    if (!pvp) PutPointer(window + game::kShopSecondWares, WareList(secondWares));
    PutPointer(a.pShopBox, window);
    return window;
}

// Only the place is nulled; the window record stays laid. Because pDragBlockerA shares the place,
// it reads null too.
void FakeGame::CloseShop() { PutPointer(m_played.addresses.pShopBox, 0); }

// The fighting flag lives in the game state, but the combat target lives in the view record.
void FakeGame::SetFighting(bool fighting, uint32_t targetId) {
    Put32(m_gameState + game::kGameFighting, fighting ? 1 : 0);
    Put32(m_view + game::kViewCombatTarget, targetId);
}

// The body is 16 bytes: a 2-byte key, a 3-byte object id, a 2-byte number, an 8-byte price and a
// 1-byte flag. Only the low 24 bits of the object id are written, and a number of -1 is written as
// 0xFFFF.
ServerMessage ShopListing(uint16_t key, uint32_t objectId, int16_t number, uint64_t price, uint8_t flag) {
    net::Writer writer;
    writer.PutU16(key);
    writer.PutU24(objectId);
    writer.PutU16(static_cast<uint16_t>(number));
    writer.PutU64(price);
    writer.PutByte(flag);
    return {32, std::string(writer.bytes.begin(), writer.bytes.end())};
}

// ---- the quest log

uintptr_t FakeGame::AddQuest(const FakeQuest& quest) {
    // Lays the quest's name, id, stage and active byte. A quest with no stages is returned without
    // its stage pointers being written.
    const uintptr_t record = Record(game::kQuestBytes);
    PutText(record + game::kQuestName, quest.name.substr(0, game::kQuestNameMost - 1));
    Put32(record + game::kQuestId, quest.id);
    game::Write<int32_t>(record + game::kQuestStage, quest.stage);
    game::Write<uint8_t>(record + game::kQuestActive, quest.active ? 1 : 0);
    if (quest.stages.empty()) return record;
    // One 4-byte pointer per stage, bounded by a first and an end pointer. With 3 stages, the end
    // pointer lies at first + 12.
    const uintptr_t stages = Record(4 * quest.stages.size());
    for (size_t i = 0; i < quest.stages.size(); ++i) {
        const FakeStage& s = quest.stages[i];
        const uintptr_t stage = Record(game::kStageBytes);
        game::Write<int32_t>(stage + game::kStageNumber, s.number);
        game::Write<int32_t>(stage + game::kStageMark, s.mark);
        game::Write<int32_t>(stage + game::kStageWord8, s.word8);
        game::Write<int32_t>(stage + game::kStageWord12, s.word12);
        game::Write<int32_t>(stage + game::kStageWord20, s.word20);
        game::Write<int32_t>(stage + game::kStageWord24, s.word24);
        game::Write<int32_t>(stage + game::kStageWord28, s.word28);
        game::Write<int32_t>(stage + game::kStageType, s.type);
        // An empty text is left unwritten in the record.
        if (!s.text.empty()) PutClientText(stage + game::kStageText, s.text);
        if (!s.texts.empty()) {
            // One 24-byte client text per entry. Empty entries are left unwritten, but they still
            // take their slot, so the indexes stay aligned.
            const uintptr_t texts = Record(kTextBytes * s.texts.size());
            for (size_t t = 0; t < s.texts.size(); ++t)
                if (!s.texts[t].empty()) PutClientText(texts + kTextBytes * t, s.texts[t]);
            PutPointer(stage + game::kStageTextsFirst, texts);
            // The end pointer lies one past the last text, so readers get the count from (end -
            // first) / 24.
            PutPointer(stage + game::kStageTextsEnd, texts + kTextBytes * s.texts.size());
        }
        PutPointer(stages + 4 * i, stage);
    }
    PutPointer(record + game::kQuestStagesFirst, stages);
    PutPointer(record + game::kQuestStagesEnd, stages + 4 * quest.stages.size());
    return record;
}

uintptr_t FakeGame::OpenQuestLog(const std::vector<FakeQuest>& quests, bool open) {
    // Each call lays a new log and repoints pQuestLog.
    const uintptr_t log = Record(game::kQuestLogBytes);
    game::Write<uint8_t>(log + game::kQuestLogFlag, open ? 1 : 0);
    std::vector<uint32_t> keys;
    // The keys are 1 to n in quest order, so they are ascending as LayClientMap needs. With two
    // quests, key 2 is the root and key 1 is its left child.
    for (size_t i = 0; i < quests.size(); ++i) keys.push_back(static_cast<uint32_t>(i + 1));
    const FakeMap laid = LayClientMap(log + game::kQuestLogMap, keys, kQuestNodeBytes);
    // Each node's value points to its own quest record, laid in the same order as the keys.
    for (size_t i = 0; i < quests.size(); ++i) PutPointer(laid.nodes[i] + game::kMapNodeValue, AddQuest(quests[i]));
    PutPointer(m_played.addresses.pQuestLog, log);
    return log;
}

}  // namespace ashen::sim
