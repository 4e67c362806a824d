// The fake client's world: objects, type definitions, windows, the view, the
// conversation and the small boxes, each laid out at the client's offsets in
// one place, and the client functions their readers call.
#include <algorithm>
#include <cstring>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "sim/kit/fake_game.h"
#include "sim/kit/fake_memory.h"

namespace ashen::sim {

namespace {

using namespace kit;

// Item nodes are 20 bytes: an object id and a next link, among other fields.
constexpr size_t kItemNodeBytes = 20;
// One size serves draw nodes, draw sentinels and top-level nodes.
constexpr size_t kDrawNodeBytes = 16;
constexpr size_t kWorldImageBytes = 16;
// The message box and the range box are both laid at this size, 352 bytes.
constexpr size_t kBoxBytes = 0x160;
// Counts of 4-byte pointer slots in the class-name and damage-type-name tables.
constexpr size_t kClassNameCount = 13;
constexpr size_t kDamageTypeCount = 12;

// The last node of a list linked through `next`, starting at `first`'s place.
uintptr_t LastLink(uintptr_t place, uintptr_t next) {
    // Returns the address where a new node's pointer should be written. That is `place` itself
    // when the list is empty, or the next field of the last node otherwise. For a list with one
    // node N, it returns N + next. Callers append by writing the new node's address there.
    uintptr_t link = place;
    for (uintptr_t node = game::ReadPointer(place); node; node = game::ReadPointer(node + next)) link = node + next;
    return link;
}

}  // namespace

// The client functions of the world. Each records its call; one whose object
// is not the record the client would pass answers 0.
struct FakeGame::Played {
    // Answers the definition record AddType registered for the id, narrowed to 32 bits. It answers
    // 0 for unknown ids and for any self other than the type table.
    static uint32_t TypeDef(uintptr_t self, uint32_t typeId) {
        FakeGame& g = FakeGame::Called("fnTypeTableGetDef", self, {typeId});
        const auto it = g.m_types.find(static_cast<int32_t>(typeId));
        return self == g.m_typeTable && it != g.m_types.end() ? static_cast<uint32_t>(it->second) : 0;
    }
    // The first 32-bit word of self is taken as the container id, and a null self gives id 0. The
    // answer is the entry in capacities, or -1 (0xFFFFFFFF) when none is set. For example, with
    // capacities[1001] = 40, the player's record answers 40.
    static uint32_t Capacity(uintptr_t self) {
        uint32_t id = 0;
        if (self) std::memcpy(&id, reinterpret_cast<const void*>(self), sizeof id);
        FakeGame& g = FakeGame::Called("fnContainerCapacity", self, {id});
        const auto it = g.capacities.find(id);
        return static_cast<uint32_t>(it == g.capacities.end() ? -1 : it->second);
    }
    // Answers yes only when self is the client record and the expansion number is listed in
    // ownedExpansions.
    static uint32_t OwnsExpansion(uintptr_t self, uint32_t expansion) {
        FakeGame& g = FakeGame::Called("fnOwnsExpansion", self, {expansion});
        const bool owned = std::count(g.ownedExpansions.begin(), g.ownedExpansions.end(), expansion) > 0;
        // Only the low byte carries the answer.
        return self == g.m_client && owned ? 0xABCD0001u : 0xABCD0000u;
    }
    // The comparison yields 1 or 0, with no filler bytes, and only for the followers record.
    static uint32_t IsFollower(uintptr_t self, uint32_t id) {
        FakeGame& g = FakeGame::Called("fnIsFollower", self, {id});
        return self == g.m_followers && std::count(g.followerIds.begin(), g.followerIds.end(), id) > 0;
    }
    // The answer is a pass, low byte 1, only when self is the game state and the id is not listed
    // in protectedIds. A refused id, or any other self, gives low byte 0.
    static uint32_t PassesTargetProtection(uintptr_t self, uint32_t id) {
        FakeGame& g = FakeGame::Called("fnPassesTargetProtection", self, {id});
        const bool refused = std::count(g.protectedIds.begin(), g.protectedIds.end(), id) > 0;
        return self == g.m_gameState && !refused ? 0xFF01u : 0xFF00u;
    }
    // self must be the image cache record plus kImageCacheLookup, not the record itself. Unknown
    // image ids answer 0.
    static uint32_t ImageGet(uintptr_t self, uint32_t imageId) {
        FakeGame& g = FakeGame::Called("fnImageGet", self, {imageId});
        const auto it = g.m_images.find(imageId);
        return self == g.m_imageCache + game::kImageCacheLookup && it != g.m_images.end()
                   ? static_cast<uint32_t>(it->second)
                   : 0;
    }
};

// Publishes the world functions and lays the shared records the world readers start from. These
// are the window manager, the mouse, the image cache, the view's draw list and the name tables. It
// writes into the view record, so m_view must already exist.
void FakeGame::PlayWorldFunctions() {
    game::AddressSlots& a = m_played.addresses;
    a.fnTypeTableGetDef = reinterpret_cast<uintptr_t>(&Played::TypeDef);
    a.fnContainerCapacity = reinterpret_cast<uintptr_t>(&Played::Capacity);
    a.fnOwnsExpansion = reinterpret_cast<uintptr_t>(&Played::OwnsExpansion);
    a.fnIsFollower = reinterpret_cast<uintptr_t>(&Played::IsFollower);
    a.fnPassesTargetProtection = reinterpret_cast<uintptr_t>(&Played::PassesTargetProtection);
    a.fnImageGet = reinterpret_cast<uintptr_t>(&Played::ImageGet);
    a.vtContainerGUI = m_image->At(kContainerClassAt);
    a.vtConnectionMenu = m_image->At(kMenuClassAt);

    // The window manager with an empty list of top-level windows, and the mouse.
    m_windowManager = Record(kPlaceBytes);
    // A sentinel whose last pointer points to itself marks the top-level list as empty.
    // SetTopLevel later replaces that pointer.
    m_topLevelSentinel = Record(kDrawNodeBytes);
    PutPointer(m_topLevelSentinel + game::kTopLevelLast, m_topLevelSentinel);
    PutPointer(m_windowManager + game::kManagerTopLevel, m_topLevelSentinel);
    // Both slot names share the manager's place, and the same holds for pMouse and pCursor below.
    a.pDispatcher = a.pWindowMgr = Global(m_windowManager);
    m_mouse = Record(kPlaceBytes);
    a.pMouse = a.pCursor = Global(m_mouse);
    m_imageCache = Record(kPlaceBytes);
    a.pImageCache = Global(m_imageCache);
    // The view's draw list, empty.
    const uintptr_t drawSentinel = Record(kDrawNodeBytes);
    // The draw list is a ring closed on its sentinel. An empty list has the sentinel pointing to
    // itself, which AddSprite's walk relies on to stop.
    PutPointer(drawSentinel + game::kDrawNodeNext, drawSentinel);
    PutPointer(m_view + game::kViewDrawSentinel, drawSentinel);
    // Records the client makes only when they are shown.
    a.pWorldWindow = Global();
    a.pConversation = Global();
    a.pMessageBox = Global();
    a.pRangeBox = Global();
    a.pConnectionMenu = Global();
    // Both names share one place, which SetFollower fills with the follower array on its first
    // call.
    a.pFollowerPanel = a.pFollowers = Global();
    // SetSkill or ReadyCasting lays this table on first use, with the same size either way.
    a.pSkillTable = Global();
    a.kClassNames = Record(4 * kClassNameCount);
    a.kDamageTypeNames = Record(4 * kDamageTypeCount);
    // The skill experience table lives here, although SetSkillTable fills it.
    a.kSkillExpTable = Record(4 * kSkillExpEntries);
}

// ---- objects and types

uintptr_t FakeGame::AddObject(const FakeObject& o) {
    // Starts from the record returned for the id and writes each field over it. The in-container
    // flag is added whenever a container id is given, so callers need not set it.
    const uintptr_t record = AddObject(o.id);
    game::Write<int32_t>(record + game::kObjectTypeId, o.type);
    game::Write<int32_t>(record + game::kObjectX, o.x);
    game::Write<int32_t>(record + game::kObjectY, o.y);
    game::Write<int32_t>(record + game::kObjectMap, o.map);
    game::Write<int32_t>(record + game::kObjectHealth, o.health);
    game::Write<int32_t>(record + game::kObjectMaxHealth, o.maxHealth);
    game::Write<uint32_t>(record + game::kObjectFlags, o.flags | (o.container ? game::kFlagInContainer : 0));
    game::Write<int32_t>(record + game::kObjectStanding, o.standing);
    game::Write<int32_t>(record + game::kObjectStack, o.stack);
    game::Write<uint32_t>(record + game::kObjectContainer, o.container);
    game::Write<int32_t>(record + game::kObjectLevel, o.level);
    game::Write<uint8_t>(record + game::kObjectAttackable, o.attackable ? 1 : 0);
    // An empty name leaves the name field as the id overload laid it.
    if (!o.name.empty()) PutClientText(record + game::kObjectName, o.name);
    return record;
}

void FakeGame::PutClientText(uintptr_t at, const std::string& text) {
    // Zeroing 16 bytes first means a short text ends with a terminator.
    std::memset(reinterpret_cast<void*>(at), 0, 16);
    // A text of up to 15 characters sits inline with capacity 15. A longer one gets its own
    // record, size + 1 bytes, with the capacity equal to the size. For example, "Lantern Wardens"
    // (15 characters) stays inline, while "Meet at the well" (16 characters) goes to a separate
    // 17-byte record.
    if (text.size() <= 15) {
        std::memcpy(reinterpret_cast<void*>(at), text.data(), text.size());
        Put32(at + 20, 15);
    } else {
        const uintptr_t characters = Record(text.size() + 1);
        std::memcpy(reinterpret_cast<void*>(characters), text.c_str(), text.size() + 1);
        PutPointer(at, characters);
        Put32(at + 20, static_cast<uint32_t>(text.size()));
    }
    Put32(at + 16, static_cast<uint32_t>(text.size()));
}

void FakeGame::PutText(uintptr_t at, const std::string& text) {
    // Copies the characters and the terminator with no bound, so callers cut the text to fit, as
    // the substr calls elsewhere do.
    std::memcpy(reinterpret_cast<void*>(at), text.c_str(), text.size() + 1);
}

// The new record is registered under typeId, so TypeDef can answer it. Adding the same id again
// points the map at the new record.
uintptr_t FakeGame::AddType(int32_t typeId, const std::string& keyName, int32_t typeClass, uint32_t flags) {
    const uintptr_t def = Record(game::kTypeRecordBytes);
    PutText(def + game::kTypeKeyName, keyName.substr(0, game::kTypeKeyNameMost - 1));
    game::Write<int32_t>(def + game::kTypeClass, typeClass);
    Put32(def + game::kTypeFlags, flags);
    m_types[typeId] = def;
    return def;
}

namespace {
// Each name gets its own record. Slots past the last name hold a null pointer, and names past
// `count` are dropped.
void PutNames(FakeGame& game, uintptr_t table, size_t count, const std::vector<std::string>& names) {
    for (size_t i = 0; i < count; ++i) {
        uintptr_t text = 0;
        if (i < names.size()) {
            text = game.Record(names[i].size() + 1);
            game.PutText(text, names[i]);
        }
        PutPointer(table + 4 * i, text);
    }
}
}  // namespace

void FakeGame::SetClassNames(const std::vector<std::string>& names) {
    PutNames(*this, m_played.addresses.kClassNames, kClassNameCount, names);
}

void FakeGame::SetDamageTypeNames(const std::vector<std::string>& names) {
    PutNames(*this, m_played.addresses.kDamageTypeNames, kDamageTypeCount, names);
}

// Equipment is an array of 32-bit object ids indexed by slot. The small world puts item 2005 in
// slot 6.
void FakeGame::Wear(uint32_t slot, uint32_t id) { Put32(m_gameState + game::kGameEquipment + 4 * slot, id); }

// ---- windows

uintptr_t FakeGame::AddWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The window is not reachable until ListWindow or AddChild links it.
    const uintptr_t window = Record(game::kWindowBytes);
    game::Write<int32_t>(window + game::kWindowLeft, left);
    game::Write<int32_t>(window + game::kWindowTop, top);
    game::Write<int32_t>(window + game::kWindowRight, right);
    game::Write<int32_t>(window + game::kWindowBottom, bottom);
    return window;
}

