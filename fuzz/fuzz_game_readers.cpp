// Fuzzes the readers of the game's world over client records made of
// arbitrary bytes: objects, list nodes, the game state with its guild block,
// windows and container windows, item nodes, type definitions, the view and
// its sprites, the window manager, the conversation, name tables, the spell
// book, the party panel and its list, the nodes of the client's ordered maps,
// the shop window and its ware lists, the quest log with its quests, stages
// and texts, and plain records. Every pointer field is null or leads inside
// the laid-out region (so links loop, cross and lead into the middle of
// records); counts, sizes and flags are whatever the bytes say. Game memory is
// confined to the region: a read outside it stops the program, and a word
// read as a pointer that leads outside it reads as null.
//
// Input: a header of 38 words (16 global pointers, two name tables, two class
// table values, flags, a screen point, the skill experience table, then ten
// further global pointers, the level table, the two shop classes and the tick
// count), then records: a kind byte, a 3-byte place in the region and the
// record's bytes (for the spell book: its first records, then its tail).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/client_map.h"
#include "core/game/client_windows.h"
#include "core/game/containers.h"
#include "core/game/guild.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/game/party.h"
#include "core/game/player.h"
#include "core/game/projection.h"
#include "core/game/quest_log.h"
#include "core/game/shop.h"
#include "core/game/skills.h"
#include "core/game/spells.h"
#include "core/game/type_defs.h"
#include "core/platform/platform.h"

