// The system's own settings (the Window module, page "Settings"): the values
// of its section as they load, with their bounds, how they are written back,
// the order in which they reach the core, and the status text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ashen {
class Config;
}

namespace windowsettings {

// The keys that may open the menu, in the order of the page's list: Insert,
// Home, End, Page Up, Page Down, Pause, Scroll Lock, the key left of 1, F1
// to F12.
inline constexpr std::array<int32_t, 20> kMenuKeys = {45,  36,  35,  33,  34,  19,  145, 192, 112, 113,
                                                      114, 115, 116, 117, 118, 119, 120, 121, 122, 123};
inline constexpr std::array<const char*, 4> kScaleLabels = {"Normal", "2 x bigger", "3 x bigger", "4 x bigger"};

struct Values {
    int32_t scale = 1;
    int32_t backgroundFps = 0;
    bool confirmClose = false;
    int32_t versionTag = 4;
    bool autoReload = true;
    int32_t menuKey = 45;
    int32_t hideKey = 0;  // 0: none
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
};

bool IsMenuKey(int32_t key);
// The section's values, each brought within its bounds; a key that is
// absent gives its default.
Values Load(const ashen::Config& section);
// The game window's client size when it can be had (a framed window), else
// the remembered one; then every value as an integer.
void Save(ashen::Config& section, Values& values);
// Hands the values to the window glue, the build watch and the overlay in
// this order: scale, background frame cap, close question, version tag,
// auto reload, menu key; with `size` last the game window's size.
void HandOver(const Values& values, bool size);
// "picture at scale N", "scale N asked for, M in use" or empty.
std::string StatusText(int32_t asked, int32_t inUse);

}  // namespace windowsettings