void FakeGame::ListWindow(uintptr_t window) {
    // Appends at the tail of the game state's window chain, which is linked through kWindowNext.
    PutPointer(LastLink(m_gameState + game::kGameWindowList, game::kWindowNext), window);
}

void FakeGame::AddChild(uintptr_t parent, uintptr_t child) {
    // Sets the parent, then appends the child at the end of the parent's child chain, which is
    // linked through kWindowSibling.
    PutPointer(child + game::kWindowParent, parent);
    PutPointer(LastLink(parent + game::kWindowFirstChild, game::kWindowSibling), child);
}

uintptr_t FakeGame::AddContainerWindow(uint32_t containerId, const std::vector<uint32_t>& items) {
    // Every container window gets the same 200 by 150 rectangle at the origin, the container class
    // and a hovered slot of -1. Its items keep the given order, and the window then joins the
    // window list.
    const uintptr_t window = AddWindow(0, 0, 200, 150);
    PutPointer(window + game::kWindowClass, m_played.addresses.vtContainerGUI);
    Put32(window + game::kContainerId, containerId);
    game::Write<int32_t>(window + game::kContainerHovered, -1);
    for (uint32_t id : items) AddItemNode(window, id);
    ListWindow(window);
    return window;
}

void FakeGame::AddItemNode(uintptr_t window, uint32_t objectId) {
    const uintptr_t node = Record(kItemNodeBytes);
    Put32(node + game::kItemNodeObject, objectId);
    // Appending at the tail keeps the items in the order they were added.
    PutPointer(LastLink(window + game::kContainerItems, game::kItemNodeNext), node);
}

