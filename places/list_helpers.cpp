#include "places/list_helpers.h"

#include <vector>

#include "core/text/text.h"
#include "learned/pricebook.h"
#include "learned/townsfolk.h"
#include "places/tile.h"

namespace ashen::places {

namespace {

char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The person offered the row's price: the take of that name pays the
// selling price, or the cheapest ware of that name asks the buying price.
bool Offered(const townsfolk::Person& person, const pricebook::Entry& entry, const std::string& lowerName) {
    if (entry.sell > 0) {
        for (const townsfolk::Ware& take : person.takes) {
            if (text::Lower(take.name) == lowerName) return take.price == entry.sell;
        }
        return false;
    }
    const townsfolk::Ware* ware = townsfolk::CheapestWare(person, {"=" + lowerName});
    return ware && ware->price == entry.buy;
}

}  // namespace

bool SearchMatches(const char* text, size_t length, const std::string& word) {
    if (word.empty()) return true;
    if (!text || length < word.size()) return false;
    const size_t last = length - word.size();
    for (size_t start = 0; start <= last; ++start) {
        size_t i = 0;
        while (i < word.size() && LowerByte(text[start + i]) == word[i]) ++i;
        if (i == word.size()) return true;
    }
    return false;
}

LinkTarget MerchantPlace(const pricebook::Entry& entry) {
    LinkTarget target;
    target.text = entry.name;
    const std::string& merchant = entry.sell > 0 ? entry.sell_shop : entry.buy_shop;
    const std::string lowerName = text::Lower(entry.name);
    for (const townsfolk::Person& person : townsfolk::g_store.m_rows) {
        if (!person.forGold) continue;
        const std::string& title = person.shop.empty() ? person.name : person.shop;
        if (title != merchant || !Offered(person, entry, lowerName)) continue;
        target.map = person.map;
        const bool atStand = person.standKnown && nav::Distance({person.standX, person.standY}, {person.x, person.y}) < 7;
        target.x = atStand ? person.standX : person.x;
        target.y = atStand ? person.standY : person.y;
        target.text = entry.name + " at " + person.name;
        break;
    }
    return target;
}

}  // namespace ashen::places
