// Texts that a row reads back cut to a size are cut on a character
// boundary: a character across the limit goes whole, none is left half.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "learned/deathlog.h"
#include "learned/guildlog.h"
#include "learned/players.h"
#include "tests/support/row_makers.h"
#include "tests/support/test_support.h"

namespace ashen::test {
namespace {

// The row as its store reads it back from its full text.
template <class T>
T ReadBack(learned::Store<T>& store, const T& row) {
    T back{};
    EXPECT_TRUE(store.ParseRowText(store.RowText(row, record::kWrite), back));
    return back;
}

TEST(ReadBackTexts, CutOnACharacterBoundary) {
    // "x", then two-byte characters: each even limit falls inside one.
    const std::string text = "x" + LongName(1000);
    const struct {
        const char* what;
        size_t limit;
        std::function<std::string(const std::string&)> readBack;
    } cases[] = {
        {"a death's note", deathlog::kNoteBytes,
         [](const std::string& t) {
             deathlog::Death row = MakeDeath(1);
             row.note = t;
             return ReadBack(deathlog::g_store, row).note;
         }},
        {"a guild member's note", guildlog::kLongestNote,
         [](const std::string& t) {
             guildlog::Member row = MakeMember(1);
             row.note = t;
             return ReadBack(guildlog::g_memberStore, row).note;
         }},
        {"what a guild event changed from", guildlog::kLongestWas,
         [](const std::string& t) {
             guildlog::Event row = MakeEvent(1);
             row.was = t;
             return ReadBack(guildlog::g_eventStore, row).was;
         }},
        {"what a guild event changed to", guildlog::kLongestWas,
         [](const std::string& t) {
             guildlog::Event row = MakeEvent(1);
             row.now = t;
             return ReadBack(guildlog::g_eventStore, row).now;
         }},
        {"a player's note", players::kMostNote,
         [](const std::string& t) {
             players::Player row = MakePlayer(1);
             row.note = t;
             return ReadBack(players::g_store, row).note;
         }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.limit % 2, 0u) << c.what;
        EXPECT_EQ(c.readBack(text), text.substr(0, c.limit - 1)) << c.what;
        EXPECT_EQ(c.readBack(text.substr(0, c.limit + 1)), text.substr(0, c.limit - 1)) << c.what;
        EXPECT_EQ(c.readBack(text.substr(0, c.limit - 1)), text.substr(0, c.limit - 1)) << c.what << ": whole";
    }
}

}  // namespace
}  // namespace ashen::test
