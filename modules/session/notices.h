// Notices: short texts that any module hands over for the player to see at
// once. They wait in the queue below until the Notices module takes them at
// its tick and shows them, a few at a time, at the top of the game's picture.
// Game's thread only: posting happens inside module operations, which the
// host serialises, so the queue has no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace ashen::notices {

inline constexpr size_t kMostPending = 20;
inline constexpr size_t kMostRecent = 20;
inline constexpr size_t kMostShown = 5;
// Where the stack of notices stands below the top of the picture.
inline constexpr float kTop = 46.0f;

// Posted and not yet taken, oldest first; never more than kMostPending.
extern std::vector<std::string> g_pending;
// The last kMostRecent texts posted since the library started, oldest first.
extern std::vector<std::string> g_recent;

// Posts a notice: the oldest waiting one goes when 20 wait already.
void Post(const std::string& text);

// One notice on screen, taken at `shownAt` (ms since start).
struct Shown {
    std::string text;
    uint64_t shownAt = 0;
};

// How long a notice stays for the setting `seconds`: at least 2 s.
uint64_t LifeMs(int32_t seconds);
// Takes every waiting text, leaving none.
std::vector<std::string> TakePending();
// The taken texts go on screen at `now` behind those shown; then the oldest
// go while more than five show, and every one older than its life.
void Show(std::deque<Shown>& showing, std::vector<std::string> taken, uint64_t now, int32_t seconds);
// How strongly a notice shows at `now`: fully until its last second, then
// fading to nothing; 0..1.
float Fade(const Shown& shown, uint64_t now, int32_t seconds);

}  // namespace ashen::notices