// The sentinel's last pointer is overwritten, so each call replaces the previous top-level node.
// The manager's ready field then points to the sentinel.
void FakeGame::SetTopLevel(uintptr_t window) {
    const uintptr_t node = Record(kDrawNodeBytes);
    PutPointer(node + game::kTopLevelWindow, window);
    PutPointer(m_topLevelSentinel + game::kTopLevelLast, node);
    PutPointer(m_windowManager + game::kManagerReady, m_topLevelSentinel);
}

void FakeGame::MoveMouse(int32_t x, int32_t y) {
    game::Write<int32_t>(m_mouse + game::kMouseX, x);
    game::Write<int32_t>(m_mouse + game::kMouseY, y);
}

uintptr_t FakeGame::SetWorldWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const uintptr_t window = AddWindow(left, top, right, bottom);
    // Each call replaces the world window pWorldWindow points to.
    PutPointer(m_played.addresses.pWorldWindow, window);
    return window;
}

void FakeGame::AddImage(uint32_t imageId, int32_t word4, int32_t word8) {
    const uintptr_t image = Record(kWorldImageBytes);
    game::Write<int32_t>(image + game::kImageLeftWidth, word4);
    game::Write<int32_t>(image + game::kImageTopHeight, word8);
    // Registered under its id for ImageGet; reusing an id replaces the record.
    m_images[imageId] = image;
}

