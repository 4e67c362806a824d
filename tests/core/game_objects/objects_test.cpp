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
#include "tests/support/test_support.h"

namespace ashen::game {
namespace {

// ---- client texts ------------------------------------------------------------

class ClientTexts : public ::testing::Test {
protected:
    // A text record in low memory with the given fields; `characters`, when
    // given, is copied to low memory and pointed at.
    uintptr_t Text(uint32_t size, uint32_t capacity, const std::string& inlineBytes, const char* characters = nullptr) {
        const uintptr_t text = m_game.Record(sizeof(ClientString));
        std::memcpy(reinterpret_cast<void*>(text), inlineBytes.data(), inlineBytes.size() < 16 ? inlineBytes.size() : 16);
        if (characters) {
            const uintptr_t low = m_game.Record(std::strlen(characters) + 1);
            std::memcpy(reinterpret_cast<void*>(low), characters, std::strlen(characters) + 1);
            Write<uint32_t>(text, static_cast<uint32_t>(low));
        }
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
        std::string text = "untouched";
        EXPECT_EQ(ReadClientString(c.text, text), c.valid);
        EXPECT_EQ(text, c.valid ? c.want : "untouched");
    }
    std::string text;
    EXPECT_FALSE(ReadClientString(0, text));
}

TEST_F(ClientTexts, BuildingCopiesShortTextsAndPointsAtLongOnes) {
    ClientString s;
    ASSERT_TRUE(MakeClientString("Guild", 5, s));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.buffer)), "Guild");
    EXPECT_EQ(s.size, 5u);
    EXPECT_EQ(s.capacity, 15u);
    for (int i = 5; i < 16; ++i) EXPECT_EQ(s.buffer[i], 0) << i;

    ASSERT_TRUE(MakeClientString("", 0, s));
    EXPECT_EQ(s.size, 0u);
    EXPECT_EQ(s.capacity, 15u);

    // A long text stays where it is: the first word points at it.
    const char* name = "A channel of twenty-nine chars";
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
    ASSERT_TRUE(ReadClientString(reinterpret_cast<uintptr_t>(&s), back));
    EXPECT_EQ(back, name);

    const std::string high(40, 'h');
    if (reinterpret_cast<uintptr_t>(high.c_str()) > UINT32_MAX) {
        EXPECT_FALSE(MakeClientString(high.c_str(), high.size(), s)) << "out of a 32-bit pointer's reach";
    }
}

// ---- objects and the in-world test ----------------------------------------------

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_logFolder.Path());
        detail::ForgetObjects();
        m_game.Play();
        Addresses = m_game.Addresses();
    }
    void TearDown() override {
        sim::FakeGame::StopPlaying();
        detail::ForgetObjects();
        log::detail::Reset("");
    }
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& text : log::AllLineTexts()) lines.push_back(text.substr(9));
        return lines;
    }
    ashen::test::TempFolder m_logFolder;
    sim::FakeGame m_game;
};

TEST_F(Objects, InWorldFailsAtEachMissingPiece) {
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
    EXPECT_FALSE(InWorld());
    // A pointer address of 0 (a name the build lacks) is a missing record.
    Addresses.pView = 0;
    Write<uint32_t>(m_game.GameState() + kGameCharacterId, 1001);
    EXPECT_FALSE(InWorld());
    Write<uint32_t>(m_game.Client() + kClientConnection, 1);
    EXPECT_FALSE(ClientInGame());
}

TEST_F(Objects, AnEmptyListAnswersEmptyAndTheCheckWaitsForObjects) {
    EXPECT_FALSE(ObjectById(5));
    EXPECT_EQ(CurrentIndexMode(), IndexMode::Unchecked);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(ObjectById(0));

    const uintptr_t a = m_game.AddObject(5);
    m_game.AddObject(9);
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
        std::function<uint32_t(sim::FakeGame&, uint32_t)> index;
        uint32_t probe;  // the id probed beyond the largest
        int mismatches;
    };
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
        detail::ForgetObjects();
        log::detail::Reset(m_logFolder.Path());
        m_game.ClearObjects();
        for (uint32_t id : c.ids) m_game.AddObject(id);
        std::vector<uint32_t> asked;
        m_game.index = [&](uint32_t id) {
            asked.push_back(id);
            return c.index(m_game, id);
        };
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
    m_game.index = nullptr;
}

TEST_F(Objects, TheCopyAnswersTheFirstOfTwinsAndIsRebuiltEachTick) {
    m_game.index = [](uint32_t) { return 0u; };  // never agrees
    const uintptr_t first = m_game.AddObject(7);
    m_game.AddObject(7);
    m_game.AddListEntry(8, 0);
    EXPECT_EQ(ObjectById(7).record, first);
    EXPECT_EQ(CurrentIndexMode(), IndexMode::CopyIndex);
    EXPECT_FALSE(ObjectById(8)) << "a null entry answers empty";

    const int calls = m_game.indexCalls;
    const uintptr_t later = m_game.AddObject(12);
    EXPECT_FALSE(ObjectById(12)) << "the copy holds for the whole tick";
    const uint32_t tick = TickCount();
    NewTick();
    EXPECT_EQ(TickCount(), tick + 1);
    EXPECT_EQ(ObjectById(12).record, later);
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
    Write<uint32_t>(secondNode + kNodeNext, static_cast<uint32_t>(firstNode));
    EXPECT_TRUE(ObjectById(2));
    EXPECT_FALSE(ObjectById(3));
}

TEST_F(Objects, TheTickCountStartsAtOne) { EXPECT_EQ(TickCount(), 1u); }

}  // namespace
}  // namespace ashen::game
