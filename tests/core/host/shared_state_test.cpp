/*
 * Tests SharedState::ForgetFaultedModule, which strips a faulted module's traces out of the shared
 * state and leaves other modules' entries alone. Activity slots it owned are reset to empty
 * values. Its timed and recent notes are dropped when their kind has any of the low five bits.
 * Pauses it raised lose their raiser, become liftable by resume and get a note added to their
 * reason.
 */
#include "core/host/shared_state.h"

#include <gtest/gtest.h>

#include "tests/core/host/fakes.h"

namespace ashen::sdk::detail {
namespace {

using test::BareModule;

TEST(ForgetFaultedModule, ClearsItsActivitiesAndKindedNotes) {
    BareModule faulted;
    BareModule other;
    SharedState state;
    state.m_activities[0] = {&faulted, "fighting", 5, 3, "a wolf", 9000};
    state.m_activities[3] = {&other, "looting", 1, 4, "", 100};
    state.m_activities[4] = {&faulted, "healing", 2, 2, "", 50};
    // The faulted module's 0x01 and 0x10 notes fall within 0x1F and go; its 0x20 note has none of
    // those bits and stays.
    state.m_timedNotes = {{&faulted, 0x01, "a", "b", 1}, {&faulted, 0x20, "kept", "", 2},
                          {&other, 0x01, "other", "", 3}, {&faulted, 0x10, "c", "", 4}};
    // The faulted module's 0x04 and 0x1F notes go, while its 0x00 note (at 3) stays along with the
    // other module's note (at 2), in their original order.
    state.m_recentNotes = {{&faulted, 0x04, 1}, {&other, 0x04, 2}, {&faulted, 0x00, 3}, {&faulted, 0x1F, 4}};

    state.ForgetFaultedModule(&faulted);

    EXPECT_EQ(state.m_activities[0].m_owner, nullptr);
    EXPECT_EQ(state.m_activities[0].m_label, "");
    EXPECT_EQ(state.m_activities[0].m_detail, "");
    EXPECT_EQ(state.m_activities[0].m_priority, 0);
    EXPECT_EQ(state.m_activities[0].m_kind, 0);
    EXPECT_EQ(state.m_activities[0].m_until, 0u);
    EXPECT_EQ(state.m_activities[3].m_owner, &other);
    EXPECT_EQ(state.m_activities[4].m_owner, nullptr);
    ASSERT_EQ(state.m_timedNotes.size(), 2u);
    EXPECT_EQ(state.m_timedNotes[0].m_text, "kept");  // none of the five kind bits
    EXPECT_EQ(state.m_timedNotes[1].m_text, "other");
    ASSERT_EQ(state.m_recentNotes.size(), 2u);
    EXPECT_EQ(state.m_recentNotes[0].m_at, 2u);
    EXPECT_EQ(state.m_recentNotes[1].m_at, 3u);
}

// An open pause gets " (X has stopped: resume when you are ready)" added, where X is the pause's
// third field, or "what raised it" when that field is empty. An already-lifted pause keeps its
// reason but still loses its raiser; numbers and count are unchanged.
TEST(ForgetFaultedModule, ItsPausesWaitForResume) {
    BareModule faulted;
    BareModule other;
    SharedState state;
    state.m_pauses = {
        {"one", "danger", "Map", 1, false, 1, &faulted},
        {"two", "low health", "", 2, false, 2, &faulted},
        {"three", "already lifted", "Map", 3, true, 3, &faulted},
        {"four", "someone else's", "Other", 4, false, 4, &other},
    };
    state.ForgetFaultedModule(&faulted);
    EXPECT_EQ(state.m_pauses[0].m_reason, "danger (Map has stopped: resume when you are ready)");
    EXPECT_TRUE(state.m_pauses[0].m_liftedByResume);
    EXPECT_EQ(state.m_pauses[0].m_raiser, nullptr);
    EXPECT_EQ(state.m_pauses[1].m_reason, "low health (what raised it has stopped: resume when you are ready)");
    EXPECT_EQ(state.m_pauses[2].m_reason, "already lifted");
    EXPECT_EQ(state.m_pauses[2].m_raiser, nullptr);
    EXPECT_EQ(state.m_pauses[3].m_reason, "someone else's");
    EXPECT_FALSE(state.m_pauses[3].m_liftedByResume);
    EXPECT_EQ(state.m_pauses[3].m_raiser, &other);
    EXPECT_EQ(state.m_pauses.size(), 4u);
    EXPECT_EQ(state.m_pauses[1].m_number, 2u);
}

}  // namespace
}  // namespace ashen::sdk::detail