// ---- the view

void FakeGame::SetView(int32_t centreX, int32_t centreY, int32_t widthTiles, int32_t heightTiles) {
    game::Write<int32_t>(m_view + game::kViewCentreX, centreX);
    game::Write<int32_t>(m_view + game::kViewCentreY, centreY);
    game::Write<int32_t>(m_view + game::kViewWidth, widthTiles);
    game::Write<int32_t>(m_view + game::kViewHeight, heightTiles);
}

// The sprite's position words repeat its left and top edges. The sprite joins the draw ring just
// before the sentinel, and the view's draw count goes up by one.
uintptr_t FakeGame::AddSprite(uint32_t objectId, int32_t kind, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
    const uintptr_t sprite = Record(game::kSpriteBytes);
    Put32(sprite + game::kSpriteObject, objectId);
    game::Write<int32_t>(sprite + game::kSpriteX, left);
    game::Write<int32_t>(sprite + game::kSpriteY, top);
    game::Write<int32_t>(sprite + game::kSpriteKind, kind);
    game::Write<int32_t>(sprite + game::kSpriteLeft, left);
    game::Write<int32_t>(sprite + game::kSpriteTop, top);
    game::Write<int32_t>(sprite + game::kSpriteRight, right);
    game::Write<int32_t>(sprite + game::kSpriteBottom, bottom);
    // Appended before the sentinel.
    const uintptr_t sentinel = game::ReadPointer(m_view + game::kViewDrawSentinel);
    const uintptr_t node = Record(kDrawNodeBytes);
    PutPointer(node + game::kDrawNodeNext, sentinel);
    PutPointer(node + game::kDrawNodeSprite, sprite);
    uintptr_t last = sentinel;
    // Walks from the sentinel to the node whose next is the sentinel; with an empty ring, that is
    // the sentinel itself.
    while (game::ReadPointer(last + game::kDrawNodeNext) != sentinel)
        last = game::ReadPointer(last + game::kDrawNodeNext);
    PutPointer(last + game::kDrawNodeNext, node);
    Put32(m_view + game::kViewDrawCount, game::Read<uint32_t>(m_view + game::kViewDrawCount) + 1);
    return sprite;
}

