// The SDK Status page's texts and choices: milliseconds as the page prints
// them, the status text, the frame line, and which modules the page lists
// and in which order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/host/cost.h"
#include "core/host/status.h"

namespace sdkstatus {

// "%.3f" below 0.1, "%.2f" below 10, "%.0f" from 10: 0.0999 gives 0.100,
// 9.999 gives 10.00, 12.6 gives 13.
std::string FormatMs(double ms);
// "s" unless the count is exactly 1.
const char* Plural(uint64_t count);
// Empty for 0, "1 thing is not in order", "N things are not in order".
std::string StatusText(size_t count);
// "Usually ... ms a frame; the worst of these ten minutes ... ms; N frames a
// second", with the log's ten-minute average in the middle once there is one.
std::string FrameLine(const ashen::internal::FrameCostView& frame);
// A module that takes time: a usual tick and drawing of 0.01 ms or more
// together, or a worst tick or drawing of 1 ms or more.
bool TakesTime(const ashen::internal::ModuleCostView& cost);
// The modules by their usual tick and drawing together, most first; equal
// ones in host order.
void SortByCost(std::vector<ashen::internal::CostRow>& rows);
// The parts of the SDK by their usual time, most first; equal ones in order.
void SortByCost(std::vector<ashen::internal::SectionCostRow>& rows);

}  // namespace sdkstatus
