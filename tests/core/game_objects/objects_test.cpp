// The client's texts, the in-world test and the lookup of objects by id, over
// the fake game's records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/client_string.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/log/log.h"
#include "sim/kit/fake_game.h"
#include "tests/core/game_objects/world_fixture.h"
#include "tests/support/test_support.h"

namespace ashen::game {
namespace {

// An attack-test subject's fields.
struct FakeObjectFields {
    // Object flag bits, combined from the kFlag constants: listed, mobile, character and
    // not-attackable.
    uint32_t flags;
    // Nonzero turns the object's attackable setting on; it is passed to AddObject as a bool.
    int attackableByte;
    // A health of 0 rules an object out only when its maximum is known. With a maximum of 0, a
    // health of 0 still counts as attackable.
    int32_t health;
    int32_t maxHealth;
    // Type id looked up in the type table; 0 means the object has no type.
    int32_t type;
    // The standing value that IsFriendly reads, and through it IsEnemy.
    int32_t standing;
};

// ---- client texts ------------------------------------------------------------

class ClientTexts : public ::testing::Test {
protected:
    // A text record in low memory with the given fields; `characters`, when
    // given, is copied to low memory and pointed at.
    uintptr_t Text(uint32_t size, uint32_t capacity, const std::string& inlineBytes, const char* characters = nullptr) {
        // The record comes from low memory, so its address fits the 32-bit words ReadClientString
        // takes.
        const uintptr_t text = m_game.Record(sizeof(ClientString));
        // At most 16 inline bytes are copied, so the size word at offset 16 is never overwritten
        // by a long inline argument.
        std::memcpy(reinterpret_cast<void*>(text), inlineBytes.data(), inlineBytes.size() < 16 ? inlineBytes.size() : 16);
        if (characters) {
            const uintptr_t low = m_game.Record(std::strlen(characters) + 1);
            std::memcpy(reinterpret_cast<void*>(low), characters, std::strlen(characters) + 1);
            // The characters' low address goes into the first word, replacing the first four
            // inline bytes. That is how a pointer-form text is laid out.
            Write<uint32_t>(text, static_cast<uint32_t>(low));
        }
        // Size sits at offset 16 and capacity at offset 20, right after the 16-byte buffer.
        Write<uint32_t>(text + 16, size);
        Write<uint32_t>(text + 20, capacity);
        return text;
    }
    sim::FakeGame m_game;
};

TEST_F(ClientTexts, ReadingTakesOnlyValidTexts) {
    const std::string long4096(4096, 'x');
    struct Case {
        const char* what;
        uintptr_t text;
        bool valid;
        std::string want;
    };
    // Rules the rows show. Size must be 1 to 4096, and capacity must not be below size. A capacity
    // of 15 means the bytes are inline, and exactly size bytes are read ("Bob" with size 2 gives
    // "Bo"). A larger capacity means the first word is a pointer, and a 0 pointer fails.
    const Case cases[] = {
        {"inline", Text(3, 15, "Bob"), true, "Bob"},
        {"inline, exactly size bytes", Text(2, 15, "Bob"), true, "Bo"},
        {"inline of 15", Text(15, 15, "abcdefghijklmno"), true, "abcdefghijklmno"},
        {"through the pointer", Text(20, 31, "", "Twenty characters!!!"), true, "Twenty characters!!!"},
        {"4096 characters", Text(4096, 4096, "", long4096.c_str()), true, long4096},
        {"size 0", Text(0, 15, "Bob"), false, ""},
        {"size 4097", Text(4097, 5000, "", long4096.c_str()), false, ""},
        {"size 5000", Text(5000, 5000, "", long4096.c_str()), false, ""},
        {"capacity below the size", Text(5, 4, "Hello"), false, ""},
        {"null pointer", Text(20, 31, ""), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Presetting the output shows that a rejected record leaves it untouched.
        std::string text = "untouched";
        EXPECT_EQ(ReadClientString(c.text, text), c.valid);
        EXPECT_EQ(text, c.valid ? c.want : "untouched");
    }
    std::string text;
    // Address 0 is rejected outright.
    EXPECT_FALSE(ReadClientString(0, text));
}

TEST_F(ClientTexts, BuildingCopiesShortTextsAndPointsAtLongOnes) {
    ClientString s;
    // A short text is copied into the buffer with capacity 15, and bytes 5 to 15 are zeroed, which
    // includes the terminator after "Guild".
    ASSERT_TRUE(MakeClientString("Guild", 5, s));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.buffer)), "Guild");
    EXPECT_EQ(s.size, 5u);
    EXPECT_EQ(s.capacity, 15u);
    for (int i = 5; i < 16; ++i) EXPECT_EQ(s.buffer[i], 0) << i;