// ---- the conversation, followers, the connection menu and the boxes

uintptr_t FakeGame::OpenConversation(const std::string& speaker, const std::vector<std::string>& lines,
                                     const std::map<int, std::string>& choices) {
    const uintptr_t record = Record(game::kConversationBytes);
    PutText(record + game::kConversationSpeaker, speaker.substr(0, game::kConversationSpeakerMost - 1));
    // The last line's index is the line count minus one, so no lines gives -1.
    game::Write<int32_t>(record + game::kConversationLastLine, static_cast<int32_t>(lines.size()) - 1);
    // Lines past kConversationMostLines are dropped, and each line is cut to kConversationTextMost
    // characters.
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(game::kConversationMostLines); ++i)
        PutText(record + game::kConversationLines + game::kConversationTextStride * i,
                lines[i].substr(0, game::kConversationTextMost));
    // Each choice goes into the slot named by its map key, not into the next free slot.
    for (const auto& [number, text] : choices)
        PutText(record + game::kConversationChoices + game::kConversationTextStride * number,
                text.substr(0, game::kConversationTextMost));
    PutPointer(m_played.addresses.pConversation, record);
    return record;
}

void FakeGame::SetFollower(int entry, uint32_t id, uint32_t word72, uint32_t word76, uint32_t word80, bool flag) {
    // Lays the whole follower array on first use and publishes it once. Entries are 0-based, so
    // entry 2 sits two strides in.
    if (!m_followers) {
        m_followers = Record(game::kFollowerStride * game::kFollowerCount);
        PutPointer(m_played.addresses.pFollowerPanel, m_followers);
    }
    const uintptr_t at = m_followers + game::kFollowerStride * entry;
    Put32(at + game::kFollowerId, id);
    Put32(at + game::kFollowerWord72, word72);
    Put32(at + game::kFollowerWord76, word76);
    Put32(at + game::kFollowerWord80, word80);
    Put32(at + game::kFollowerFlag, flag ? 1 : 0);
}

