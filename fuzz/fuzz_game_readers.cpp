// Fuzzes the readers of the game's world over client records made of
// arbitrary bytes: objects, list nodes, the game state, windows and container
// windows, item nodes, type definitions, the view and its sprites, the window
// manager, the conversation, name tables and plain records. Every pointer
// field is null or leads inside the laid-out region (so links loop, cross and
// lead into the middle of records); counts, sizes and flags are whatever the
// bytes say. Game memory is confined to the region: a read outside it stops
// the program, and a word read as a pointer that leads outside it reads as null.
//
// Input: a header of 24 words (16 global pointers, two name tables, two class
// table values, flags, a screen point, the skill experience table), then
// records: a kind byte, a 3-byte place in the region and the record's bytes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/client_string.h"
#include "core/game/client_windows.h"
#include "core/game/containers.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/projection.h"
#include "core/game/type_defs.h"
#include "core/platform/platform.h"

namespace {

using namespace ashen;
using namespace ashen::game;

constexpr size_t kRegion = 0x40000;  // where pointers lead
constexpr size_t kSlack = 0x22000;   // beyond: the largest record read from a pointer
constexpr size_t kGlobalCount = 16;
constexpr size_t kHeaderWords = 24;
constexpr int kMostFoundSteps = 64;

// The kinds of records, each with its pointer fields and the kind each
// field leads to.
enum KindIndex : size_t {
    kObjectKind, kObjectNodeKind, kManagerKind, kGameKind, kWindowKind, kItemNodeKind, kTypeDefKind, kViewKind,
    kDrawNodeKind, kSpriteKind, kWindowManagerKind, kTopLevelKind, kAppKind, kNameTableKind, kConversationKind,
    kPlainKind, kPointersKind, kKindCount
};
constexpr size_t kAnyKind = kKindCount;

struct Field {
    uintptr_t offset;
    size_t leadsTo;
};

struct Kind {
    size_t bytes;
    std::vector<Field> pointers;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        std::vector<Kind> k(kKindCount);
        k[kObjectKind] = {kObjectRecordBytes,
                          {{kObjectEquipment, kPlainKind}, {kObjectSecondText, kPlainKind}, {kObjectName, kPlainKind}}};
        k[kObjectNodeKind] = {16, {{kNodeNext, kObjectNodeKind}, {kNodeRecord, kObjectKind}}};
        k[kManagerKind] = {24, {{kObjectMgrSentinel, kObjectNodeKind}}};
        k[kGameKind] = {kGameStateBytes, {{kGameWindowList, kWindowKind}}};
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
        k[kAppKind] = {kAppText6920 + 4, {{kAppText6920, kPlainKind}}};
        k[kNameTableKind] = {52, {}};
        for (uintptr_t at = 0; at < 52; at += 4) k[kNameTableKind].pointers.push_back({at, kPlainKind});
        k[kConversationKind] = {kConversationBytes, {}};
        k[kPlainKind] = {256, {}};
        k[kPointersKind] = {64, {}};
        for (uintptr_t at = 0; at < 64; at += 4) k[kPointersKind].pointers.push_back({at, kAnyKind});
        return k;
    }();
    return kinds;
}

// What each global of the address table points to.
constexpr size_t kGlobalKinds[kGlobalCount] = {
    kPlainKind, kAppKind,   kGameKind,  kManagerKind,       kPlainKind, kViewKind,         kPlainKind, kWindowKind,
    kPlainKind, kWindowManagerKind, kPlainKind, kPlainKind, kPlainKind, kConversationKind, kPlainKind, kPlainKind};

struct Placed {
    size_t kind;
    size_t at;
};