    // An empty text is accepted and gives size 0 with the inline capacity of 15.
    ASSERT_TRUE(MakeClientString("", 0, s));
    EXPECT_EQ(s.size, 0u);
    EXPECT_EQ(s.capacity, 15u);

    // A long text stays where it is: the first word points at it.
    const char* name = "A channel of twenty-nine chars";
    // A text longer than 15 characters is not copied. It must already lie in low memory, because
    // MakeClientString stores only its 32-bit address, with capacity equal to size.
    const uintptr_t low = m_game.Record(64);
    std::memcpy(reinterpret_cast<void*>(low), name, std::strlen(name) + 1);
    const char* lowName = reinterpret_cast<const char*>(low);
    ASSERT_TRUE(MakeClientString(lowName, std::strlen(lowName), s));
    uint32_t pointer;
    std::memcpy(&pointer, s.buffer, 4);
    EXPECT_EQ(pointer, static_cast<uint32_t>(low));
    for (int i = 4; i < 16; ++i) EXPECT_EQ(s.buffer[i], 0) << i;
    EXPECT_EQ(s.size, std::strlen(name));
    EXPECT_EQ(s.capacity, std::strlen(name));
    // What is built reads back the same.
    std::string back;
    // Reading the built struct back by its own address takes the pointer branch and returns the
    // original characters.
    ASSERT_TRUE(ReadClientString(reinterpret_cast<uintptr_t>(&s), back));
    EXPECT_EQ(back, name);

    const std::string high(40, 'h');
    // Checked only where the std::string's buffer lies above the 32-bit range. A 32-bit word
    // cannot hold such an address, so MakeClientString must refuse it; elsewhere the case is
    // skipped.
    if (reinterpret_cast<uintptr_t>(high.c_str()) > UINT32_MAX) {
        EXPECT_FALSE(MakeClientString(high.c_str(), high.size(), s)) << "out of a 32-bit pointer's reach";
    }
}

// ---- objects and the in-world test ----------------------------------------------

using Objects = test::World;

TEST_F(Objects, InWorldFailsAtEachMissingPiece) {
    // The character's object id and the player id are both 1001 here.
    m_game.EnterWorld(1001, 1001);
    EXPECT_TRUE(InWorld());
    EXPECT_TRUE(ClientInGame());

    struct Case {
        const char* what;
        uintptr_t place;  // a 32-bit word set to 0
    };
    const Case cases[] = {
        {"no client", Addresses.pClient},
        {"no game state", Addresses.pGame},
        {"no object manager", Addresses.pObjectMgr},
        {"no view", Addresses.pView},
        {"no type table", Addresses.pTypeTable},
        {"not connected", m_game.Client() + kClientConnection},
        {"no id in the world", m_game.GameState() + kGameWorldId},
        {"no character id", m_game.GameState() + kGameCharacterId},
    };
    // Each piece is zeroed alone, checked, then restored and checked again. A failure therefore
    // names the single missing piece, and the next row starts from a working world.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t kept = Read<uint32_t>(c.place);
        Write<uint32_t>(c.place, 0);
        EXPECT_FALSE(InWorld());
        Write<uint32_t>(c.place, kept);
        EXPECT_TRUE(InWorld());
    }
    // The character's object must be found.
    Write<uint32_t>(m_game.GameState() + kGameCharacterId, 77);
    // A character id of 77 matches no object, so InWorld fails even though every pointer is
    // present.
    EXPECT_FALSE(InWorld());
    // A pointer address of 0 (a name the build lacks) is a missing record.
    Addresses.pView = 0;
    // The character id is put back, so the zero view address is the only thing left to fail
    // InWorld.
    Write<uint32_t>(m_game.GameState() + kGameCharacterId, 1001);
    EXPECT_FALSE(InWorld());
    // A connection word of 1 means the client is not in game.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ClientInGame());
}

