// The built-in notes of where quest people and trainers stand, from the
// makers' own visits and from community writings. Its rows come from
// data/quest_notes.tsv, which the build turns into this table.
#pragma once

#include <cstdint>
#include <span>

namespace ashen::places {

struct QuestNote {
    const char* name;  // as the game writes it
    int16_t map;
    int16_t x;
    int16_t y;
    int16_t radius;      // tiles of uncertainty around the spot
    const char* text;    // how the place is known
    const char* letter;  // one letter: how sure the row is ('a', 'e', 'n' or 'w')
};

// The rows in their fixed order, read only. Tests put a table of their own
// in its place.
extern std::span<const QuestNote> g_questNoteRows;

}  // namespace ashen::places
