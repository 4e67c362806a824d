// PriceBookModule: books the prices that shops ask and pay, from the shop
// listings the server sends, when the shop's keeper is no merchant the
// townsfolk recorder knows ("Prices of unknown origin", learned/pricebook.h).
// It is not registered with the host: the Knowledge module hosts its one
// instance (Instance) and passes it the host's load, save, message and page
// calls. The thing information text of the Knowledge prices page lives here
// too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/net/decoders.h"
#include "core/sdk.h"

namespace price_book {

inline constexpr int64_t kHighestPrice = 100000000000;
// The type of the gold coin; a shop of currency 0 or this one trades for gold.
inline constexpr uint32_t kGoldCoin = 119;

// Whether the townsfolk recorder knows the keeper of the open shop as a
// merchant, whose listings it books itself. Until that recorder is built
// nobody is known (null answers false); tests set it.
inline std::function<bool()> g_shopKeeperKnown;

// The open shop as a listing is booked against it.
struct Shop {
    int32_t kind = 0;       // ashen::game::ShopKind
    uint32_t currency = 0;  // the coin it takes; 0 none set
};
// A listing worth booking: a price of 1 to 100,000,000,000 hundredths, a
// number or the offered flag, and a shop that is no PvP shop and trades for
// gold.
bool Bookable(const ashen::net::SetItem& listing, const Shop& shop);
// A price in gold pieces: "12345.67", "5", "0.05".
std::string PriceText(int64_t hundredths);
// The log line of a better price booked, without line breaks.
std::string BookedLine(const std::string& thing, int64_t hundredths, const std::string& shop);

// ---- thing information

inline constexpr int32_t kNamesPerFrame = 6;
inline constexpr size_t kMonstersShown = 6;

// One monster of the built-in bestiary that drops a thing.
struct Dropper {
    std::string name;
    int32_t level = 0;
};
// What is known of a thing: its listed value (-1: the game's data has no
// such item), the monsters that drop it (lowest level first, at most 6, of
// `monsterCount` in all) and the crafting skills whose recipes take it, each
// once, in recipe order, joined by ", ".
struct ThingInfo {
    int32_t listedValue = -1;
    std::vector<Dropper> monsters;
    int32_t monsterCount = 0;
    std::string skills;
};
// What the built-in monster and recipe tables say of the name (any case,
// but only in full); the listed value is the caller's.
ThingInfo ComputeThingInfo(const std::string& name, int32_t listedValue);
// New names worked out in one overlay frame: six, counted afresh whenever
// the frame count changes.
struct FrameBudget {
    int frame = -1;
    int left = 0;
    // True, and one fewer left, when another name may be worked out in frame
    // `frameCount`.
    bool Take(int frameCount);
};
// The drop line: "Dropped by: a (level 3), b (level 5)" or, beyond six,
// "Dropped by, lowest level first: ... and 3 more"; empty without monsters.
std::string DroppersLine(const ThingInfo& info);
// "A material in: Sewing, Alchemy"; empty without skills.
std::string SkillsLine(const ThingInfo& info);

}  // namespace price_book

class PriceBookModule : public ashen::Module {
public:
    // The one instance, made on first use; the Knowledge module hosts it.
    static PriceBookModule& Instance();
    // The tooltip of a thing's name hovered in a list of prices: its listed
    // value, the monsters that drop it and the skills that take it. What a
    // name gives is worked out once; at most six new names a frame.
    static void ThingInfoText(const std::string& name);

    const char* Title() override { return "Prices"; }
    const char* Name() override { return "Prices"; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_record; }
    void Switch(bool on) override { m_record = on; }
    void OnLoad(ashen::Config& section) override;
    void OnSave(ashen::Config& section) override;
    void OnMessage(const ashen::net::Message& message) override;
    // The Knowledge prices page.
    void OnMenu() override;

private:
    bool m_record = true;
};