// With no objects the lookup fails without choosing a mode. The mode stays Unchecked and nothing
// is logged, so the check waits until objects exist.
TEST_F(Objects, AnEmptyListAnswersEmptyAndTheCheckWaitsForObjects) {
    EXPECT_FALSE(ObjectById(5));
    EXPECT_EQ(CurrentIndexMode(), IndexMode::Unchecked);
    EXPECT_TRUE(Lines().empty());
    // Id 0 also finds nothing.
    EXPECT_FALSE(ObjectById(0));

    const uintptr_t a = m_game.AddObject(5);
    m_game.AddObject(9);
    // The first lookup that has objects compares the client's index with the list of 2. They
    // agree, so ClientIndex is chosen and exactly one line is logged.
    EXPECT_EQ(ObjectById(5).record, a);
    EXPECT_EQ(CurrentIndexMode(), IndexMode::ClientIndex);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "objects: ids are looked up in the client's own index (it agreed with its list of 2 objects)"}));
    // Later lookups ask the client's index and log nothing more.
    const int calls = m_game.indexCalls;
    EXPECT_FALSE(ObjectById(6));
    EXPECT_EQ(m_game.indexCalls, calls + 1);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(Objects, AnIndexThatDisagreesIsReplacedByACopyOfTheList) {
    struct Case {
        const char* what;
        std::vector<uint32_t> ids;
        // Replaces the fake client's id lookup for one row. It receives the fake game, so it can
        // answer with real records.
        std::function<uint32_t(sim::FakeGame&, uint32_t)> index;
        uint32_t probe;  // the id probed beyond the largest
        int mismatches;
    };
    // Rows. {3,8}: the index answers both listed ids correctly but finds the client object at
    // probe 9, giving 1 mismatch of 3. {2147483647,4}: the probe is -1, and the index misses both
    // listed ids and finds something at the probe, giving 3. {1,2,3}: the index returns 0 every
    // time, so the 3 listed ids disagree and probe 4 agrees, giving 3 of 4.
    const Case cases[] = {
        {"the probe finds an object", {3, 8}, [](sim::FakeGame& g, uint32_t id) {
             return id == 9 ? static_cast<uint32_t>(g.Client()) : g.FindById(id);
         }, 9, 1},
        {"the largest id probes -1", {2147483647u, 4}, [](sim::FakeGame& g, uint32_t id) {
             return id == 0xFFFFFFFFu ? static_cast<uint32_t>(g.Client()) : static_cast<uint32_t>(0);
         }, 0xFFFFFFFFu, 3},
        {"an index that knows nothing", {1, 2, 3}, [](sim::FakeGame&, uint32_t) { return 0u; }, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row resets the cached mode, the log folder and the object list, so the check runs
        // from scratch and its single line is the only one logged.
        detail::ForgetObjects();
        log::detail::Reset(m_logFolder.Path());
        m_game.ClearObjects();
        for (uint32_t id : c.ids) m_game.AddObject(id);
        std::vector<uint32_t> asked;
        // Wraps the row's index to record every id asked, in order. The probe must come right
        // after one ask per listed id.
        m_game.index = [&](uint32_t id) {
            asked.push_back(id);
            return c.index(m_game, id);
        };
        // A single lookup is enough to trigger the check.
        ObjectById(c.ids[0]);
        EXPECT_EQ(CurrentIndexMode(), IndexMode::CopyIndex);
        ASSERT_GE(asked.size(), c.ids.size() + 1);
        EXPECT_EQ(asked[c.ids.size()], c.probe);
        char want[200];
        std::snprintf(want, sizeof want,
                      "objects: the client's own index disagreed with its list for %d of %d ids; ids are looked up "
                      "in a copy of the list, made once a tick",
                      c.mismatches, static_cast<int>(c.ids.size()) + 1);
        EXPECT_EQ(Lines(), std::vector<std::string>{want});
    }
    // The hook captures the loop's locals by reference, so it is cleared before any later call
    // could reach it.
    m_game.index = nullptr;
}

TEST_F(Objects, TheCopyAnswersTheFirstOfTwinsAndIsRebuiltEachTick) {
    // An index that never agrees forces the list copy.
    m_game.index = [](uint32_t) { return 0u; };  // never agrees
    const uintptr_t first = m_game.AddObject(7);
    m_game.AddObject(7);
    m_game.AddListEntry(8, 0);
    // Of two records with id 7, the first in list order answers. A list entry with a null record
    // for id 8 answers empty.
    EXPECT_EQ(ObjectById(7).record, first);
    EXPECT_EQ(CurrentIndexMode(), IndexMode::CopyIndex);
    EXPECT_FALSE(ObjectById(8)) << "a null entry answers empty";

    const int calls = m_game.indexCalls;
    const uintptr_t later = m_game.AddObject(12);
    // The copy is built once per tick. An object added after the first lookup stays invisible
    // until NewTick, which advances TickCount by one.
    EXPECT_FALSE(ObjectById(12)) << "the copy holds for the whole tick";
    const uint32_t tick = TickCount();
    NewTick();
    EXPECT_EQ(TickCount(), tick + 1);
    EXPECT_EQ(ObjectById(12).record, later);
    // Rebuilding the copy after the tick does not ask the client's index again, because the mode
    // is already decided.
    EXPECT_EQ(m_game.indexCalls, calls) << "the client's index is not asked again";
}

TEST_F(Objects, ALoopingListIsWalkedABoundedWay) {
    m_game.index = [](uint32_t) { return 0u; };
    m_game.AddObject(1);
    m_game.AddObject(2);
    // The second node leads back to the first, never to the sentinel.
    const uintptr_t sentinel = ReadPointer(m_game.ObjectManager() + kObjectMgrSentinel);
    const uintptr_t firstNode = ReadPointer(sentinel + kNodeNext);
    const uintptr_t secondNode = ReadPointer(firstNode + kNodeNext);
    // The second node now leads back to the first and never to the sentinel, so the list is a
    // cycle. Both lookups must still end, finding id 2 and missing id 3.
    Write<uint32_t>(secondNode + kNodeNext, static_cast<uint32_t>(firstNode));
    EXPECT_TRUE(ObjectById(2));
    EXPECT_FALSE(ObjectById(3));
}

TEST_F(Objects, TheTickCountStartsAtOne) { EXPECT_EQ(TickCount(), 1u); }

// ---- the rest of the object readers --------------------------------------------

TEST_F(Objects, NamesReadAsAPersonReadsThem) {
    m_game.EnterWorld();
    // Type 50 has both a display name and an internal name, type 51 only an internal name, and
    // type 52 is never added.
    const uintptr_t named = m_game.AddType(50, "iron_ore");
    m_game.PutText(named + kTypeDisplayName, "Iron Ore Lump");
    m_game.AddType(51, "plain_key");
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t type;
        std::string want;
    };
    // "@c" codes are removed. A leading parenthesised count followed by a space is dropped,
    // including forms with commas or points, but not when no space follows or the parentheses hold
    // letters. One trailing "(Made by …)" is cut only when it ends the name and text comes before
    // it.
    const Case cases[] = {
        {"@c1(3) Iron Ore@c0", 0, 50, "Iron Ore"},
        {"(3)x", 0, 50, "(3)x"},
        {"(1,250) Gold", 0, 50, "Gold"},
        {"(1.5) Gold", 0, 50, "Gold"},
        {"(a) Gold", 0, 50, "(a) Gold"},
        {"(3)", 0, 50, "(3)"},
        {"(3) ", 0, 50, "Iron Ore Lump"},
        {"Sword (Made by Tom)", 0, 50, "Sword"},
        {"Sword (Made by Al) (Made by Tom)", 0, 50, "Sword (Made by Al)"},
        {" (Made by Tom)", 0, 50, " (Made by Tom)"},
        {"Sword (Made by Tom) old", 0, 50, "Sword (Made by Tom) old"},
        {"(12) Bob", kFlagCharacter, 50, "(12) Bob"},
        {"@c2Bob (Made by Tom)", kFlagCharacter, 50, "Bob (Made by Tom)"},
        {"@c1@c2", 0, 50, "Iron Ore Lump"},
        {"", 0, 50, "Iron Ore Lump"},
        {"", 0, 51, "plain_key"},
        {"", 0, 52, ""},
        {"", 0, 0, ""},
    };
    // Characters keep a leading count and the "Made by" part but lose colour codes. When stripping
    // leaves nothing, the type's display name is used, then its internal name, then "" for an
    // unknown or zero type.
    uint32_t id = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_game.AddObject({.id = ++id, .type = c.type, .flags = c.flags, .name = c.name});
        EXPECT_EQ(ObjectName(Find(id)), c.want);
    }
    // A default Object names as "".
    EXPECT_EQ(ObjectName(Object{}), "");

    // A text with an impossible size counts as absent.
    for (uint32_t size : {0u, 5000u}) {
        // A size of 0 or 5000, with capacity 6000, fails the text read. The name then counts as
        // absent and falls back to the type's display name.
        const uintptr_t record = m_game.AddObject({.id = ++id, .type = 50, .name = "Gold"});
        Write<uint32_t>(record + kObjectName + 16, size);
        Write<uint32_t>(record + kObjectName + 20, 6000);
        EXPECT_EQ(ObjectName(Find(id)), "Iron Ore Lump") << size;
    }
}

