// The shop window the client opens when the player talks to a merchant: a
// normal shop or a PvP shop, its title and currency, its ware lists and a few
// further fields.
//
// Game's thread only. The window is read at each call, never kept; a hidden
// window or one of any other class counts as no shop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen::game {

enum ShopKind : int32_t { NoShop = 0, NormalShop = 1, PvPShop = 2 };

struct ShopWare {
    int32_t index = -1;  // the position in its list; -1 for none
    uint32_t entryId = 0;
    int32_t typeId = 0;
    std::string name;
    double price = 0.0;
    int32_t number = 0;
    bool flag = false;
};

struct ShopOtherEntry {
    bool flag = false;
    uint32_t entryId = 0;
    int32_t typeId = 0;
    int32_t number = 0;
    double price = 0.0;
};

bool ShopOpen();
int32_t OpenShopKind();
std::string ShopName();
uint32_t ShopCurrencyType();
// The wares of a ware list object, at most 64, each named by its type.
std::vector<ShopWare> ReadShopList(uintptr_t list);
// The normal shop's list, or the PvP shop's.
std::vector<ShopWare> ShopWares();
// A normal shop's second list; empty for a PvP shop.
std::vector<ShopWare> ShopSecondWares();
// The first ware of ShopWares of that type; index -1 when there is none.
ShopWare ShopWareByType(int32_t typeId);
// The price in single precision times the count, truncated toward zero.
int64_t ShopWareValue(const ShopWare& ware, int32_t count);
uint32_t ShopWindowNumber();
int64_t ShopWindowAmount();
bool ShopWindowFlag();
bool NormalShopFlag();
std::vector<ShopOtherEntry> ShopOtherList();
uint32_t ShopOtherListNumber();
// Whether the window's control 0x7A00 is hidden; false without one.
bool ShopControlHidden();

}  // namespace ashen::game