namespace {

using namespace ashen;
using namespace ashen::game;

// Pointer fields and the globals lead only here. The allocated block is this region plus the
// slack, so a record placed near the region's end still has room for its bytes, and the
// confinement of game memory lets reads reach into the slack.
constexpr size_t kRegion = 0x80000;  // where pointers lead
// Setup passes the same slack to ConfineGameMemory, so a reader may run past the region's end by
// up to this many bytes.
constexpr size_t kSlack = 0x52000;   // beyond: the largest record read from a pointer (the spell book)
constexpr size_t kHeaderWords = 38;
// Bounds FindById's walk of the object list, so a list whose links loop still ends.
constexpr int kMostFoundSteps = 64;
// Only the spell book's start, up to the end of record 2, and its tail from kSpellCasting onward
// are filled from the input. The bytes between stay as the memset or other records left them,
// which keeps inputs short.
constexpr size_t kSpellBookHead = kSpellRecords + kSpellStride * 3;  // records 0..2
constexpr size_t kSpellBookTail = kSpellBookBytes - kSpellCasting;

// The kinds of records, each with its pointer fields and the kind each
// field leads to.
enum KindIndex : size_t {
    // kKindCount is the number of kinds; LayOut takes a record's kind byte modulo it, so every
    // byte value names some kind.
    kObjectKind, kObjectNodeKind, kManagerKind, kGameKind, kWindowKind, kItemNodeKind, kTypeDefKind, kViewKind,
    kDrawNodeKind, kSpriteKind, kWindowManagerKind, kTopLevelKind, kAppKind, kNameTableKind, kConversationKind,
    kPlainKind, kPointersKind, kSpellBookKind, kPartyPanelKind, kPartyNodeKind, kPartyEntryKind, kMapNodeKind,
    kShopKind, kWareListKind, kQuestLogKind, kQuestKind, kStageArrayKind, kStageKind, kTextListKind, kKindCount
};
// Marks a field that may lead to a record of any kind. Pointer then does not narrow its choice to
// one kind.
constexpr size_t kAnyKind = kKindCount;

// A 4-byte word at offset in a record that LayOut turns into a pointer; leadsTo is a kind index or
// kAnyKind.
struct Field {
    uintptr_t offset;
    size_t leadsTo;
};

// A stretch of a record that the input fills.
struct Segment {
    // offset is from the record's start; bytes is how many input bytes fill it, fewer if the input
    // or the block ends first.
    uintptr_t offset;
    size_t bytes;
};

// bytes is the record's full size, which LayOut uses to track how far the region was written;
// segments are filled from the input in order.
struct Kind {
    size_t bytes;
    std::vector<Field> pointers;
    std::vector<Segment> segments = {};  // none: the whole record
};

// Built once, on first use, by the lambda, and shared by LayOut and the pointer pass.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k(kKindCount);
        k[kObjectKind] = {kObjectRecordBytes,
                          {{kObjectEquipment, kPlainKind}, {kObjectSecondText, kPlainKind}, {kObjectName, kPlainKind},
                           {kObjectStatusText, kPlainKind}}};
        k[kObjectNodeKind] = {16, {{kNodeNext, kObjectNodeKind}, {kNodeRecord, kObjectKind}}};
        k[kManagerKind] = {24, {{kObjectMgrSentinel, kObjectNodeKind}}};
        k[kGameKind] = {kGameStateBytes,
                        {{kGameWindowList, kWindowKind}, {kGuildName, kPlainKind}, {kGuildTag, kPlainKind},
                         {kGuildMotd, kPlainKind}, {kGuildRanks, kMapNodeKind}, {kGuildMembers, kMapNodeKind}}};
        k[kWindowKind] = {kWindowBytes,
                          {{kWindowNext, kWindowKind}, {kWindowSibling, kWindowKind}, {kWindowFirstChild, kWindowKind},
                           {kWindowParent, kWindowKind}, {kContainerItems, kItemNodeKind}}};
        k[kItemNodeKind] = {20, {{kItemNodeNext, kItemNodeKind}}};
        k[kTypeDefKind] = {kTypeRecordBytes, {}};
        k[kViewKind] = {kViewBytes, {{kViewDrawSentinel, kDrawNodeKind}}};
        k[kDrawNodeKind] = {16, {{kDrawNodeNext, kDrawNodeKind}, {kDrawNodeSprite, kSpriteKind}}};
        k[kSpriteKind] = {kSpriteBytes, {}};
        k[kWindowManagerKind] = {48,
                                 {{kManagerFront, kWindowKind}, {kManagerMouseHolder, kWindowKind},
                                  {kManagerTopLevel, kTopLevelKind}, {kManagerReady, kAnyKind}}};
        k[kTopLevelKind] = {16, {{kTopLevelLast, kTopLevelKind}, {kTopLevelWindow, kWindowKind}}};
        // The record is sized so that the word at kAppText6920 fits whole.
        k[kAppKind] = {kAppText6920 + 4, {{kAppText6920, kPlainKind}}};
        k[kNameTableKind] = {52, {}};
        // A name table is 13 words, each leading to a plain text.
        for (uintptr_t at = 0; at < 52; at += 4) k[kNameTableKind].pointers.push_back({at, kPlainKind});
        k[kConversationKind] = {kConversationBytes, {}};
        k[kPlainKind] = {256, {}};
        k[kPointersKind] = {64, {}};
        // A pointers record is 16 words that may lead anywhere.
        for (uintptr_t at = 0; at < 64; at += 4) k[kPointersKind].pointers.push_back({at, kAnyKind});
        k[kSpellBookKind] = {kSpellBookBytes, {}, {{0, kSpellBookHead}, {kSpellCasting, kSpellBookTail}}};
        k[kPartyPanelKind] = {kPartyPanelBytes, {{kPartyHead, kPartyNodeKind}}};
        k[kPartyNodeKind] = {kPartyNodeBytes, {{kPartyNodeNext, kPartyNodeKind}, {kPartyNodeEntry, kPartyEntryKind}}};
        k[kPartyEntryKind] = {kPartyEntryBytes, {}};
        k[kMapNodeKind] = {kMemberNodeBytes,
                           {{kMapNodeLeft, kMapNodeKind}, {kMapNodeParent, kMapNodeKind}, {kMapNodeRight, kMapNodeKind},
                            {kMapNodeValue, kAnyKind}, {kMemberNodeName, kPlainKind}}};
        k[kShopKind] = {kShopWindowBytes,
                        {{kShopControls, kWindowKind}, {kShopOtherList, kWareListKind}, {kShopPvPWares, kWareListKind},
                         {kShopWares, kWareListKind}, {kShopSecondWares, kWareListKind}}};
        k[kWareListKind] = {kWareListBytes, {}};
        k[kQuestLogKind] = {kQuestLogBytes, {{kQuestLogMap, kMapNodeKind}, {kQuestLogCurrent, kQuestKind}}};
        k[kQuestKind] = {kQuestBytes, {{kQuestStagesFirst, kStageArrayKind}, {kQuestStagesEnd, kStageArrayKind}}};
        k[kStageArrayKind] = {64, {}};
        // A stage array is 16 words, each leading to a stage record.
        for (uintptr_t at = 0; at < 64; at += 4) k[kStageArrayKind].pointers.push_back({at, kStageKind});
        k[kStageKind] = {kStageBytes,
                         {{kStageText, kPlainKind}, {kStageTextsFirst, kTextListKind}, {kStageTextsEnd, kTextListKind}}};
        k[kTextListKind] = {120, {}};
        // A text list holds a pointer every 24 bytes: at 0, 24, 48, 72 and 96, five in all.
        for (uintptr_t at = 0; at < 120; at += 24) k[kTextListKind].pointers.push_back({at, kPlainKind});
        // Kinds given no segments get one covering the whole record, so LayOut treats every kind
        // the same way.
        for (Kind& kind : k)
            if (kind.segments.empty()) kind.segments.push_back({0, kind.bytes});
        return k;
    }();
    return kinds;
}