TEST_F(Objects, TheTypeIsAskedOfTheTypeTableOnlyForIdsAboveZero) {
    m_game.EnterWorld();
    m_game.AddType(40, "wolf", kClassNpc);
    m_game.AddType(41, "rock", 0);
    m_game.AddObject({.id = 10, .type = 40});
    m_game.AddObject({.id = 11, .type = 41});
    m_game.AddObject({.id = 12, .type = -40});
    m_game.AddObject({.id = 13, .type = 99});
    // Clearing the recorded calls leaves only this test's type-table queries to inspect below.
    m_game.clientCalls.clear();
    // Type 40 is of class Npc, so object 10 is a creature. Type 41 has class 0, so object 11 is
    // not.
    EXPECT_TRUE(ObjectIsCreature(Find(10)));
    EXPECT_EQ(ObjectTypeName(Find(10)), "wolf");
    EXPECT_FALSE(ObjectIsCreature(Find(11)));
    EXPECT_EQ(ObjectTypeName(Find(11)), "rock");
    // A negative type or an undefined type 99 reads as 0, and the type name for 99 is "".
    EXPECT_EQ(ObjectType(Find(12)), 0u);
    EXPECT_EQ(ObjectType(Find(13)), 0u);
    EXPECT_EQ(ObjectTypeName(Find(13)), "");
    EXPECT_FALSE(ObjectIsCreature(Object{}));
    // Every type-table query passes the type table as self and a positive id, so a type of 0 or
    // below never reaches the client.
    const auto calls = CallsOf("fnTypeTableGetDef");
    ASSERT_FALSE(calls.empty());
    for (const sim::ClientCall& call : calls) {
        EXPECT_EQ(call.self, m_game.TypeTable()) << "the type table is the object";
        EXPECT_GT(static_cast<int32_t>(call.argument), 0);
    }
    // With the type-table pointer zeroed, even the defined type 40 reads as 0.
    Write<uint32_t>(Addresses.pTypeTable, 0);
    EXPECT_EQ(ObjectType(Find(10)), 0u);
}