uintptr_t FakeGame::ShowConnectionMenu(const std::vector<std::string>& names) {
    const uintptr_t menu = Record(game::kMenuBytes);
    PutPointer(menu + game::kMenuClass, m_played.addresses.vtConnectionMenu);
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(game::kMenuCharacterCount); ++i) {
        const uintptr_t entry = menu + game::kMenuCharacters + game::kMenuCharacterStride * i;
        PutText(entry, names[i].substr(0, game::kMenuCharacterNameMost - 1));
        // Character i gets the word 100 + i, so the first three names get 100, 101 and 102.
        Put32(entry + game::kMenuCharacterWord, static_cast<uint32_t>(100 + i));
    }
    PutPointer(m_played.addresses.pConnectionMenu, menu);
    return menu;
}

uintptr_t FakeGame::OpenMessageBox(uint32_t word340) {
    const uintptr_t box = Record(kBoxBytes);
    // Each call lays a new box and repoints pMessageBox.
    Put32(box + game::kMessageBoxWord, word340);
    PutPointer(m_played.addresses.pMessageBox, box);
    return box;
}

uintptr_t FakeGame::OpenRangeBox(int32_t first, int32_t second) {
    const uintptr_t box = Record(kBoxBytes);
    game::Write<int32_t>(box + game::kRangeBoxFirst, first);
    game::Write<int32_t>(box + game::kRangeBoxSecond, second);
    // Each call lays a new box and repoints pRangeBox.
    PutPointer(m_played.addresses.pRangeBox, box);
    return box;
}

void FakeGame::MoveObject(uint32_t id, int32_t x, int32_t y, int32_t map) {
    const uintptr_t record = FindById(id);
    // An unknown id leaves everything unchanged.
    if (!record) return;
    game::Write<int32_t>(record + game::kObjectX, x);
    game::Write<int32_t>(record + game::kObjectY, y);
    game::Write<int32_t>(record + game::kObjectMap, map);
}

uintptr_t FakeGame::SetSkill(int index, const std::string& name, int32_t level, uint32_t experience, int32_t bonus) {
    // Lays the skill table on first use, at the same size ReadyCasting uses, so the two can run in
    // either order. The index is 0-based and must be below kSkillCount.
    uintptr_t table = game::ReadPointer(m_played.addresses.pSkillTable);
    if (!table) {
        table = Record(game::kSkillStride * game::kSkillCount);
        PutPointer(m_played.addresses.pSkillTable, table);
    }
    const uintptr_t record = table + game::kSkillStride * index;
    PutText(record + game::kSkillName, name.substr(0, game::kSkillNameMost - 1));
    game::Write<int32_t>(record + game::kSkillLevel, level);
    game::Write<int32_t>(record + game::kSkillBonus, bonus);
    Put32(record + game::kSkillExperience, experience);
    return record;
}

// ---- a small world

