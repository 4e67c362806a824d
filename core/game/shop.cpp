/*
 * Reads the open shop window from client memory on every call. OpenShop finds the window, rejects
 * one that is hidden or whose class word matches neither shop class, and reports its kind; every
 * public reader starts from it, so each returns its empty value when no shop is open. Ware lists
 * are list objects with a count and fixed-stride entries: ListLength caps the count, Entry
 * computes each entry's address, and ReadWare and ShopOtherList read fields at offsets inside an
 * entry. Nothing is cached, so two calls may see different windows.
 */
#include "core/game/shop.h"

#include <cmath>

#include "core/game/addresses.h"
#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/game/objects.h"

namespace ashen::game {

namespace {

// The open shop window and its kind; 0 when no shop is open.
uintptr_t OpenShop(int32_t* kind = nullptr) {
    if (!GameState()) return 0;
    const uintptr_t window = ReadPointer(Addresses.pShopBox);
    // A window that exists but has its hidden word set counts as closed, the same as a missing
    // one.
    if (!window || Read<uint32_t>(window + kWindowHidden) != 0) return 0;
    const uintptr_t type = Read<uint32_t>(window + kWindowClass);
    // Each match also needs the class address to be known, so an unset address of 0 can never
    // match a class word of 0.
    const bool normal = Addresses.vtNormalShop && type == Addresses.vtNormalShop;
    const bool pvp = Addresses.vtPvPShop && type == Addresses.vtPvPShop;
    if (!normal && !pvp) return 0;
    // If both class addresses are equal and match, the window is reported as PvP, because normal
    // is chosen only when pvp is false.
    if (kind) *kind = normal && !pvp ? NormalShop : PvPShop;
    return window;
}

// The open shop when it is a normal one; 0 otherwise.
uintptr_t OpenNormalShop() {
    int32_t kind = NoShop;
    const uintptr_t window = OpenShop(&kind);
    return kind == NormalShop ? window : 0;
}

// The list object of the open shop's first ware list.
uintptr_t FirstWareList() {
    int32_t kind = NoShop;
    const uintptr_t window = OpenShop(&kind);
    if (!window) return 0;
    // Normal and PvP shops keep their first ware list at different offsets in the window.
    return ReadPointer(window + (kind == NormalShop ? kShopWares : kShopPvPWares));
}

// The number of entries to read from a list object: min(count, 64); 0 for none.
int ListLength(uintptr_t list) {
    if (!list) return 0;
    const int32_t count = Read<int32_t>(list + kWareCount);
    // A zero or negative count gives 0. A count of 100 gives kMostWares and a count of 7 gives 7,
    // so every loop over a list stays bounded.
    return count <= 0 ? 0 : count < kMostWares ? count : kMostWares;
}

// Entries lie back to back from kWareEntries, kWareStride bytes each: entry 2 is at kWareEntries +
// 2 * kWareStride. The index is not checked here; callers keep it below ListLength.
uintptr_t Entry(uintptr_t list, int i) { return list + kWareEntries + kWareStride * static_cast<uintptr_t>(i); }

ShopWare ReadWare(uintptr_t list, int i) {
    const uintptr_t entry = Entry(list, i);
    ShopWare ware;
    ware.index = i;
    ware.entryId = Read<uint32_t>(entry + kWareId);
    ware.typeId = Read<int32_t>(entry + kWareType);
    // The display name comes from the type definition, not from the entry itself.
    ware.name = TypeDefName(ware.typeId);
    ware.price = Read<float>(entry + kWarePrice);
    ware.number = Read<int32_t>(entry + kWareNumber);
    ware.flag = Read<uint32_t>(entry + kWareFlag) != 0;
    return ware;
}

}  // namespace

bool ShopOpen() { return OpenShop() != 0; }

int32_t OpenShopKind() {
    int32_t kind = NoShop;
    OpenShop(&kind);
    return kind;
}

std::string ShopName() {
    const uintptr_t window = OpenShop();
    return window ? ReadText(window + kShopTitle, kShopTitleMost) : std::string();
}

uint32_t ShopCurrencyType() {
    const uintptr_t window = OpenShop();
    return window ? Read<uint32_t>(window + kShopCurrency) : 0;
}

std::vector<ShopWare> ReadShopList(uintptr_t list) {
    std::vector<ShopWare> wares;
    const int n = ListLength(list);
    for (int i = 0; i < n; ++i) wares.push_back(ReadWare(list, i));
    return wares;
}

std::vector<ShopWare> ShopWares() { return ReadShopList(FirstWareList()); }

std::vector<ShopWare> ShopSecondWares() {
    const uintptr_t window = OpenNormalShop();
    return window ? ReadShopList(ReadPointer(window + kShopSecondWares)) : std::vector<ShopWare>();
}

ShopWare ShopWareByType(int32_t typeId) {
    const uintptr_t list = FirstWareList();
    const int n = ListLength(list);
    for (int i = 0; i < n; ++i)
        if (Read<int32_t>(Entry(list, i) + kWareType) == typeId) return ReadWare(list, i);
    return ShopWare{};
}

int64_t ShopWareValue(const ShopWare& ware, int32_t count) {
    // The price is narrowed to float before the multiply, so large prices lose precision. Price
    // 2.5 and count 3 give 7.5, which truncates to 7.
    const float value = static_cast<float>(ware.price) * static_cast<float>(count);
    // Converting NaN to an integer has no defined result, so NaN maps to 0.
    if (std::isnan(value)) return 0;
    // Values beyond 64 bits stop at the largest.
    if (value >= 9.2233720368547758e18f) return INT64_MAX;
    if (value <= -9.2233720368547758e18f) return INT64_MIN;
    return static_cast<int64_t>(value);
}

uint32_t ShopWindowNumber() {
    const uintptr_t window = OpenShop();
    return window ? Read<uint32_t>(window + kShopNumber) : 0;
}

int64_t ShopWindowAmount() {
    const uintptr_t window = OpenShop();
    // The window holds a signed 32-bit amount, widened to 64 bits for the caller.
    return window ? Read<int32_t>(window + kShopAmount) : 0;
}

bool ShopWindowFlag() {
    const uintptr_t window = OpenShop();
    return window && Read<uint8_t>(window + kShopFlag) != 0;
}

bool NormalShopFlag() {
    const uintptr_t window = OpenNormalShop();
    return window && Read<uint8_t>(window + kShopNormalFlag) != 0;
}

std::vector<ShopOtherEntry> ShopOtherList() {
    std::vector<ShopOtherEntry> entries;
    const uintptr_t window = OpenShop();
    // This list is read for either shop kind, with the same stride and count cap as the ware
    // lists, but each entry's flag comes from kWareOtherFlag.
    const uintptr_t list = window ? ReadPointer(window + kShopOtherList) : 0;
    const int n = ListLength(list);
    for (int i = 0; i < n; ++i) {
        const uintptr_t entry = Entry(list, i);
        entries.push_back({Read<uint32_t>(entry + kWareOtherFlag) != 0, Read<uint32_t>(entry + kWareId),
                           Read<int32_t>(entry + kWareType), Read<int32_t>(entry + kWareNumber),
                           Read<float>(entry + kWarePrice)});
    }
    return entries;
}

uint32_t ShopOtherListNumber() {
    const uintptr_t window = OpenShop();
    const uintptr_t list = window ? ReadPointer(window + kShopOtherList) : 0;
    return list ? Read<uint32_t>(list + kWareListNumber) : 0;
}

bool ShopControlHidden() {
    const uintptr_t window = OpenShop();
    uintptr_t control = window ? ReadPointer(window + kShopControls) : 0;
    // Walks the window's child controls as a chain linked through kWindowNext. The walk stops at a
    // null link or after kMostChildren steps, so a chain that loops cannot hang the game thread.
    for (int n = 0; control && n < kMostChildren; ++n) {
        if (Read<uint32_t>(control + kWindowControlId) == kShopHiddenControlId)
            return Read<uint32_t>(control + kWindowHidden) != 0;
        control = ReadPointer(control + kWindowNext);
    }
    return false;
}

}  // namespace ashen::game
