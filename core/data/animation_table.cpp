/*
 * Decodes the Animations table from raw bytes into animations with named sequences of frame
 * values, and looks frame values up in it. Decode rebuilds the whole table and publishes it only
 * when every count, id and byte of the input checks out. Animations keeps one shared table that it
 * passes through Refreshed. FrameOf picks a value by sequence name, frame and facing, and
 * ItemShape uses it for animated items or falls back to a tile's shape.
 */
#include "core/data/animation_table.h"

#include <utility>

#include "core/data/records.h"

namespace ashen::data {

namespace {

// The least size of one animation record: six words plus its sequence count word. The sequence
// figure is a length word, four words and a frame count word.
constexpr size_t kAnimationBytes = 28;
constexpr size_t kSequenceBytes = 24;

}  // namespace

bool AnimationTable::Load(const std::string& path) { return LoadTable(*this, path); }

void AnimationTable::Clear() {
    loaded = false;
    Release(animations);
}

// Clear runs first, so any failed parse leaves the table empty and unloaded. Rows build in a local
// vector that is moved in only at the end.
bool AnimationTable::Decode(std::string_view bytes) {
    Clear();
    TableReader in = TableReader::Plain(bytes);

    uint32_t count = 0;
    if (!in.ReadCount(kAnimationBytes, count)) return false;
    std::vector<Animation> read(count);
    std::vector<int32_t> ids;
    ids.reserve(count);
    for (Animation& animation : read) {
        animation.id = in.ReadI32();
        animation.eightFacings = in.ReadU32() != 0;
        animation.secondFlag = in.ReadU32() != 0;
        animation.numberA = in.ReadI32();
        animation.numberB = in.ReadI32();
        animation.numberC = in.ReadI32();
        // One check covers all six reads. A negative id rejects the whole table, not just this
        // animation.
        if (!in.Ok() || animation.id < 0) return false;
        ids.push_back(animation.id);
        const size_t facings = animation.eightFacings ? 8 : 1;

        uint32_t sequences = 0;
        if (!in.ReadCount(kSequenceBytes, sequences)) return false;
        animation.sequences.resize(sequences);
        for (AnimationSequence& sequence : animation.sequences) {
            uint32_t length = 0;
            if (!in.ReadCount(1, length)) return false;
            sequence.name = in.ReadText(length);
            sequence.firstFlag = in.ReadU32() != 0;
            sequence.secondFlag = in.ReadU32() != 0;
            sequence.frameTime = in.ReadI32();
            sequence.numberD = in.ReadI32();
            uint32_t frames = 0;
            // Each frame needs four bytes per facing. With eight facings and 10 frames, 80 values
            // follow, stored facing by facing.
            if (!in.Ok() || !in.ReadCount(4 * facings, frames)) return false;
            sequence.frameCount = static_cast<int32_t>(frames);
            sequence.frames.resize(frames * facings);
            for (int32_t& value : sequence.frames) value = in.ReadI32();
        }
    }
    // A duplicate id or any trailing byte rejects the table even though every record parsed.
    if (!AllDistinct(ids) || !in.AtEnd()) return false;

    animations = std::move(read);
    loaded = true;
    return true;
}

const AnimationTable& Animations() {
    static AnimationTable table;
    return Refreshed(table, kAnimationsTable);
}

// The values are indexed as frame + frameCount × facing. With frameCount 10, frame 3 at facing 2
// reads frames[23]. Only the first sequence with the name is tried, and a frame beyond its count
// gives -1 rather than a later sequence.
int32_t FrameOf(const Animation& animation, std::string_view name, int32_t frame, int32_t facing) {
    const int32_t facings = animation.eightFacings ? 8 : 1;
    if (frame < 0 || facing < 0 || facing >= facings) return -1;
    for (const AnimationSequence& sequence : animation.sequences) {
        if (sequence.name != name) continue;
        const int64_t at = frame + static_cast<int64_t>(sequence.frameCount) * facing;
        if (frame < sequence.frameCount && at < static_cast<int64_t>(sequence.frames.size()))
            return sequence.frames[static_cast<size_t>(at)];
        return -1;
    }
    return -1;
}

int32_t ItemShape(int32_t item, std::string_view name, int32_t frame, int32_t facing) {
    const ItemRecord record(item);
    if (!record.present) return -1;
    // An animated item's icon is used as an animation id, and any other item's icon as a tile
    // number.
    if (record.animated) {
        const Animation* animation = FindById(Animations().animations, record.icon);
        return animation == nullptr ? -1 : FrameOf(*animation, name, frame, facing);
    }
    const TileRecord tile(record.icon);
    return tile.present ? tile.shape : -1;
}

}  // namespace ashen::data