// A global of the address table: the header word that holds its pointer (and
// whose place in the region is the global), and the kind it points to.
struct Global {
    // word is the header word index, which is also the word's place in the region (4 * word); slot
    // is the AddressSlots member set to that place.
    size_t word;
    uintptr_t AddressSlots::*slot;
    size_t kind;
};
// Header words 16..23 and 34..37 are not globals; LayOut reads them one by one for tables, flags
// and the tick count.
constexpr Global kGlobals[] = {
    {0, &AddressSlots::pClient, kPlainKind},
    {1, &AddressSlots::pApp, kAppKind},
    {2, &AddressSlots::pGame, kGameKind},
    {3, &AddressSlots::pObjectMgr, kManagerKind},
    {4, &AddressSlots::pTypeTable, kPlainKind},
    {5, &AddressSlots::pView, kViewKind},
    {6, &AddressSlots::pFollowerPanel, kPlainKind},
    {7, &AddressSlots::pWorldWindow, kWindowKind},
    {8, &AddressSlots::pImageCache, kPlainKind},
    {9, &AddressSlots::pDispatcher, kWindowManagerKind},
    {10, &AddressSlots::pMouse, kPlainKind},
    {11, &AddressSlots::pRangeBox, kPlainKind},
    {12, &AddressSlots::pConnectionMenu, kPlainKind},
    {13, &AddressSlots::pConversation, kConversationKind},
    {14, &AddressSlots::pMessageBox, kPlainKind},
    {15, &AddressSlots::pSkillTable, kPlainKind},
    {24, &AddressSlots::pSpells, kSpellBookKind},
    {25, &AddressSlots::pParticles, kPlainKind},
    {26, &AddressSlots::pSound, kPlainKind},
    {27, &AddressSlots::pUnknown7A88C8, kPlainKind},
    {28, &AddressSlots::pMapMgr, kPlainKind},
    {29, &AddressSlots::pChunkCache, kPlainKind},
    {30, &AddressSlots::pTileTable, kPlainKind},
    {31, &AddressSlots::pPartyGump, kPartyPanelKind},
    {32, &AddressSlots::pShopBox, kShopKind},
    {33, &AddressSlots::pQuestLog, kQuestLogKind},
};

// A laid-out record: its kind and its offset in the region.
struct Placed {
    size_t kind;
    size_t at;
};

// The clock the readers see; its tickMs comes from header word 37.
platform::FakeClock g_clock;
uintptr_t g_base = 0;
size_t g_dirty = 0;  // bytes of the region written by the last input
// Records in input order; g_byKind holds, per kind, indices into this vector.
std::vector<Placed> g_placed;
std::vector<size_t> g_byKind[kKindCount];
// Set from bit 0 of header word 20. It chooses whether FindById walks the object list or answers
// from a hash.
bool g_indexAgrees = false;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A fixed integer hash, so the played client functions give the same answer to the same argument
// in both ticks of a run.
uint32_t Mix(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    return value;
}

// A pointer field's raw bytes as a pointer: null, anywhere in the region, at
// any laid-out record, or at (or a little past) the start of a record of the
// kind the field leads to.
uint32_t Pointer(uint32_t raw, size_t leadsTo) {
    // The low byte picks the mode and the other 24 bits pick the target. Below 0x30 gives null;
    // 0x30..0x3F gives any byte of the region; 0x40..0x5F gives any placed record; 0x60 and up
    // prefers a record of the wanted kind, and 0xE0 and up adds 0..31 bytes. For example, raw
    // 0x000003E5 with four records of the wanted kind picks that kind's record 3 % 4 = 3 and adds
    // 5.
    const uint32_t low = raw & 0xFF, high = raw >> 8;
    if (low < 0x30) return 0;
    // With no records placed, every non-null mode falls back to a plain place in the region.
    if (low < 0x40 || g_placed.empty()) return static_cast<uint32_t>(g_base + high % kRegion);
    size_t at = g_placed[high % g_placed.size()].at;
    if (low >= 0x60 && leadsTo != kAnyKind && !g_byKind[leadsTo].empty())
        at = g_placed[g_byKind[leadsTo][high % g_byKind[leadsTo].size()]].at;
    const size_t delta = low < 0xE0 ? 0 : low - 0xE0;
    // Taken modulo kRegion, so a record near the end plus delta wraps to the start instead of
    // leaving the region.
    return static_cast<uint32_t>(g_base + (at + delta) % kRegion);
}