void FakeGame::LaySmallWorld() {
    using namespace game;
    constexpr uint32_t kPlayer = 1001, kBag = 2001, kCreature = 3001, kOtherPlayer = 3002;
    constexpr uint32_t kListedItem = kFlagListed;
    AddType(1, "human");
    AddType(20, "bag", 0, kTypeFlagContainer);
    AddType(21, "gem", 0, kTypeFlagStackable);
    AddType(119, "gold", 0, kTypeFlagStackable);
    const uintptr_t sword = AddType(30, "sword", kClassWeapon);
    // A slot mask with only bit 6 set (64), matching the slot the sword below is worn in.
    Write<uint16_t>(sword + kTypeSlotMask, 1u << 6);
    PutText(sword + kTypeDisplayName, "Short Sword");
    const uintptr_t wolf = AddType(40, "wolf", kClassNpc);
    PutText(wolf + kTypeDisplayName, "Grey Wolf");

    AddObject({.id = kPlayer, .type = 1, .x = 100, .y = 100, .map = 1, .health = 80, .maxHealth = 80,
               .flags = kFlagCharacter | kFlagListed, .name = "Wren"});
    // The player is added before EnterWorld, so its record exists when the player's id is entered.
    EnterWorld(kPlayer, kPlayer);
    AddObject({.id = kBag, .type = 20, .x = 0, .flags = kListedItem, .container = kPlayer, .name = "Small Bag"});
    AddObject({.id = 2002, .type = 119, .x = 1, .flags = kListedItem, .stack = 250, .container = kPlayer,
               .name = "(250) Gold"});
    AddObject({.id = 2003, .type = 30, .x = 2, .flags = kListedItem, .container = kPlayer,
               .name = "Short Sword (Made by Tom)"});
    AddObject({.id = 2004, .type = 21, .x = 0, .flags = kListedItem, .stack = 3, .container = kBag, .name = "Gem"});
    // This sword has no container and is worn in slot 6 by the next line.
    AddObject({.id = 2005, .type = 30, .flags = kListedItem, .name = "@c1Short Sword@c0"});
    Wear(6, 2005);
    AddObject({.id = 2101, .type = 119, .x = 0, .flags = kListedItem, .stack = 1000, .container = BankContainerId,
               .name = "(1,000) Gold"});
    AddObject({.id = kCreature, .type = 40, .x = 105, .y = 100, .map = 1, .health = 50, .maxHealth = 50,
               .flags = kFlagListed | kFlagMobile, .standing = 100, .level = 12, .attackable = true});
    AddObject({.id = kOtherPlayer, .type = 1, .x = 102, .y = 101, .map = 1, .health = 60, .maxHealth = 60,
               .flags = kFlagCharacter | kFlagListed, .standing = 20, .name = "Rook"});

    AddContainerWindow(kPlayer, {kBag, 2002, 2003});
    AddContainerWindow(kBag, {2004});
    AddContainerWindow(BankContainerId, {2101});
    // These are the capacities Capacity answers for the player's pack and the bag; the bank has
    // none, so it answers -1.
    capacities[kPlayer] = 40;
    capacities[kBag] = 10;

    SetView(3900, 2600, 21, 23);
    SetWorldWindow(0, 0, 803, 619);
    // The creature's sprite is 40 by 50 pixels, inside the 803 by 619 world window.
    AddSprite(kCreature, 1, 380, 280, 420, 330);
    LaySmallMaps();
    LoadMaps();

    // Level L is left at 500 L (L + 1) experience.
    std::vector<int32_t> levels;
    // For example, level 11 starts at 66000 and level 12 at 78000. SetLevel(12, 74000) below
    // therefore pairs level 12 with an experience that lies between those two marks.
    for (int32_t level = 0; level < 110; ++level) levels.push_back(500 * level * (level + 1));
    SetLevelTable(levels);
    SetLevel(12, 74000);
    SetBars(80, 80, 95, 120);
    // The guild's experience of 5500 lies between its level start of 3000 and its next level at
    // 8000. The member ids are already in ascending order.
    SetGuild({.name = "Lantern Wardens", .tag = "LW", .motd = "Meet at the well", .number = 3, .level = 4,
              .experience = 5500, .nextLevel = 8000, .levelStart = 3000,
              .ranks = {{1, "Warden"}, {2, "Keeper"}, {3, "Lamplighter"}},
              .members = {{kPlayer, "Wren", 2, true}, {kOtherPlayer, "Rook", 3, true}, {4101, "Moss", 1, false}},
              .ownRank = 2});
    // The currency 119 is the gold type laid above, and the two wares are the sword at 42.5 and
    // the gem at 8.
    OpenShop(false, "Smithy", 119, {{.typeId = 30, .price = 42.5f, .entryId = 1}, {.typeId = 21, .price = 8.0f, .entryId = 2}});
}

}  // namespace ashen::sim
