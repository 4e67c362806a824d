// PlayersRecorder ("Players"): once a second, the other players on the
// player's map go into the Known Players store, with when and where they were
// seen and how often they came into view; the user's label, tell wish and
// note stand beside each row. A notice tells of a marked player coming into
// view.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "learned/players.h"

namespace ashen::players_recorder {

inline constexpr int64_t kPassEveryMs = 1000;
inline constexpr int64_t kArrivalGapMs = 60000;

// "contest_seconds" kept within 5..300.
int ClampContestSeconds(int value);
// "not watching; " when off, then "57 remembered, 2 in view".
std::string StatusText(bool recording, size_t rows, size_t inView);
// "Bren came into view - friend: owes me a sword".
std::string ArrivalText(const players::Player& row);
// The row's notice is wanted: its own tell flag, or the switch of its label.
bool ToBeTold(const players::Player& row, const std::array<bool, 4>& tellLabel);

namespace detail {
// The switches per label and the in-view entries as at the library's start.
void Forget();
}  // namespace detail

}  // namespace ashen::players_recorder