// memcpy reads the word at any alignment, since places and fields need not be multiples of four.
uint32_t Word(uintptr_t at) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
    return value;
}

void SetWord(uintptr_t at, uint32_t value) { std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value); }

// The slack is not counted, so a handed-out address in the slack fails the checks.
bool InRegion(uintptr_t address) { return address >= g_base && address < g_base + kRegion; }

// ---- the client's functions, played over the region
uint32_t FindById(uintptr_t self) {
    // The id is the first word of the record at self.
    const uint32_t id = Word(self);
    // In this mode the answer comes from the hashed id, so it may name a record that is not in the
    // object list, or is not an object at all.
    if (!g_indexAgrees) return Pointer(Mix(id), kObjectKind);
    // Agrees with the list for short lists.
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    const uintptr_t sentinel = manager ? ReadPointer(manager + kObjectMgrSentinel) : 0;
    uintptr_t node = sentinel ? ReadPointer(sentinel + kNodeNext) : 0;
    // Stops at null, on coming back to the sentinel, or after kMostFoundSteps nodes, and gives
    // null when no node has the id.
    for (int n = 0; node && node != sentinel && n < kMostFoundSteps; ++n) {
        if (Read<uint32_t>(node + kNodeId) == id) return static_cast<uint32_t>(ReadPointer(node + kNodeRecord));
        node = ReadPointer(node + kNodeNext);
    }
    return 0;
}
uint32_t TypeDef(uintptr_t, uint32_t typeId) {
    const std::vector<size_t>& defs = g_byKind[kTypeDefKind];
    // Gives null when no type definition is laid out, and for about one id in eight by the hash.
    // Otherwise it picks by id modulo the count: id 10 with 3 definitions gives definition 1.
    if (defs.empty() || Mix(typeId) % 8 == 0) return 0;
    return static_cast<uint32_t>(g_base + g_placed[defs[typeId % defs.size()]].at);
}
// The hash modulo 64, minus 8, gives -8..55. Readers therefore also meet negative capacities,
// which are passed back as their 32-bit pattern.
uint32_t Capacity(uintptr_t self) { return static_cast<uint32_t>(static_cast<int32_t>(Mix(Word(self)) % 64) - 8); }
// Shared by three client functions, which are given its address in LayOut.
uint32_t Answer(uintptr_t, uint32_t argument) { return Mix(argument ^ 0x5A5A5A5Au); }
uint32_t ImageGet(uintptr_t, uint32_t imageId) { return Pointer(Mix(imageId), kPlainKind); }
uint32_t Answer2(uintptr_t, uint32_t first, uint32_t second) { return Mix(first ^ second); }
uint32_t Answer0(uintptr_t self) { return Mix(static_cast<uint32_t>(self)); }
uint32_t LineOfSight(uint32_t map, uint32_t fromX, uint32_t fromY, uint32_t toX, uint32_t toY) {
    // Only bit 0 is kept, so the answer is 0 or 1.
    return Mix(map ^ fromX ^ (fromY << 8) ^ (toX << 16) ^ (toY << 24)) & 1;
}

void Setup() {
    // Runs once per process; the block, the confinement and the clock are kept for every later
    // input.
    if (g_base) return;
    void* block = platform::AllocLow(kRegion + kSlack);
    if (!block) __builtin_trap();
    g_base = reinterpret_cast<uintptr_t>(block);
    detail::ConfineGameMemory(g_base, g_base + kRegion, kSlack);
    platform::UseFakeClock(&g_clock);
}

