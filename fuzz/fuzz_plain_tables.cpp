// Fuzzes the decoders of the plain typed files: feats, animations, palettes,
// colour tables and the word list, then the lookups over what they decoded.
// The first byte picks the decoder; the rest is the file. No single
// allocation may exceed a small allowance plus eight bytes per byte of input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/animation_table.h"
#include "core/data/feat_table.h"
#include "core/data/palette_tables.h"
#include "core/data/profanity_table.h"
#include "fuzz/allocation_limit.h"

namespace {

using namespace ashen::data;

// Traps on a failed check so the fuzzer records the input as a crash.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void Feats(std::string_view file) {
    FeatTable table;
    const bool ok = table.Decode(file);
    // A failed decode must leave the table marked unloaded and hold neither feats nor groups.
    Check(ok == table.loaded && (ok || (table.feats.empty() && table.groups.empty())));
    for (const FeatGroup& group : table.groups) {
        // Each group is found again by its own key, and every feat an entry lists must exist in
        // the decoded feats.
        Check(FindById(table.groups, group.key) != nullptr);
        for (const FeatGroupEntry& entry : group.entries)
            for (int32_t feat : entry.feats) Check(FindById(table.feats, feat) != nullptr);
    }
}

void Animations(std::string_view file) {
    AnimationTable table;
    const bool ok = table.Decode(file);
    Check(ok == table.loaded && (ok || table.animations.empty()));
    size_t frames = 0;
    for (const Animation& animation : table.animations) {
        // Sequences of eight-facing animations store eight frames per frame count, others one; a
        // count of 5 with eight facings needs 40 frames.
        const int32_t facings = animation.eightFacings ? 8 : 1;
        for (const AnimationSequence& sequence : animation.sequences) {
            frames += sequence.frames.size();
            Check(sequence.frames.size() == static_cast<size_t>(sequence.frameCount) * static_cast<size_t>(facings));
            // Facing runs one past the last, and each sequence is looked up at its last frame and
            // one beyond, so FrameOf must cope with indices just out of range.
            for (int32_t facing = 0; facing <= facings; ++facing) {
                (void)FrameOf(animation, sequence.name, sequence.frameCount - 1, facing);
                (void)FrameOf(animation, sequence.name, sequence.frameCount, facing);
            }
        }
    }
    // Each decoded frame must account for at least four bytes of the file; 10 frames need 40
    // bytes.
    Check(frames * 4 <= file.size());
}

void Palettes(std::string_view file) {
    PaletteTable table;
    const bool ok = table.Decode(file);
    Check(ok == (file.size() == kPaletteFileBytes) && table.palettes.size() == (ok ? kPaletteCount : 0));
    (void)PaletteAt(table, 255);
    ColorTable colours;
    Check(colours.Decode(file) == (file.size() == kColorFileBytes));
}

void Words(std::string_view file) {
    // Seeded with a word so a failed decode is seen to clear the list.
    std::vector<std::string> words = {"stale"};
    const bool ok = DecodeWordList(file, words);
    // On success three words mean a 148-byte file; on failure the list must be empty.
    Check(ok ? file.size() == 4 + 48 * words.size() : words.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte.
    if (size == 0) return 0;
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const fuzz::AllocationLimit limit(file.size(), 8);
    switch (data[0] % 4) {
    case 0: Feats(file); break;
    case 1: Animations(file); break;
    case 2: Palettes(file); break;
    default: Words(file); break;
    }
    return 0;
}
