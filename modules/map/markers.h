// Markers ("Enemy markers"): over the game's own view, a frame round the
// player's attack target and over every enemy its name, level and a health
// bar, orange when it is dangerous; its settings of what counts as dangerous
// are the shared danger rules.
#pragma once

#include <cstdint>
#include <string>

#include "modules/combat/danger.h"

namespace ashen::markers {

inline constexpr uint32_t kTargetFrame = 0xFF3CC8FF;
inline constexpr uint32_t kOwnTile = 0xC8FFFFFF;
inline constexpr uint32_t kLabel = 0xFFFFFFFF;
inline constexpr uint32_t kTargetLabel = 0xFF6EDCFF;
inline constexpr uint32_t kDangerLabel = 0xFF5A8CFF;
inline constexpr uint32_t kShadow = 0xDC000000;
inline constexpr uint32_t kBarBack = 0xB4000000;
inline constexpr uint32_t kBarFill = 0xFF3C3CD2;

// What the page's settings put into the shared danger rules.
struct Switches {
    bool target = true;
    bool enemies = true;
    bool colourByDanger = true;
    bool cautionLevels = true;
    int levelsAbove = 3;
    bool warnPoisonAndDisease = true;
    bool cautionBosses = true;
};

// Writes the four rules the markers' settings hold; the others stay.
void SetRules(const Switches& switches, danger::Rules& rules);

// How one rating is marked.
struct Mark {
    bool marked = false;
    bool frame = false;
    bool label = false;  // the label and the health bar
    std::string text;
    uint32_t colour = kLabel;
    bool bar = false;
    float fill = 0.0f;  // 0..1
};
Mark MarkOf(const danger::Rating& rating, int32_t target, const Switches& switches);
// The slider's format: "any number of" at 0, else "%d or more".
const char* LevelsFormat(int value);

}  // namespace ashen::markers