// Lays the input out; false when it is too short for the header.
bool LayOut(const uint8_t* data, size_t size) {
    // Only the bytes the last input wrote are zeroed again, so nothing from it carries over,
    // without clearing the whole block each run.
    std::memset(reinterpret_cast<void*>(g_base), 0, g_dirty);
    g_dirty = 0;
    g_placed.clear();
    for (std::vector<size_t>& places : g_byKind) places.clear();
    const size_t headerBytes = 4 * kHeaderWords;
    if (size < headerBytes) return false;
    // The header lands at the region's start, so each global's word sits at offset 4 * word.
    std::memcpy(reinterpret_cast<void*>(g_base), data, headerBytes);
    g_dirty = headerBytes;
    // Each record is a kind byte, a 24-bit place and its segment bytes. A trailing stub shorter
    // than 4 bytes is dropped.
    for (size_t at = headerBytes; at + 4 <= size;) {
        const size_t kind = data[at] % kKindCount;
        // Example: place bytes 0x10 0x00 0x09 give 0x090010, which is 0x10010 after the modulo.
        const size_t place = (data[at + 1] | (data[at + 2] << 8) | (size_t{data[at + 3]} << 16)) % kRegion;
        at += 4;
        for (const Segment& segment : Kinds()[kind].segments) {
            const size_t start = place + segment.offset;
            // A segment that would start past the block is skipped, with the rest of the record's
            // segments, and uses no input.
            if (start >= kRegion + kSlack) break;
            // Copies as much as the input and the block allow. A short record keeps its other
            // bytes from before, and records may overlap, the header included, with later bytes
            // winning.
            const size_t bytes = std::min({segment.bytes, size - at, kRegion + kSlack - start});
            std::memcpy(reinterpret_cast<void*>(g_base + start), data + at, bytes);
            at += bytes;
        }
        // Counts the record's full size, not just the bytes copied, because any of them may be
        // read and must be cleared next time.
        g_dirty = std::max(g_dirty, std::min(place + Kinds()[kind].bytes, kRegion + kSlack));
        // The index is taken before the push, so it equals the record's position in g_placed.
        g_byKind[kind].push_back(g_placed.size());
        g_placed.push_back({kind, place});
    }
    // Pointer fields, once every record has its place.
    for (const Placed& p : g_placed) {
        for (const Field& field : Kinds()[p.kind].pointers) {
            const uintptr_t at = g_base + p.at + field.offset;
            // Fields whose word would run past the block are left as they are.
            if (p.at + field.offset + 4 <= kRegion + kSlack) SetWord(at, Pointer(Word(at), field.leadsTo));
        }
    }
    // The header is taken from the input, not the region, because records may have overwritten the
    // region's first words.
    uint32_t words[kHeaderWords];
    std::memcpy(words, data, sizeof words);

    AddressSlots& a = Addresses;
    a = AddressSlots{};
    // Every slot SlotsOf lists is also zeroed, so no address from the last input stays.
    for (uintptr_t* slot : SlotsOf(a)) *slot = 0;
    for (const Global& global : kGlobals) {
        // The slot holds the place of the header word, and the word holds the pointer, so readers
        // reach the record through one more read.
        const uintptr_t place = g_base + 4 * global.word;
        SetWord(place, Pointer(words[global.word], global.kind));
        a.*global.slot = place;
    }
    // These slots share the same place as the globals they are set from, so both names read the
    // same word.
    a.pFollowers = a.pFollowerPanel;
    a.pWindowMgr = a.pDispatcher;
    a.pCursor = a.pMouse;
    a.pPathFinder = a.pUnknown7A88C8;
    a.pDragBlockerA = a.pShopBox;
    // Header words 34..37 hold the level table, the two shop classes and the tick count; words 21
    // and 22 are left for the screen point and the ids in LLVMFuzzerTestOneInput.
    a.kLevelExpTable = Pointer(words[34], kPlainKind);
    a.vtNormalShop = words[35];
    a.vtPvPShop = words[36];
    g_clock.tickMs = words[37];
    a.kClassNames = Pointer(words[16], kNameTableKind);
    a.kDamageTypeNames = Pointer(words[17], kNameTableKind);
    a.vtContainerGUI = words[18];
    a.vtConnectionMenu = words[19];
    g_indexAgrees = (words[20] & 1) != 0;
    a.kSkillExpTable = Pointer(words[23], kPlainKind);
    // The readers call these addresses as the client's functions, so they run this file's
    // functions over the region.
    a.fnObjMgrFindById = reinterpret_cast<uintptr_t>(&FindById);
    a.fnTypeTableGetDef = reinterpret_cast<uintptr_t>(&TypeDef);
    a.fnContainerCapacity = reinterpret_cast<uintptr_t>(&Capacity);
    a.fnOwnsExpansion = a.fnIsFollower = a.fnPassesTargetProtection = reinterpret_cast<uintptr_t>(&Answer);
    a.fnImageGet = reinterpret_cast<uintptr_t>(&ImageGet);
    a.fnSpellCanCast = reinterpret_cast<uintptr_t>(&Answer2);
    a.fnSpellWindupShown = reinterpret_cast<uintptr_t>(&Answer0);
    a.fnWorldLineOfSight = reinterpret_cast<uintptr_t>(&LineOfSight);
    return true;
}

// The bits are reinterpreted as they are, so NaN and infinities reach the readers.
float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A client text handed on as a pointer: "" or a text inside the region.
void CheckHandedText(const char* text) {
    const auto at = reinterpret_cast<uintptr_t>(text);
    // An empty text may lie anywhere; a text that is not empty must start inside the region.
    Check(text[0] == 0 || InRegion(at));
}

void CheckItems(const std::vector<Item>& items, size_t most) {
    Check(items.size() <= most);
    for (const Item& item : items) Check(item.count >= 1 && item.name.size() <= kClientStringLongest);
}

