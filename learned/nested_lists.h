// The nested lists that learned rows carry: a monster's drops and a
// merchant's wares and takes. Each list is kept as one nested-list text
// ("record:1|" and the rows' texts); the readers also take the older form
// without the marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"

namespace droprates {

struct Drop {
    std::string name;
    int32_t corpses = 0;   // on how many corpses of the monster it was found
    int64_t quantity = 0;  // how many in all
};

void DropFields(ashen::record::Fields& fields, Drop& drop);
// Replaces drops with the list that the text holds.
void ReadDrops(const std::string& text, std::vector<Drop>& drops);

}  // namespace droprates

namespace townsfolk {

struct Ware {
    std::string name;
    int64_t price = 0;  // hundredths of gold
};

void WareFields(ashen::record::Fields& fields, Ware& ware);
// Replaces wares with the list that the text holds; takes tells the list
// under "t" from the wares under "w" (it matters for the older form only).
void ReadWares(const std::string& text, std::vector<Ware>& wares, bool takes);

}  // namespace townsfolk
