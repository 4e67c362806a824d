// TownsfolkRecorder ("Shops and Banks"): learns where the bankers and the
// merchants stand and what the shops sell, by walking past them, by who
// opened the bank or a shop, and from the shop's listing messages, into the
// Townsfolk store. A registered module, not listed in the sidebar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "learned/townsfolk.h"

namespace ashen::townsfolk_recorder {

inline constexpr size_t kEditSize = 160;
inline constexpr int64_t kHighestPrice = 100000000000;

// "2 bankers, 5 merchants known" over the rows: a row may count in both.
std::string StatusText(const std::vector<townsfolk::Person>& rows);
// What the shop's window offered, as the completion line and the last
// learned text tell it.
std::string CompletionLine(const townsfolk::Person& row, const std::string& mapName);
std::string LearnedShopText(const townsfolk::Person& row, const std::string& mapName);
// Keeps the shop's wares whose lower-cased names are in `listed`, in order.
void KeepListed(std::vector<townsfolk::Ware>& wares, const std::vector<std::string>& listedLower);
// The shop trades for gold: type byte 0 and the currency 0 or the gold coin.
bool ForGold(uint8_t kind, uint32_t currency);

// Whether the keeper of the open shop is a row of the store, while the
// recorder records; PriceBookModule asks it.
bool ShopKeeperKnown();

}  // namespace ashen::townsfolk_recorder