TEST_F(Objects, AllObjectsListsEveryRecordOnceATick) {
    m_game.EnterWorld(1001, 1001);
    m_game.AddObject(7);
    m_game.AddListEntry(8, 0);
    m_game.AddObject(9);
    std::vector<uint32_t> ids;
    for (Object object : AllObjects()) ids.push_back(ObjectId(object));
    // Entries come in list order, starting with the character object 1001 laid by EnterWorld, and
    // the null entry for 8 is left out. Capacity is reserved for all 4 client entries, including
    // the null one.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1001, 7, 9})) << "list order, null records left out";
    EXPECT_GE(AllObjects().capacity(), 4u) << "room for the client's count";

    m_game.AddObject(10);
    // Object 10 stays out of the list until NewTick rebuilds it.
    EXPECT_EQ(AllObjects().size(), 3u) << "the copy holds for the tick";
    NewTick();
    EXPECT_EQ(AllObjects().size(), 4u);

    // With the object-manager pointer zeroed, the next tick's list is empty.
    Write<uint32_t>(Addresses.pObjectMgr, 0);
    NewTick();
    EXPECT_TRUE(AllObjects().empty());
}

TEST_F(Objects, TheGameStateReadersAnswerNeutrallyWithoutIt) {
    // The character object is 1001 and the player id is 1002. Each flag word is set to 1 and must
    // read as true.
    m_game.EnterWorld(1001, 1002);
    m_game.AddObject(1002);
    const uintptr_t game = m_game.GameState();
    Write<uint32_t>(game + kGameFighting, 1);
    Write<uint32_t>(game + kGameTargeting, 1);
    Write<uint32_t>(game + kGameFlag1660, 1);
    Write<uint32_t>(m_game.View() + kViewCombatTarget, 3001);
    EXPECT_EQ(ObjectId(PlayerObject()), 1001u);
    EXPECT_EQ(PlayerId(), 1002u);
    EXPECT_EQ(PlayerObjectId(), 1001u);
    EXPECT_EQ(CombatTargetId(), 3001u);
    EXPECT_TRUE(IsFighting());
    EXPECT_TRUE(IsTargeting());
    EXPECT_TRUE(GameStateFlag1660());

    // Out of the world the player's id stays; the character's id needs the world.
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    // The connection word of 1 takes the client out of game. PlayerId stays 1002 and
    // PlayerObjectId drops to 0, yet PlayerObject is still found.
    EXPECT_EQ(PlayerId(), 1002u);
    EXPECT_EQ(PlayerObjectId(), 0u);
    EXPECT_TRUE(PlayerObject());

    // With both the game-state and view pointers zeroed, every reader gives its neutral answer.
    Write<uint32_t>(Addresses.pGame, 0);
    Write<uint32_t>(Addresses.pView, 0);
    EXPECT_FALSE(PlayerObject());
    EXPECT_EQ(PlayerId(), 0u);
    EXPECT_EQ(PlayerObjectId(), 0u);
    EXPECT_EQ(CombatTargetId(), 0u);
    EXPECT_FALSE(IsFighting());
    EXPECT_FALSE(IsTargeting());
    EXPECT_FALSE(GameStateFlag1660());
}