uintptr_t g_base = 0;
size_t g_dirty = 0;  // bytes of the region written by the last input
std::vector<Placed> g_placed;
std::vector<size_t> g_byKind[kKindCount];
bool g_indexAgrees = false;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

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
    const uint32_t low = raw & 0xFF, high = raw >> 8;
    if (low < 0x30) return 0;
    if (low < 0x40 || g_placed.empty()) return static_cast<uint32_t>(g_base + high % kRegion);
    size_t at = g_placed[high % g_placed.size()].at;
    if (low >= 0x60 && leadsTo != kAnyKind && !g_byKind[leadsTo].empty())
        at = g_placed[g_byKind[leadsTo][high % g_byKind[leadsTo].size()]].at;
    const size_t delta = low < 0xE0 ? 0 : low - 0xE0;
    return static_cast<uint32_t>(g_base + (at + delta) % kRegion);
}

uint32_t Word(uintptr_t at) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(at), sizeof value);
    return value;
}

void SetWord(uintptr_t at, uint32_t value) { std::memcpy(reinterpret_cast<void*>(at), &value, sizeof value); }

bool InRegion(uintptr_t address) { return address >= g_base && address < g_base + kRegion; }

// ---- the client's functions, played over the region
uint32_t FindById(uintptr_t self) {
    const uint32_t id = Word(self);
    if (!g_indexAgrees) return Pointer(Mix(id), kObjectKind);
    // Agrees with the list for short lists.
    const uintptr_t manager = ReadPointer(Addresses.pObjectMgr);
    const uintptr_t sentinel = manager ? ReadPointer(manager + kObjectMgrSentinel) : 0;
    uintptr_t node = sentinel ? ReadPointer(sentinel + kNodeNext) : 0;
    for (int n = 0; node && node != sentinel && n < kMostFoundSteps; ++n) {
        if (Read<uint32_t>(node + kNodeId) == id) return static_cast<uint32_t>(ReadPointer(node + kNodeRecord));
        node = ReadPointer(node + kNodeNext);
    }
    return 0;
}
uint32_t TypeDef(uintptr_t, uint32_t typeId) {
    const std::vector<size_t>& defs = g_byKind[kTypeDefKind];
    if (defs.empty() || Mix(typeId) % 8 == 0) return 0;
    return static_cast<uint32_t>(g_base + g_placed[defs[typeId % defs.size()]].at);
}
uint32_t Capacity(uintptr_t self) { return static_cast<uint32_t>(static_cast<int32_t>(Mix(Word(self)) % 64) - 8); }
uint32_t Answer(uintptr_t, uint32_t argument) { return Mix(argument ^ 0x5A5A5A5Au); }
uint32_t ImageGet(uintptr_t, uint32_t imageId) { return Pointer(Mix(imageId), kPlainKind); }

void Setup() {
    if (g_base) return;
    void* block = platform::AllocLow(kRegion + kSlack);
    if (!block) __builtin_trap();
    g_base = reinterpret_cast<uintptr_t>(block);
    detail::ConfineGameMemory(g_base, g_base + kRegion, kSlack);
}

