// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/host/creation.h"
#include "core/host/registry.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/pricebook.h"
#include "modules/accounts.h"
#include "modules/bank_search.h"
#include "tests/pictures/picture_session.h"

namespace {

namespace internal = ashen::internal;

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
};

// The hosted module's search, with the query.
bank_search::Search& ItemSearchWith(const char* query) {
    bank_search::Search* search = bank_search::SearchOf(internal::ModuleNamed("Bank Search"));
    static bank_search::Search none;
    if (!search) return none;
    std::snprintf(search->query, sizeof search->query, "%s", query);
    return *search;
}

// The item search's window switched on, browsing the bank of the character
// in play by value.
void ItemSearchWindow() {
    ItemSearchWith("").pickPlace = holdings::kBank;
    ashen::Module* module = internal::ModuleNamed("Bank Search");
    ASSERT_NE(module, nullptr);
    ashen::sdk::Hold(*module, ashen::sdk::UserOwner());
    for (ashen::settings::Entry& setting : internal::EntryOf(module)->schema.m_entries)
        if (setting.m_key == "sort") *setting.IntValue() = 1;
}

const std::vector<ModulePicture> kPictures = {
    {"item-search-page.png", "Bank Search", [] { ItemSearchWith("ore"); }},
    {"item-search-window.png", nullptr, &ItemSearchWindow},
};

class ModulePictures : public ashen::test::PictureSession {
protected:
    // The fake world as the modules see it before the pictures: the prices a
    // smith paid, then each character in the world long enough to be written
    // down, Wren last and still in the world.
    void PlayWorld() {
        for (const auto& [name, price] : {std::pair<const char*, int64_t>{"Iron Ore", 350}, {"Copper Ore", 220},
                                          {"Ash Logs", 120}, {"Forest Bow", 4200}, {"Ore Bag", 1500}})
            pricebook::NoteOffer(name, false, price, "Smithy", m_clock.unixSeconds);
        m_game.ShowConnectionMenu(ashen::sim::SampleSlots());
        Play(1000);
        m_game.HideConnectionMenu();
        std::vector<ashen::sim::FakeCharacter> characters = ashen::sim::SampleCharacters();
        std::swap(characters.front(), characters.back());
        for (const ashen::sim::FakeCharacter& character : characters) {
            m_game.PlayCharacter(character);
            Play(bank_search::kSettleMs + 2 * bank_search::kPassEveryMs);
        }
        const auto hold = internal::LockHost();
        internal::SaveSettings(false);
    }
};

TEST_F(ModulePictures, OnePicturePerLine) {
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before, picture.page ? 300000 : 30000);
}

}  // namespace
