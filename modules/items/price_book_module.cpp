// PriceBookModule: books shop listings (server message 32) into the price
// book; the thing information tooltip of the prices page.
#include "modules/items/price_book_module.h"

#include <imgui.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>

#include "core/data/item_kinds.h"
#include "core/data/records.h"
#include "core/data/tables.h"
#include "data/monster_tables.h"
#include "core/game/shop.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/text/text.h"
#include "learned/pricebook.h"
#include "learned/shop_thing_name.h"
#include "learned/townsfolk.h"
#include "modules/bestiary/knowledge.h"

namespace price_book {

bool Bookable(const ashen::net::SetItem& listing, const Shop& shop) {
    // A price of 0, or one above kHighestPrice, is never booked.
    if (listing.price < 1 || listing.price > static_cast<uint64_t>(kHighestPrice)) return false;
    // A listing with a count of 0 is booked only when it is marked listed.
    if (listing.count == 0 && !listing.listed) return false;
    if (shop.kind == ashen::game::PvPShop) return false;
    // Only shops whose currency is 0 or gold coin are booked, so every booked price is in the same
    // currency.
    return shop.currency == 0 || shop.currency == kGoldCoin;
}

std::string PriceText(int64_t hundredths) {
    char text[32];
    // Prices are in hundredths: 1200 gives "12", 1250 gives "12.50" and 1205 gives "12.05".
    if (hundredths % 100 == 0)
        std::snprintf(text, sizeof text, "%" PRId64, hundredths / 100);
    else
        std::snprintf(text, sizeof text, "%" PRId64 ".%02" PRId64, hundredths / 100, hundredths % 100);
    return text;
}

std::string BookedLine(const std::string& thing, int64_t hundredths, const std::string& shop) {
    return ashen::text::OneLine("Prices: " + thing + ", " + PriceText(hundredths) + " gold at " + shop +
                                " (merchant not identified)");
}

ThingInfo ComputeThingInfo(const std::string& name, int32_t listedValue) {
    ThingInfo info;
    info.listedValue = listedValue;
    const std::string lower = ashen::text::Lower(name);
    for (const ashen::lore::BuiltInRow& row : ashen::lore::g_bestiary) {
        for (const ashen::lore::DropRow& drop : ashen::lore::DropsOf(row)) {
            // Names are matched ignoring case; the break counts each monster once even when the
            // thing appears in several of its drops.
            if (ashen::text::Lower(ashen::lore::TextOf(drop.name)) != lower) continue;
            info.monsters.push_back({ashen::lore::TextOf(row.name), row.level});
            break;
        }
    }
    // stable_sort keeps bestiary order among monsters of equal level.
    std::stable_sort(info.monsters.begin(), info.monsters.end(),
                     [](const Dropper& a, const Dropper& b) { return a.level < b.level; });
    // The count is taken before the list is cut to kMonstersShown, so DroppersLine can say how
    // many more there are.
    info.monsterCount = static_cast<int32_t>(info.monsters.size());
    if (info.monsters.size() > kMonstersShown) info.monsters.resize(kMonstersShown);
    info.skills = ashen::data::CraftsUsing(name);
    return info;
}

bool FrameBudget::Take(int frameCount) {
    // The budget refills to kNamesPerFrame on the first call of each new frame, and calls within
    // the same frame draw it down.
    if (frameCount != frame) {
        frame = frameCount;
        left = kNamesPerFrame;
    }
    if (left <= 0) return false;
    --left;
    return true;
}

std::string DroppersLine(const ThingInfo& info) {
    if (info.monsters.empty()) return "";
    // Example: 12 droppers with 5 shown gives "Dropped by, lowest level first: ", then the five,
    // then " and 7 more".
    const bool more = info.monsterCount > static_cast<int32_t>(info.monsters.size());
    std::string line = more ? "Dropped by, lowest level first: " : "Dropped by: ";
    for (const Dropper& monster : info.monsters) {
        // Comparing addresses puts a comma before every entry but the first.
        if (&monster != &info.monsters.front()) line += ", ";
        line += monster.name + " (level " + std::to_string(monster.level) + ")";
    }
    if (more) line += " and " + std::to_string(info.monsterCount - static_cast<int32_t>(info.monsters.size())) + " more";
    return line;
}

std::string SkillsLine(const ThingInfo& info) { return info.skills.empty() ? "" : "A material in: " + info.skills; }

}  // namespace price_book

