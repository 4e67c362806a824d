// What the target frame decides, apart from its drawing: the text and fill
// of a bar, and the lines of knowledge shown under a creature's health bar
// (its summary, what it resists, how much it resists the weapon in hand, its
// traits and its three dearest drops).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lore/lore.h"

namespace ashen::targetframe {

// How a line is drawn.
enum LineKind : int32_t { Plain = 0, Grey = 1, Highlighted = 2 };

struct Line {
    std::string text;
    int32_t kind = Plain;
};

struct Bar {
    float fill = 0.0f;  // 0..1
    std::string text;   // "%d / %d", or "?" when the maximum is below 1
};
Bar BarOf(int32_t value, int32_t maximum);

// The traits of a kind: "Boss", "Berserks", "Social", "Skinnable",
// "Tamable", joined by ", "; it berserks by the game's own mark when the
// game's data has it, else by the bestiary's flag.
std::string TraitsText(const lore::Creature& creature);
// The lines that have something to say, in order; `weaponKind` is the
// damage kind of the weapon in hand (-1: none known).
std::vector<Line> KnowledgeLines(const lore::Creature& creature, int32_t weaponKind);

}  // namespace ashen::targetframe