// Lays the input out; false when it is too short for the header.
bool LayOut(const uint8_t* data, size_t size) {
    std::memset(reinterpret_cast<void*>(g_base), 0, g_dirty);
    g_dirty = 0;
    g_placed.clear();
    for (std::vector<size_t>& places : g_byKind) places.clear();
    const size_t headerBytes = 4 * kHeaderWords;
    if (size < headerBytes) return false;
    std::memcpy(reinterpret_cast<void*>(g_base), data, headerBytes);
    g_dirty = headerBytes;
    for (size_t at = headerBytes; at + 4 <= size;) {
        const size_t kind = data[at] % kKindCount;
        const size_t place = (data[at + 1] | (data[at + 2] << 8) | (size_t{data[at + 3]} << 16)) % kRegion;
        at += 4;
        const size_t bytes = std::min({Kinds()[kind].bytes, size - at, kRegion + kSlack - place});
        std::memcpy(reinterpret_cast<void*>(g_base + place), data + at, bytes);
        at += bytes;
        g_dirty = std::max(g_dirty, std::min(place + Kinds()[kind].bytes, kRegion + kSlack));
        g_byKind[kind].push_back(g_placed.size());
        g_placed.push_back({kind, place});
    }
    // Pointer fields, once every record has its place.
    for (const Placed& p : g_placed) {
        for (const Field& field : Kinds()[p.kind].pointers) {
            const uintptr_t at = g_base + p.at + field.offset;
            if (p.at + field.offset + 4 <= kRegion + kSlack) SetWord(at, Pointer(Word(at), field.leadsTo));
        }
    }
    uint32_t words[kHeaderWords];
    std::memcpy(words, data, sizeof words);
    for (size_t i = 0; i < kGlobalCount; ++i) SetWord(g_base + 4 * i, Pointer(words[i], kGlobalKinds[i]));

    AddressSlots& a = Addresses;
    a = AddressSlots{};
    for (uintptr_t* slot : SlotsOf(a)) *slot = 0;
    uintptr_t* globals[kGlobalCount] = {&a.pClient,       &a.pApp,       &a.pGame,        &a.pObjectMgr,
                                        &a.pTypeTable,    &a.pView,      &a.pFollowerPanel, &a.pWorldWindow,
                                        &a.pImageCache,   &a.pDispatcher, &a.pMouse,      &a.pRangeBox,
                                        &a.pConnectionMenu, &a.pConversation, &a.pMessageBox, &a.pSkillTable};
    for (size_t i = 0; i < kGlobalCount; ++i) *globals[i] = g_base + 4 * i;
    a.pFollowers = a.pFollowerPanel;
    a.pWindowMgr = a.pDispatcher;
    a.pCursor = a.pMouse;
    a.kClassNames = Pointer(words[16], kNameTableKind);
    a.kDamageTypeNames = Pointer(words[17], kNameTableKind);
    a.vtContainerGUI = words[18];
    a.vtConnectionMenu = words[19];
    g_indexAgrees = (words[20] & 1) != 0;
    a.kSkillExpTable = Pointer(words[23], kPlainKind);
    a.fnObjMgrFindById = reinterpret_cast<uintptr_t>(&FindById);
    a.fnTypeTableGetDef = reinterpret_cast<uintptr_t>(&TypeDef);
    a.fnContainerCapacity = reinterpret_cast<uintptr_t>(&Capacity);
    a.fnOwnsExpansion = a.fnIsFollower = a.fnPassesTargetProtection = reinterpret_cast<uintptr_t>(&Answer);
    a.fnImageGet = reinterpret_cast<uintptr_t>(&ImageGet);
    return true;
}

float FloatOf(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A client text handed on as a pointer: "" or a text inside the region.
void CheckHandedText(const char* text) {
    const auto at = reinterpret_cast<uintptr_t>(text);
    Check(text[0] == 0 || InRegion(at));
}

void CheckItems(const std::vector<Item>& items, size_t most) {
    Check(items.size() <= most);
    for (const Item& item : items) Check(item.count >= 1 && item.name.size() <= kClientStringLongest);
}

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
    PlayerLevel();
    Attributes attributes;
    PlayerAttributes(attributes);
}

void RunTypeReaders(uint32_t someId, const uint8_t* data, size_t size) {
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
    TileToScreen(INT32_MIN, INT32_MAX, &quad);
    TileCenterToScreen(INT32_MAX, INT32_MIN, x, y);
    TileCenterToScreen(frame.scrollX / kTileWidth + 3, frame.scrollY / kTileHeight + 3, x, y);
    int32_t tx, ty;
    if (ScreenToTile(sx, sy, tx, ty)) Check(!std::isnan(sx) && !std::isnan(sy));
    TileSizeOnScreen(w, h);
    MousePosition(x, y);
    FocusWindowRect(x, y, w, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (!LayOut(data, size)) return 0;
    detail::ForgetObjects();
    uint32_t words[kHeaderWords];
    std::memcpy(words, data, sizeof words);
    for (int tick = 0; tick < 2; ++tick) {
        RunObjectReaders(words[21]);
        RunTypeReaders(words[20], data + 4 * kHeaderWords, size - 4 * kHeaderWords);
        RunContainerReaders(words[22]);
        RunWindowReaders();
        RunProjectionReaders(FloatOf(words[21]), FloatOf(words[22]));
        NewTick();
    }
    return 0;
}