// Readers are called for effect only: reading outside the region stops the program, and Check
// covers the values with known bounds. At most 32 objects are visited, to keep each run short.
void RunObjectReaders(uint32_t someId) {
    InWorld();
    ClientInGame();
    const std::vector<Object>& all = AllObjects();
    Check(all.size() <= static_cast<size_t>(kMostListEntries));
    const Object player = PlayerObject();
    for (size_t i = 0; i < all.size() && i < 32; ++i) {
        const Object o = all[i];
        Check(o && InRegion(o.record));
        ObjectId(o), ObjectTypeId(o), ObjectX(o), ObjectY(o), ObjectMap(o), ObjectHealth(o), ObjectMaxHealth(o);
        ObjectFlags(o), ObjectStanding(o), ObjectLevel(o), ObjectWord220(o), ObjectIsCharacter(o);
        const uintptr_t def = ObjectType(o);
        Check(!def || InRegion(def));
        ObjectIsCreature(o);
        Check(ObjectTypeName(o).size() <= kTypeKeyNameMost);
        Check(ObjectName(o).size() <= 4096);
        IsAttackable(o), MayAttack(o), IsFriendly(o), IsEnemy(o);
        // The distances need a player, so they are skipped when there is none.
        if (player) TileDistance(player, o), EdgeDistance(player, o);
        MakeItem(o);
        ObjectIsContainer(o), ObjectTypeFlag21(o);
        ObjectEquipmentWord(o, static_cast<uint32_t>(i));
        TypeDefinition d;
        ReadObjectTypeDefinition(o, d);
        Check(d.name.size() <= 32 && d.description.size() <= kTypeDescriptionMost);
        float cx, cy, w, h;
        ObjectOnScreen(ObjectId(o), cx, cy, w, h);
        ObjectAnchorOnScreen(ObjectId(o), cx, cy);
        ReadObjectSummary(ObjectId(o));
        EquippedItemForObject(ObjectId(o));
        ObjectUsable(ObjectId(o));
    }
    ObjectById(someId);
    PlayerId(), PlayerObjectId(), CombatTargetId(), IsFighting(), IsTargeting(), GameStateFlag1660();
    Check(CharacterName().size() <= kCharacterNameMost && ServerName().size() <= kServerNameMost);
    CheckHandedText(AppTextAt6920());
    bool flag = false;
    RightHandWeaponKind(flag);
    PlayerTypeWord708NotOne(), PlayerCharacterWord52();
}

void RunPlayerReaders(uint32_t someId) {
    PlayerLevel(), PlayerExperience(), ExperienceToNextLevel();
    Bars bars;
    PlayerBars(bars);
    Attributes attributes;
    PlayerAttributes(attributes);
    CarryNumbers numbers;
    PlayerNumbers(numbers);
    PlayerOverburdened();
    Check(PlayerAilments() <= 3 && PlayerStatus() >= 0 && PlayerStatus() <= 4);
    PlayerIsDead(), GoldCarried(), PlayerWord716(), PlayerWord1236();
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    PlayerPairs(pairs);
    Check(pairs.empty() || pairs.size() == static_cast<size_t>(kPairCount));
    GameStateWord1960(), GameStateWord1976(), GameStateFlag1964();
    const std::vector<Object>& all = AllObjects();
    for (size_t i = 0; i < all.size() && i < 16; ++i) {
        const Object o = all[i];
        IsDead(o), IsPlayerObject(o), ObjectAilments(o), ObjectFlagBit5(o), ObjectWord84(o);
        Check(ObjectStatus(o) >= 0 && ObjectStatus(o) <= 4);
        Check(ObjectStatusText(o).size() <= kClientStringLongest);
        Check(LineOfSightTo(ObjectId(o)) <= 2);
    }
    Check(LineOfSightTo(someId) <= 2);
    // The record is on the stack, outside the region, with the given id in its first word.
    unsigned char record[64] = {};
    std::memcpy(record, &someId, sizeof someId);
    record[56] = 1;
    IsDeadOrGone(record);
}

void RunSkillAndSpellReaders(uint32_t someNumber) {
    for (const Skill& skill : Skills(true)) Check(skill.index >= 0 && skill.index < kSkillCount);
    Skills(false);
    // Covers 0, the low numbers, both sides of 512 and the input's number. A spell is found only
    // in 1..kMostSpellNumber, and then it has a name.
    for (int32_t n : {0, 1, 2, 511, 512, static_cast<int32_t>(someNumber)}) {
        Spell spell;
        if (SpellInfo(n, spell)) Check(n >= 1 && n <= kMostSpellNumber && !spell.name.empty());
        SpellCanCast(n);
        Check(TypeDefName(n).size() <= 64);
    }
    Check(KnownSpells().size() <= static_cast<size_t>(kMostSpellNumber));
    Check(RuneBar().size() <= static_cast<size_t>(kRuneSlotCount));
    RuneBarSlots(), SpellInProgress(), SpellWindupShown();
    const int32_t casting = CastingSpell();
    Check(casting == -1 || (casting >= 1 && casting <= kMostSpellNumber));
}

