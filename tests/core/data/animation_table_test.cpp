// The Animations table: facings, sequences, frame values and item shapes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/data/animation_table.h"
#include "tests/core/data/data_folder.h"
#include "tools/record_writer.h"
#include "tools/table_writer.h"

namespace ashen::data {
namespace {

using tools::TableWriter;

// Builds a sequence whose frames hold frames times facings consecutive values from first, so
// Sequence("walk", 2, 8) yields 16 values, 100 to 115, and Sequence("", 0, 8) yields none.
AnimationSequence Sequence(std::string name, int32_t frames, size_t facings, int32_t first = 100) {
    AnimationSequence sequence;
    sequence.name = std::move(name);
    sequence.frameCount = frames;
    for (size_t k = 0; k < static_cast<size_t>(frames) * facings; ++k)
        sequence.frames.push_back(first + static_cast<int32_t>(k));
    return sequence;
}

Animation MakeAnimation(int32_t id, bool eight, std::vector<AnimationSequence> sequences) {
    Animation animation;
    animation.id = id;
    animation.eightFacings = eight;
    animation.sequences = std::move(sequences);
    return animation;
}

// Round-trips two animations through tools::AnimationsFile and expects field-for-field equality,
// so every animation and sequence field survives decoding in the order written, including a
// zero-frame sequence with an empty name.
TEST(AnimationTableTest, DecodesAnimationsAndSequencesInFileOrder) {
    Animation walker = MakeAnimation(12, true, {Sequence("walk", 2, 8), Sequence("", 0, 8)});
    walker.numberA = 1;
    walker.numberB = -2;
    walker.numberC = 3;
    walker.secondFlag = true;
    walker.sequences[0].firstFlag = true;
    walker.sequences[0].frameTime = 6;
    walker.sequences[0].numberD = -9;
    const std::vector<Animation> animations = {walker, MakeAnimation(0, false, {Sequence("idle", 3, 1)})};
    AnimationTable table;
    ASSERT_TRUE(table.Decode(tools::AnimationsFile(animations)));
    EXPECT_TRUE(table.loaded);
    EXPECT_EQ(table.animations, animations);
    // FindById goes by the id field, not the position: id 0 is the second animation, at index 1,
    // and no animation has id 1 even though index 1 exists.
    EXPECT_EQ(FindById(table.animations, 0), &table.animations[1]);
    EXPECT_EQ(FindById(table.animations, 1), nullptr);
}

TEST(AnimationTableTest, TheDecodersRules) {
    // One animation of id 1 with the eight-facing word set, and one sequence named "run" whose
    // fifth word after the name is a frame count of 3; 3 frames times 8 facings times 4 bytes
    // needs 96 value bytes, so 96 decodes and 95 does not.
    const auto eightFacingsWithThreeFrames = [](size_t valueBytes) {
        return TableWriter().U32(1).I32(1).U32(1).U32(0).U32(0).U32(0).U32(0).U32(1).Counted("run").U32(0).U32(0)
            .U32(0).U32(0).U32(3).Raw(std::string(valueBytes, '\0')).Bytes();
    };
    const struct {
        const char* what;
        std::function<std::string()> file;
        bool loaded;
    } kCases[] = {
        {"a count of 0", [] { return TableWriter().U32(0).Bytes(); }, true},
        {"a count of 0 and a byte", [] { return TableWriter().U32(0).Raw("x").Bytes(); }, false},
        {"three bytes", [] { return std::string(3, '\0'); }, false},
        {"3 frames of 8 facings in 96 bytes", [&] { return eightFacingsWithThreeFrames(96); }, true},
        {"3 frames of 8 facings in 95 bytes", [&] { return eightFacingsWithThreeFrames(95); }, false},
        {"two animations of id 12",
         [] { return tools::AnimationsFile({MakeAnimation(12, false, {}), MakeAnimation(12, false, {})}); }, false},
        {"a negative id", [] { return tools::AnimationsFile({MakeAnimation(-1, false, {})}); }, false},
        {"an animation count beyond the 28-byte animations that fit",
         [] { return TableWriter().U32(2).Raw(std::string(55, '\0')).Bytes(); }, false},
        {"a sequence count beyond the 24-byte sequences that fit",
         [] { return TableWriter().U32(1).I32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(1).Raw(std::string(23, '\0'))
                  .Bytes(); },
         false},
        {"a name longer than the bytes left",
         [] { return TableWriter().U32(1).I32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(1).U32(30)
                  .Raw(std::string(24, '\0')).Bytes(); },
         false},
    };
    // Each case uses a fresh table. The file must be used up exactly, since a count of 0 followed
    // by one byte fails. Ids must be non-negative and unique. Counts and name lengths are checked
    // against the bytes left: two 28-byte animations need 56 bytes, one more than given.
    for (const auto& c : kCases) {
        AnimationTable table;
        EXPECT_EQ(table.Decode(c.file()), c.loaded) << c.what;
        EXPECT_EQ(table.loaded, c.loaded) << c.what;
        // A failed decode keeps no animations, even when an earlier record, such as the first id
        // 12, was read whole.
        if (!c.loaded) {
            EXPECT_TRUE(table.animations.empty()) << c.what;
        }
    }
}

TEST(AnimationTableTest, NamesEndAtTheirFirstZeroAndTheCursorPassesOverTheRest) {
    // The counted name is four bytes: "ab", a zero and "c". Five words follow, where 1 sets
    // secondFlag, 4 is the frame time and the last 1 is the frame count, and then one value, 55.
    const std::string file = TableWriter().U32(1).I32(1).U32(0).U32(0).U32(0).U32(0).U32(0).U32(1)
                                 .Counted(std::string("ab\0c", 4)).U32(0).U32(1).U32(4).U32(0).U32(1).I32(55)
                                 .Bytes();
    AnimationTable table;
    ASSERT_TRUE(table.Decode(file));
    const AnimationSequence& sequence = table.animations[0].sequences[0];
    // The name stops at the zero, yet the later fields land right, so the cursor moved past all
    // four name bytes.
    EXPECT_EQ(sequence.name, "ab");
    EXPECT_TRUE(sequence.secondFlag);
    EXPECT_EQ(sequence.frameTime, 4);
    EXPECT_EQ(sequence.frames, (std::vector<int32_t>{55}));
}

TEST(AnimationTableTest, FrameOfAFrameAndFacing) {
    // Two frames of eight facings: 16 values 100..115, facing by facing.
    const Animation eight = MakeAnimation(1, true, {Sequence("walk", 2, 8), Sequence("walk", 1, 8, 900)});
    // FrameOf reads index facing times frameCount plus frame, so frame 1 of facing 7 is 100 + 7*2
    // + 1 = 115. The name must match exactly, case included, and the first "walk" wins over the
    // one starting at 900. Any frame or facing outside its range, including a negative one, gives
    // -1, and a one-facing animation accepts only facing 0.
    const Animation one = MakeAnimation(2, false, {Sequence("idle", 2, 1, 200)});
    const struct {
        const Animation* animation;
        const char* name;
        int32_t frame, facing, value;
    } kCases[] = {
        {&eight, "walk", 1, 7, 115}, {&eight, "walk", 0, 0, 100}, {&eight, "walk", 1, 0, 101},
        {&eight, "walk", 0, 1, 102}, {&eight, "walk", 2, 0, -1},  {&eight, "walk", 0, 8, -1},
        {&eight, "Walk", 0, 0, -1},  {&eight, "wal", 0, 0, -1},   {&eight, "walk", -1, 0, -1},
        {&eight, "walk", 0, -1, -1}, {&one, "idle", 0, 0, 200},   {&one, "idle", 1, 0, 201},
        {&one, "idle", 0, 1, -1},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(FrameOf(*c.animation, c.name, c.frame, c.facing), c.value)
            << c.name << " " << c.frame << " " << c.facing;
}

class AnimationFiles : public DataFolder {};

// ItemShape reads items (Data07), map tiles (Data09) and animations (Data19). Item 0 has anim 1,
// so its icon 40 names animation 40, and frame 2 of "burn" is 300 + 2 = 302. Item 1 has anim 0, so
// its icon 1 picks map tile 1, shape 88. Item 2's icon 41 names no animation. Item 3 has no anim
// field, and its icon 5 is past the two map tiles.
TEST_F(AnimationFiles, AnItemsShapeComesFromItsAnimationOrItsMapTile) {
    using tools::Record;
    ASSERT_TRUE(tools::WriteRecordFile(Path("Data07"),
                                       {
                                           Record().Text("name", "Torch").Int("icon", 40).Int("anim", 1),
                                           Record().Text("name", "Rock").Int("icon", 1).Int("anim", 0),
                                           Record().Text("name", "Ghost").Int("icon", 41).Int("anim", 1),
                                           Record().Text("name", "Dust").Int("icon", 5),
                                       },
                                       4));
    ASSERT_TRUE(tools::WriteRecordFile(
        Path("Data09"), {Record().Text("name", "Grass").Int("shape", 7), Record().Text("name", "Stone").Int("shape", 88)},
        4));
    Write("Data19", tools::AnimationsFile({MakeAnimation(40, false, {Sequence("burn", 3, 1, 300)})}));
    const struct {
        int32_t item;
        int32_t frame;
        int32_t shape;
    } kCases[] = {
        {0, 2, 302},  // animated: frame 2 of its animation
        {0, 3, -1},   // beyond its frames
        {1, 0, 88},   // a map tile's shape
        {2, 0, -1},   // animated, its icon names no animation
        {3, 0, -1},   // its icon names no map tile
        {4, 0, -1},   // no such item
        {-1, 0, -1},
    };
    for (const auto& c : kCases) EXPECT_EQ(ItemShape(c.item, "burn", c.frame, 0), c.shape) << c.item;
    // Looking up a shape loaded the animations table as a side effect.
    EXPECT_TRUE(TableLoaded(kAnimationsTable));
}

}  // namespace
}  // namespace ashen::data
