// Pictures of the modules' pages and windows, drawn for real under wine64
// (PictureSession) over the fake world of sim/kit with the real modules: the
// world is played first, so that the modules learn what they show, then each
// picture of kPictures is taken into docs/pictures/ (`make pictures`).
//
// A module's picture is one line of kPictures, and a link in the README.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/game/client_records.h"
#include "core/game/memory.h"
#include "core/host/registry.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "learned/effects.h"
#include "sim/kit/fake_game.h"
#include "tests/pictures/picture_session.h"
#include "tests/support/headless_frame.h"

namespace {

// ---- the buff bar: Wren in the world with her spell book, buffs and harm
// on her, a wanted list, the bar switched on.
void LayBuffs() {
    using ashen::sim::FakeGame;
    FakeGame& game = *FakeGame::Current();
    game.PlayCharacter({.name = "Wren", .server = "Dawnmere"});
    game.AddObject({.id = 3002, .type = 1, .x = 101, .y = 100, .map = 1, .health = 50, .maxHealth = 50,
                    .flags = ashen::game::kFlagCharacter | ashen::game::kFlagListed, .name = "Rook"});
    game.ReadyCasting();
    game.castableSpells = {1, 2, 4, 5};
    game.AddType(7001, "Ember Rune");
    game.AddType(7002, "Frost Rune");
    game.SetRune(1, 7001, 12);
    game.SetRune(2, 7002, 4);
    ashen::game::Write<int32_t>(game.SpellBook() + ashen::game::kRuneBarSlots, 4);
    game.SetSpell({1, "Bless", "Raises your strength by 5 for 30 minutes.", 2, 1, 0, 8, 0, false, 2, 0, 10});
    game.SetSpell({2, "Ward", "Guards you from harm for 2 minutes.", 1, 1, 0, 8, 0, false, 3, 0, 12});
    game.SetSpell({3, "Fire Bolt", "Deals 10-20 damage.", 0, 2, 0, 2, 0, true, 1, 0, 5});
    game.SetSpell({4, "Stone Skin", "Gives 4 extra armor.", 1, 1, 0, 8, 0, false, 4, 0, 20});
    game.SetSpell({5, "Haste", "Speeds your movement.", 3, 1, 0, 8, 0, false, 4, 0, 20});
    game.SetSpell({6, "Greater Might", "Raises your strength by 10 and your constitution by 5 for 1 hour.", 2, 1,
                   0, 8, 0, false, 6, 0, 40});
    game.SetSpell({7, "Mend", "Heals 30 health.", 1, 1, 0, 8, 0, false, 2, 0, 8});
    // Her arrival switches to her settings profile.
    for (int i = 0; i < 3; ++i) game.Update();

    const int64_t now = ashen::platform::UnixMs();
    effects::Length haste;
    haste.name = "Haste";
    haste.times = 4;
    haste.shortest = 150000;
    haste.longest = 210000;
    haste.average = 180000;
    effects::g_store.AddOrMerge(haste);
    const auto effect = [now](int32_t kind, const char* name, const char* by, const char* detail, int64_t since,
                              int64_t until) {
        effects::Active a;
        a.kind = kind;
        a.name = name;
        a.by = by;
        a.detail = detail;
        a.since = since > 0 ? now - since : 0;
        a.noticed = now - (since > 0 ? since : 90000);
        a.until = until > 0 ? now + until : 0;
        return a;
    };
    effects::TheBoard().active = {
        effect(effects::kSpell, "Bless", "Rook", "Strength +5", 360000, 1440000),
        effect(effects::kSpell, "Ward", "", "a ward against damage", 75000, 45000),
        effect(effects::kSpell, "Haste", "", "movement speed", 60000, 0),
        effect(effects::kFood, "Food", "", "strength", 0, 0),
        effect(effects::kPoison, "Poisoned", "Spider", "", 12000, 0),
        effect(effects::kSlow, "Slowed", "Spider", "", 8000, 0),
    };
    const auto hold = ashen::internal::LockHost();
    ashen::Module* bar = ashen::internal::ModuleNamed("Buff Bar");
    if (!bar) return;
    ashen::sdk::Hold(*bar, ashen::sdk::UserOwner());
    for (ashen::settings::Entry& setting : ashen::internal::EntryOf(bar)->schema.m_entries) {
        if (setting.m_key == "wanted") std::snprintf(setting.TextValue(), 256, "%s", "Bless, Greater Might, Ward");
        if (setting.m_key == "warn_chat") *setting.OnOffValue() = true;
    }
}

void OpenSpellChooser() {
    LayBuffs();
    ashen::test::OpenPagePopup({"Add a spell"}, "spell chooser");
}

struct ModulePicture {
    const char* file;
    // The module page shown; null: the menu closed, the modules' own windows.
    const char* page;
    // Puts the module in the state shown, once the menu stands; may be null.
    void (*before)();
};

const std::vector<ModulePicture> kPictures = {
    {"buff-bar.png", nullptr, &LayBuffs},
    {"buff-bar-page.png", "Buff Bar", &LayBuffs},
    {"buff-bar-spell-book.png", "Buff Bar", &OpenSpellChooser},
};

class ModulePictures : public ashen::test::PictureSession {
protected:
    // The fake world as the modules see it before the pictures.
    void PlayWorld() {
        m_game.ShowConnectionMenu({"Wren", "", "Moss", ""});
        Play(1000);
        m_game.HideConnectionMenu();
    }
};

TEST_F(ModulePictures, OnePicturePerLine) {
    Frames(2);
    PlayWorld();
    for (const ModulePicture& picture : kPictures)
        Take(picture.page, picture.file, picture.before, picture.page ? 300000 : 30000);
}

}  // namespace