TEST_F(Objects, Distances) {
    m_game.EnterWorld();
    m_game.AddType(40, "wolf", kClassNpc);
    const uintptr_t big = m_game.AddType(41, "dragon", kClassNpc);
    // Type 41 gets a distance of 9, while type 40 keeps 0.
    Write<int32_t>(big + kTypeDistance, 9);
    m_game.AddObject({.id = 10, .x = 100, .y = 100});
    m_game.AddObject({.id = 11, .type = 40, .x = 97, .y = 104});
    m_game.AddObject({.id = 12, .type = 41, .x = 102, .y = 101});
    m_game.AddObject({.id = 13, .x = INT32_MIN, .y = 0});
    // Tile distance is the larger axis gap: from (100,100) to (97,104) it is max(3,4) = 4.
    EXPECT_EQ(TileDistance(Find(10), Find(11)), 4);
    EXPECT_EQ(EdgeDistance(Find(10), Find(11)), 4) << "a type distance of 0";
    // The second object's type distance is subtracted: from 10 to 12 the gap is max(2,1) = 2, and
    // 2 - 9 = -7. Object 10 has no type, so from 11 to 10 the plain 4 is returned.
    EXPECT_EQ(EdgeDistance(Find(10), Find(12)), -7) << "negative when the type's distance is larger";
    EXPECT_EQ(EdgeDistance(Find(11), Find(10)), 4) << "no type definition: the plain distance";
    // The expected value is the 64-bit difference 100 - INT32_MIN cast to int32, so the result
    // wraps instead of being clamped.
    EXPECT_EQ(TileDistance(Find(10), Find(13)), static_cast<int32_t>(int64_t{100} - INT32_MIN));
}

TEST_F(Objects, FriendsByStanding) {
    m_game.EnterWorld();
    struct Case {
        uint32_t flags;
        int32_t standing;
        bool friendly;
    };
    // Mobiles are friendly at a standing of 10 or below and at 255, but not at 11 or 254.
    // Characters are friendly below 50. With both flags, 20 is friendly and 200 is not. With
    // neither flag, nothing is friendly.
    const Case cases[] = {
        {kFlagMobile, 255, true},     {kFlagMobile, 10, true},      {kFlagMobile, -4, true},
        {kFlagMobile, 11, false},     {kFlagMobile, 254, false},    {kFlagCharacter, 49, true},
        {kFlagCharacter, 50, false},  {kFlagCharacter | kFlagMobile, 200, false},
        {kFlagCharacter | kFlagMobile, 20, true},
        {0, 0, false},                {0, 255, false},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        m_game.AddObject({.id = ++id, .flags = c.flags, .standing = c.standing});
        EXPECT_EQ(IsFriendly(Find(id)), c.friendly) << std::hex << c.flags << std::dec << " standing " << c.standing;
    }
    EXPECT_FALSE(IsFriendly(Object{}));
}

