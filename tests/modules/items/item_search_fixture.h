// The item search's tests: the module hosted over the fake client, the
// holdings and price stores fresh for each test, and the stored rows as texts.
#pragma once

#include <string>
#include <vector>

#include "learned/holdings.h"
#include "learned/pricebook.h"
#include "modules/items/accounts.h"
#include "modules/items/bank_search.h"
#include "sim/kit/fake_game.h"
#include "tests/support/learned_stores.h"
#include "tests/support/module_session.h"

namespace ashen::test {

using Texts = std::vector<std::string>;

// "server/owner/place: things".
inline std::string RowText(const holdings::Row& row) {
    return row.server + "/" + row.owner + "/" + holdings::g_placeNames[row.place] + ": " + row.things;
}

// "server/who/shared day N" or ".../own day N".
inline std::string DayText(const holdings::Day& day) {
    return day.server + "/" + day.who + (day.shared ? "/shared day " : "/own day ") + std::to_string(day.day);
}

inline Texts StoredRows() {
    Texts rows;
    for (const holdings::Row& row : holdings::g_rowStore.m_rows) rows.push_back(RowText(row));
    return rows;
}

inline Texts StoredDays() {
    Texts days;
    for (const holdings::Day& day : holdings::g_dayStore.m_rows) days.push_back(DayText(day));
    return days;
}

class ItemSearchSession : public ModuleSession {
protected:
    void SetUp() override {
        ModuleSession::SetUp();
        Rebuild(holdings::g_rowStore);
        Rebuild(holdings::g_dayStore);
        Rebuild(pricebook::g_store);
        accounts::g_slotNames = {};
    }
    void TearDown() override {
        ModuleSession::TearDown();
        // The price index is kept by the stores' change counts, which a
        // store made anew counts again from 0: made again of an empty book.
        Rebuild(pricebook::g_store);
        pricebook::PriceIndex();
        accounts::g_slotNames = {};
    }

    // A character of the fake world by name.
    static sim::FakeCharacter Sample(const std::string& name) {
        for (const sim::FakeCharacter& character : sim::SampleCharacters())
            if (character.name == name) return character;
        ADD_FAILURE() << name << " is not a character of the fake world";
        return {};
    }

    Module* ItemSearch() { return Hosted("Bank Search"); }
    bank_search::Search& TheSearch() {
        bank_search::Search* search = bank_search::SearchOf(ItemSearch());
        EXPECT_NE(search, nullptr);
        static bank_search::Search none;
        return search ? *search : none;
    }
};

}  // namespace ashen::test