void RunPartyReaders(uint32_t someId) {
    InParty();
    Check(PartyPanelList(ReadPointer(Addresses.pPartyGump)).size() <= static_cast<size_t>(kMostPartyEntries));
    for (const PartyMember& member : PartyMembers()) Check(member.id != 0 && member.barPercent <= 6406);
    for (const PartyInvite& invite : PartyInvites()) Check(invite.age <= kMostInviteAgeMs);
    IsPartyMember(someId), PartyFirstId(), PlayerIsFirstInParty(), PartyOptions();
}

void RunGuildReaders(uint32_t someId) {
    InGuild(), GuildName(), GuildTag(), GuildMotd(), GuildLevel(), GuildExperience();
    Check(GuildRankNumber() >= 0 && GuildNextLevelExperience() >= -1 && GuildExperienceToNext() >= 0);
    GuildLevelStartExperience();
    const float progress = GuildLevelProgress();
    Check(progress >= 0.0f && progress <= 1.0f);
    const std::vector<GuildRank> ranks = GuildRanks();
    Check(ranks.size() <= static_cast<size_t>(kMostMapNodes) && GuildRankNames().size() == ranks.size());
    GuildRankName(static_cast<int32_t>(someId)), GuildRankName(1);
    const std::vector<GuildMember> members = GuildMembers();
    Check(members.size() <= static_cast<size_t>(kMostMapNodes));
    GuildMember member;
    GuildMemberById(someId, member);
    GuildMemberByName(members.empty() ? std::string("x") : members.front().name, member);
    GuildRankInTopThree(), GuildTopRankCounted();
    GuildOutranks(member), GuildOutranksByTwo(member), GuildOutranksBelow99(member), GuildTopRankOver(member);
    const uintptr_t game = ReadPointer(Addresses.pGame);
    // The member list must match the nodes under the guild's member map whenever the player is in
    // a guild.
    if (game) Check(ClientMapNodes(game + kGuildMembers).size() == members.size() || !InGuild());
}

void RunShopReaders(uint32_t someType) {
    ShopOpen(), ShopName(), ShopCurrencyType(), ShopWindowNumber(), ShopWindowAmount(), ShopWindowFlag();
    NormalShopFlag(), ShopOtherListNumber(), ShopControlHidden();
    Check(OpenShopKind() >= 0 && OpenShopKind() <= 2);
    const std::vector<ShopWare> wares = ShopWares();
    Check(wares.size() <= static_cast<size_t>(kMostWares) && ShopSecondWares().size() <= 64u);
    Check(ShopOtherList().size() <= static_cast<size_t>(kMostWares));
    for (const ShopWare& ware : wares) ShopWareValue(ware, static_cast<int32_t>(someType));
    const ShopWare found = ShopWareByType(static_cast<int32_t>(someType));
    // The search gives index -1 when nothing matches; any other result must have the asked type.
    Check(found.index == -1 || found.typeId == static_cast<int32_t>(someType));
}

void RunQuestReaders(uint32_t someId) {
    const std::vector<Quest> quests = Quests();
    Check(quests.size() <= static_cast<size_t>(kMostMapNodes));
    for (const Quest& quest : quests) Check(quest.stage >= 0 && quest.numberA >= 0 && quest.name.size() <= 64);
    QuestById(someId);
    QuestLogCurrent(), QuestLogOpen();
}