TEST_F(Objects, AttackTests) {
    m_game.EnterWorld(1001, 1002);
    m_game.AddType(40, "wolf", kClassNpc);
    m_game.AddType(41, "chest", 0);
    // SetFollower creates the follower record, so fnIsFollower is consulted for each row.
    m_game.SetFollower(0, 9999, 1);  // a follower record exists
    // Listed plus mobile are the base flags every attackable row starts from.
    const uint32_t kCreature = kFlagListed | kFlagMobile;
    struct Case {
        const char* what;
        FakeObjectFields fields;
        bool follower;
        bool protectedId;
        bool attackable;
        bool mayAttack;
        bool enemy;
    };
    // IsAttackable needs both base bits, no character or not-attackable bit, a nonzero attackable
    // byte, a type of class Npc, and no follower status. Health must be above 0 unless the maximum
    // is 0. MayAttack additionally needs target protection to pass. IsEnemy ignores protection but
    // fails for a friendly standing such as 5.
    const Case cases[] = {
        {"a creature", {kCreature, 1, 50, 50, 40, 100}, false, false, true, true, true},
        {"a friendly creature", {kCreature, 1, 50, 50, 40, 5}, false, false, true, true, false},
        {"at 0 health with a known maximum", {kCreature, 1, 0, 100, 40, 100}, false, false, false, false, false},
        {"at 0 health, maximum unknown", {kCreature, 1, 0, 0, 40, 100}, false, false, true, true, true},
        {"no bit 0", {kFlagMobile, 1, 50, 50, 40, 100}, false, false, false, false, false},
        {"not a mobile", {kFlagListed, 1, 50, 50, 40, 100}, false, false, false, false, false},
        {"a character", {kCreature | kFlagCharacter, 1, 50, 50, 40, 100}, false, false, false, false, false},
        {"bit 12", {kCreature | kFlagNotAttackable, 1, 50, 50, 40, 100}, false, false, false, false, false},
        {"attackable byte 0", {kCreature, 0, 50, 50, 40, 100}, false, false, false, false, false},
        {"not of class Npc", {kCreature, 1, 50, 50, 41, 100}, false, false, false, false, false},
        {"no type", {kCreature, 1, 50, 50, 0, 100}, false, false, false, false, false},
        {"a follower", {kCreature, 1, 50, 50, 40, 100}, true, false, false, false, false},
        {"under target protection", {kCreature, 1, 50, 50, 40, 100}, false, true, true, false, true},
    };
    uint32_t id = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        m_game.AddObject({.id = id, .type = c.fields.type, .health = c.fields.health, .maxHealth = c.fields.maxHealth,
                          .flags = c.fields.flags, .standing = c.fields.standing,
                          .attackable = c.fields.attackableByte != 0});
        // The follower and protected lists hold only this row's object or nothing, so only the row
        // meant to test them is affected.
        m_game.followerIds = c.follower ? std::vector<uint32_t>{id} : std::vector<uint32_t>{};
        m_game.protectedIds = c.protectedId ? std::vector<uint32_t>{id} : std::vector<uint32_t>{};
        EXPECT_EQ(IsAttackable(Find(id)), c.attackable);
        EXPECT_EQ(MayAttack(Find(id)), c.mayAttack);
        EXPECT_EQ(IsEnemy(Find(id)), c.enemy);
    }
    // The object that stands for the player in the world is never attacked.
    m_game.AddObject({.id = 1002, .type = 40, .health = 5, .maxHealth = 5, .flags = kCreature, .standing = 100,
                      .attackable = true});
    EXPECT_FALSE(IsAttackable(Find(1002)));
    // The client's functions were asked with their own objects.
    for (const sim::ClientCall& call : CallsOf("fnIsFollower")) EXPECT_EQ(call.self, m_game.FollowerRecord());
    for (const sim::ClientCall& call : CallsOf("fnPassesTargetProtection")) EXPECT_EQ(call.self, m_game.GameState());
    EXPECT_FALSE(CallsOf("fnPassesTargetProtection").empty());
}

TEST_F(Objects, WithoutAFollowerRecordNoObjectIsAFollower) {
    m_game.EnterWorld();
    m_game.AddType(40, "wolf", kClassNpc);
    // Without SetFollower the follower list is not consulted, and fnIsFollower is never called, so
    // object 10 stays attackable even though it is listed as a follower.
    m_game.AddObject({.id = 10, .type = 40, .flags = kFlagListed | kFlagMobile, .standing = 100, .attackable = true});
    m_game.followerIds = {10};
    EXPECT_TRUE(IsAttackable(Find(10)));
    EXPECT_TRUE(CallsOf("fnIsFollower").empty());
}

