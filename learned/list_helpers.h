// Small helpers of the pages that list learned rows: how long ago a time
// was, where a place lies from the player, and what a thing is worth in gold
// with the table of the client's listed costs behind it. The row-pointer
// lists of the pages are `RowPointers` (learned/views.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/data/record_file.h"

namespace ashen::learned::views {

// "just now", "N min ago", "N h ago", "N days ago"; "-" for a time unset or
// in the future. Both in Unix seconds.
std::string TimeAgo(int64_t time, int64_t now);
// "N tiles away (x, y)" on the player's map while in the world, else the
// map's name and " (x, y)".
std::string WhereText(int32_t map, int32_t x, int32_t y);
// Gold is worth 1; else the price a merchant was seen paying, else the
// client's listed cost; 0 when none is known.
double ItemWorth(const std::string& name);
// Lower-cased names, then descriptions no record bears as its name, to the
// listed cost of their first record.
std::map<std::string, double> ListedCosts(const data::RecordFile& table);

}  // namespace ashen::learned::views
