// Accounts: remembers the names in the four character slots of the game's
// connection menu, kept in its settings, so that the shared bank of a login
// account is known before the menu is seen again. No page, no switch.
#include "modules/items/accounts.h"

#include <cstdint>

#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"

namespace accounts {

// A list of any size but kSlots is refused whole; in a full list, an entry whose slot number lies
// outside 0..3 is skipped, so that slot keeps its old name.
bool TakeCharacterList(const std::vector<ashen::game::CharacterSlot>& list) {
    if (list.size() != kSlots) return false;
    for (const ashen::game::CharacterSlot& slot : list)
        if (slot.slot >= 0 && slot.slot < kSlots) g_slotNames[slot.slot] = slot.name;
    return true;
}

// Example: slots {"Zed", "amy", "", ""} and character "ZED" give lowers "zed" and "amy". The
// character matches "zed", and "amy" sorts first, so the result is {"amy", true}.
Filing FilingOf(const std::string& character, const std::array<std::string, kSlots>& slots) {
    const std::string lowerCharacter = ashen::text::Lower(character);
    bool onAccount = false;
    const std::string* first = nullptr;
    std::string firstLower;
    for (const std::string& name : slots) {
        if (name.empty()) continue;
        const std::string lower = ashen::text::Lower(name);
        if (lower == lowerCharacter) onAccount = true;
        // The strict < keeps the earlier slot when two names lower-case alike.
        if (!first || lower < firstLower) {
            first = &name;
            firstLower = lower;
        }
    }
    // When a match was found, `first` is set, because empty slot names are skipped and a match
    // needs a non-empty name.
    if (!onAccount) return {character, false};
    return {*first, true};
}

}  // namespace accounts

namespace {

constexpr uint64_t kReadEveryMs = 500;

class Accounts : public ashen::Module {
public:
    const char* Title() override { return "Accounts"; }
    const char* Name() override { return "Accounts"; }
    int Kind() override { return 1; }
    bool Listed() override { return false; }
    int StateNow() override { return 2; }
    int RunOrder() override { return 1100; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.String("slot0", accounts::g_slotNames[0]);
        schema.String("slot1", accounts::g_slotNames[1]);
        schema.String("slot2", accounts::g_slotNames[2]);
        schema.String("slot3", accounts::g_slotNames[3]);
    }
    void OnTick() override {
        const uint64_t now = ashen::sdk::MsSinceStart();
        // m_nextRead starts at 0, so the first tick reads at once; after that the menu is read at
        // most every 500 ms.
        if (now < m_nextRead) return;
        m_nextRead = now + kReadEveryMs;
        accounts::TakeCharacterList(ashen::game::ReadCharacterList());
    }

private:
    uint64_t m_nextRead = 0;
};

// Registration runs during static initialization, through this flag's initializer.
const bool g_accountsRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<Accounts>, "Accounts");
    return true;
}();

}  // namespace