TEST_F(Objects, CharacterServerAndApplicationTexts) {
    EXPECT_EQ(CharacterName(), "");
    const std::string longName(70, 'n');
    m_game.SetCharacterName(longName);
    // The character name is cut to 64 characters and the server name to 32.
    EXPECT_EQ(CharacterName(), std::string(64, 'n')) << "cut at 64 characters";
    m_game.SetCharacterName("Wren");
    EXPECT_EQ(CharacterName(), "Wren");
    m_game.PutText(m_game.App() + kAppServerName, std::string(40, 's'));
    EXPECT_EQ(ServerName(), std::string(32, 's')) << "cut at 32 characters";
    m_game.PutText(m_game.App() + kAppServerName, "Ardent");
    EXPECT_EQ(ServerName(), "Ardent");
    // AppTextAt6920 reads a C string through a pointer word in the app record. It gives "" before
    // that word points at text.
    EXPECT_STREQ(AppTextAt6920(), "");
    const uintptr_t text = m_game.Record(16);
    m_game.PutText(text, "motd");
    Write<uint32_t>(m_game.App() + kAppText6920, static_cast<uint32_t>(text));
    EXPECT_STREQ(AppTextAt6920(), "motd");

    // With the app pointer zeroed, all three texts read as "".
    Write<uint32_t>(Addresses.pApp, 0);
    EXPECT_EQ(CharacterName(), "");
    EXPECT_EQ(ServerName(), "");
    EXPECT_STREQ(AppTextAt6920(), "");
}

TEST_F(Objects, SmallTestsOnThePlayersEquipmentAndType) {
    m_game.EnterWorld(1001, 1002);
    const uintptr_t human = m_game.AddType(1, "human");
    m_game.AddObject({.id = 1002, .type = 1});
    const uintptr_t blade = m_game.AddType(30, "blade", kClassWeapon);
    m_game.AddObject({.id = 2005, .type = 30});
    m_game.AddObject({.id = 2006, .type = 0});

    struct Case {
        uint32_t rightHand;
        uint32_t kind;
        int answer;
        bool flag;
    };
    // The right-hand item 2005 has type 30, of class Weapon. Kind 4 gives 2 with the flag false;
    // kinds 5 and 6 give 1 with the flag true; kind 7 gives 1 with the flag false. An untyped
    // item, or an empty hand (0), gives 1 with the flag false.
    const Case cases[] = {{2005, 4, 2, false}, {2005, 5, 1, true}, {2005, 6, 1, true}, {2005, 7, 1, false},
                          {2006, 4, 1, false}, {0, 4, 1, false}};
    for (const Case& c : cases) {
        Write<uint32_t>(m_game.GameState() + kGameRightHand, c.rightHand);
        Write<uint32_t>(blade + kTypeWeaponKind, c.kind);
        // The flag is preset to true, so a false result shows the function writes the flag itself
        // rather than leaving it as it was.
        bool flag = true;
        EXPECT_EQ(RightHandWeaponKind(flag), c.answer) << c.rightHand << " kind " << c.kind;
        EXPECT_EQ(flag, c.flag) << c.rightHand << " kind " << c.kind;
    }

    // The test is true until the player's human type has its word 708 set to 1.
    EXPECT_TRUE(PlayerTypeWord708NotOne());
    Write<uint32_t>(human + kTypeWord708, 1);
    EXPECT_FALSE(PlayerTypeWord708NotOne());

    const uintptr_t character = m_game.FindById(1001);
    // Word 52 only counts once the character object carries kFlagCharacter, and it must then be
    // nonzero.
    Write<int32_t>(character + kObjectWord52, 3);
    EXPECT_FALSE(PlayerCharacterWord52()) << "not a player character";
    Write<uint32_t>(character + kObjectFlags, kFlagCharacter);
    EXPECT_TRUE(PlayerCharacterWord52());
    Write<int32_t>(character + kObjectWord52, 0);
    EXPECT_FALSE(PlayerCharacterWord52());

    // With no game state, the weapon kind falls back to 1, the flag is cleared, and both tests
    // fail.
    Write<uint32_t>(Addresses.pGame, 0);
    bool flag = true;
    EXPECT_EQ(RightHandWeaponKind(flag), 1);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(PlayerTypeWord708NotOne());
    EXPECT_FALSE(PlayerCharacterWord52());
}

}  // namespace
}  // namespace ashen::game