void RunTypeReaders(uint32_t someId, const uint8_t* data, size_t size) {
    // Goes one past each end of the tables, so out-of-range indices must still hand back an empty
    // text or one inside the region.
    for (int32_t i = -1; i <= 13; ++i) {
        CheckHandedText(ClassName(i));
        CheckHandedText(DamageTypeName(i));
    }
    for (int32_t id : {static_cast<int32_t>(someId), 1, 2, 119, -1}) {
        TypeDefinition d;
        if (ReadTypeDefinition(id, d)) Check(d.typeId == id && d.firstSlot < kEquipSlotCount);
        MeetsRequirements(d);
        TypeBonuses(id);
        Check(EquipSlotsOfType(id).size() <= static_cast<size_t>(kEquipSlotCount) + 1);
        CountItemsOfType(id);
    }
    OwnsExpansion(someId);
    // The record bytes after the header serve twice: the first 200 as bonus text, the first 64 as
    // a message body. LayOut has already made sure the header fits, so the size left cannot wrap.
    const std::string text(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
    ParseTypeBonuses(text);
    net::Message message;
    message.opcode = kObjectInfoOpcode;
    message.data = data;
    message.size = static_cast<uint32_t>(size < 64 ? size : 64);
    ObjectInfo info;
    DecodeObjectInfo(message, info);
}

void RunContainerReaders(uint32_t someId) {
    const uintptr_t under = WindowUnderMouse();
    Check(!under || InRegion(under));
    MouseOverWorld(), CursorBusy();
    uint32_t container = 0;
    HoveredItem(&container);
    std::vector<uint32_t> ids = OpenContainers(false);
    Check(ids.size() <= static_cast<size_t>(kMostWindows));
    OpenContainers(true);
    // At most four open containers are kept, then three fixed ids are added, so the loop is
    // bounded.
    ids.resize(ids.size() < 4 ? ids.size() : 4);
    for (uint32_t id : {someId, PlayerObjectId(), BankContainerId}) ids.push_back(id);
    for (uint32_t id : ids) {
        ContainerWindowOpen(id), ContainerWindowShown(id);
        CheckItems(ContainerItems(id), static_cast<size_t>(kMostChildren));
        ContainerContents(id, 8);
        ContainerContents(id, -1);
        UnopenedContainers(id, 2);
        ContainerCapacity(id);
        FreeSlots(id);
    }
    CheckItems(BankItems(), static_cast<size_t>(kMostChildren));
    SharedBankItems(), BackpackItems();
    // Slot numbers go to 14, so slots past the usual range are read too.
    for (uint32_t slot = 0; slot <= 14; ++slot) EquippedItemId(slot), EquipSlotName(slot);
    CheckItems(EquippedItems(), static_cast<size_t>(kEquipSlotCount));
    EquipSlotOfItem(someId);
}

void RunWindowReaders() {
    const Conversation c = ReadConversation();
    Check(c.speaker.size() <= kConversationSpeakerMost && c.choices.size() <= 6);
    Check(c.text.size() <= kConversationMostLines * (kConversationTextMost + 1));
    TargetingWithoutSpell(), TargetingKind(), MessageBoxOpen(), MessageBoxWordIsOne(), RangeBoxOpen();
    int32_t low = 0, high = 0;
    RangeBoxRange(low, high);
    Check(low <= high);
    Check(Followers().size() <= static_cast<size_t>(kFollowerCount));
    const size_t characters = ReadCharacterList().size();
    Check(characters == 0 || characters == static_cast<size_t>(kMenuCharacterCount));
}

void RunProjectionReaders(float sx, float sy) {
    ViewFrame frame;
    ViewGeometry(frame);
    float x, y, w, h;
    WorldViewRect(x, y, w, h);
    TileQuad quad;
    TileToScreen(frame.scrollX / kTileWidth, frame.scrollY / kTileHeight, &quad);
    // Extreme tile numbers drive the screen sums to their limits.
    TileToScreen(INT32_MIN, INT32_MAX, &quad);
    TileCenterToScreen(INT32_MAX, INT32_MIN, x, y);
    TileCenterToScreen(frame.scrollX / kTileWidth + 3, frame.scrollY / kTileHeight + 3, x, y);
    int32_t tx, ty;
    // A NaN screen point must never give a tile.
    if (ScreenToTile(sx, sy, tx, ty)) Check(!std::isnan(sx) && !std::isnan(sy));
    TileSizeOnScreen(w, h);
    MousePosition(x, y);
    FocusWindowRect(x, y, w, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (!LayOut(data, size)) return 0;
    // Drops the objects kept from the last input, since the region has just been laid out again.
    detail::ForgetObjects();
    uint32_t words[kHeaderWords];
    std::memcpy(words, data, sizeof words);
    // Every reader runs twice, with NewTick between, so the second pass reads over the state left
    // by the first. Header words 20..22 serve as ids, a type, a number and, as float bits, a
    // screen point.
    for (int tick = 0; tick < 2; ++tick) {
        RunObjectReaders(words[21]);
        RunTypeReaders(words[20], data + 4 * kHeaderWords, size - 4 * kHeaderWords);
        RunContainerReaders(words[22]);
        RunWindowReaders();
        RunProjectionReaders(FloatOf(words[21]), FloatOf(words[22]));
        RunPlayerReaders(words[21]);
        RunSkillAndSpellReaders(words[20]);
        RunPartyReaders(words[22]);
        RunGuildReaders(words[21]);
        RunShopReaders(words[20]);
        RunQuestReaders(words[22]);
        NewTick();
    }
    return 0;
}
