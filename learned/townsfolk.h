// Learned townsfolk: the bankers and merchants of the game world, where they
// stand, how often they opened the bank or their shop, and what the shop
// sells (its wares) and pays for (its takes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/nested_lists.h"
#include "learned/store.h"

namespace townsfolk {

inline constexpr size_t kMostWares = 150;
inline constexpr size_t kMostTakes = 80;

struct Person {
    int32_t serial = 0;  // names the row within the run; never stored
    std::string name;
    std::string type;  // the key name of the person's type; may be empty
    int32_t map = -1;
    int32_t x = 0;
    int32_t y = 0;
    bool standKnown = false;
    int32_t standX = 0;  // the character's tile when the person last opened something
    int32_t standY = 0;
    bool isBanker = false;
    bool isMerchant = false;
    int32_t bankOpened = 0;
    int32_t shopOpened = 0;
    int32_t refused = 0;  // trips in a row on which the person opened nothing
    bool refusing = false;
    int64_t seen = 0;
    std::string shop;  // the shop window's title
    bool sells = false;
    bool buys = false;
    bool forGold = true;
    int32_t currency = 0;  // the currency of a shop that does not trade for gold
    int64_t waresAt = 0;
    std::vector<Ware> wares;
    std::vector<Ware> takes;
};

void PersonFields(ashen::record::Fields& fields, Person& person);
bool SamePerson(const Person& a, const Person& b);
bool PersonLessUsed(const Person& a, const Person& b);
// Refuses a person without a name or trade; cuts over-long lists with a log
// line and gives the row its serial.
bool KeepPerson(Person& person);
void MergePerson(Person& kept, const Person& taken);
ashen::learned::Options<Person> StoreOptions();

}  // namespace townsfolk

extern template class ashen::learned::Store<townsfolk::Person>;

namespace townsfolk {

inline ashen::learned::Store<Person> g_store{StoreOptions()};
inline std::vector<Person>& g_people = ashen::learned::ReservedRows(g_store, 500);
inline int32_t g_nextSerial = 1;
// Comma-separated name fragments that mark a banker and a merchant.
inline std::string g_bankerKinds = "Banker";
inline std::string g_merchantKinds = "Shopkeep, Merchant, Vendor";
// The last person learned, for the recorder's page.
inline std::string g_learnedLast;

// The kept row of that person, found near the tile or added, after updating
// its tile, type and time seen. Null only for a store without room.
Person* NotePerson(int32_t map, const std::string& name, const std::string& type, int32_t x, int32_t y,
                   int64_t when);
// 0 neither, 1 banker, 2 merchant.
int32_t KindOf(const std::string& typeName, const std::string& name);
// The cheapest ware matching one of the patterns, the first among equals;
// null when none matches.
const Ware* CheapestWare(const Person& person, const std::vector<std::string>& patterns);

}  // namespace townsfolk