namespace {

// The game's listed value of the thing of that name; -1 when its data has
// no such thing.
int32_t ListedValue(const std::string& name) {
    const int32_t index = ashen::data::ObjectIndexByName(name);
    if (index < 0) return -1;
    // The "cost" column of that row, or 0 when the row has none.
    return ashen::data::RecordTable(ashen::data::kObjectTypes).Row(index).Int("cost", 0);
}

}  // namespace

PriceBookModule& PriceBookModule::Instance() {
    // A single instance, made on the first call.
    static PriceBookModule instance;
    return instance;
}

void PriceBookModule::OnLoad(ashen::Config& section) {
    // Recording is on unless the saved value is 0.
    m_record = section.Int("record", 1) != 0;
    pricebook::ImportPriceBook();
}

void PriceBookModule::OnSave(ashen::Config& section) {
    section.SetInt("record", m_record ? 1 : 0);
    pricebook::ForgetImportedPrices();
}

void PriceBookModule::OnMenu() { Knowledge::PricesPage(); }

void PriceBookModule::OnMessage(const ashen::net::Message& message) {
    namespace game = ashen::game;
    if (!m_record) return;
    ashen::net::SetItem listing;
    if (!ashen::net::ReadSetItem(message, listing)) return;
    // The hook may be unset; when it is set and returns true, nothing is booked.
    if (price_book::g_shopKeeperKnown && price_book::g_shopKeeperKnown()) return;
    if (!price_book::Bookable(listing, {game::OpenShopKind(), game::ShopCurrencyType()})) return;
    const std::string thing = ashen::learned::views::ShopThingName(listing);
    if (thing.empty()) return;
    std::string shop = game::ShopName();
    // A shop with no name is booked as "a shop".
    if (shop.empty()) shop = "a shop";
    const int64_t price = static_cast<int64_t>(listing.price);
    // The line is logged only when NoteOffer reports that the offer was noted.
    if (pricebook::NoteOffer(thing, listing.byType, price, shop, ashen::platform::UnixSeconds()))
        ashen::log::Info("%s", price_book::BookedLine(thing, price, shop).c_str());
}

void PriceBookModule::ThingInfoText(const std::string& name) {
    using price_book::ThingInfo;
    // Info is cached by lower-cased name for the life of the program, so names that differ only in
    // case share one entry.
    static std::map<std::string, ThingInfo> cache;
    static price_book::FrameBudget budget;
    const std::string key = ashen::text::Lower(name);
    auto found = cache.find(key);
    if (found == cache.end()) {
        // When this frame's budget is spent, a name not yet cached draws no tooltip on this frame
        // and is tried again on a later one.
        if (!budget.Take(ImGui::GetFrameCount())) return;
        found = cache.emplace(key, price_book::ComputeThingInfo(name, ListedValue(name))).first;
    }
    const ThingInfo& info = found->second;
    if (!ImGui::BeginTooltip()) return;
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28);
    ImGui::TextUnformatted(name.c_str());
    // A value of -1 from ListedValue means the game's data has no thing of this name.
    if (info.listedValue < 0)
        ImGui::TextDisabled("The game's data has no item of exactly this name.");
    else
        ImGui::Text("Listed value: %d gold", info.listedValue);
    const std::string droppers = price_book::DroppersLine(info);
    if (!droppers.empty()) ImGui::TextUnformatted(droppers.c_str());
    const std::string skills = price_book::SkillsLine(info);
    if (!skills.empty()) ImGui::TextUnformatted(skills.c_str());
    if (droppers.empty() && skills.empty())
        ImGui::TextDisabled("No monster is known to drop it, and no known recipe takes it.");
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}
