/*
 * Builds and draws a spell chooser. ListAll gathers the known spells, or when none qualify, the
 * rows of the Spells record table. Filtered narrows them by school, kind, the hide and castable
 * callbacks and a find text. LessBySpecs orders them by the ImGui table's sort specs, and Chooser
 * draws the controls and table each frame and returns what was clicked. Classify and AmountOf read
 * a spell's description for the "Does" column, its sort key and the find. The controls write the
 * process-wide g_chooser, which Chooser copies into the Filter only after drawing them, so a
 * change shows in the same frame.
 */
#include "modules/combat/buff_bar_spells.h"

#include <imgui.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "core/data/tables.h"
#include "core/game/objects.h"
#include "core/overlay/widgets.h"
#include "core/record/fields.h"
#include "core/text/text.h"

namespace ashen::spells {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Has(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// Ordered as the Class values 0..5, so a Class indexes this array directly.
const char* const kClassWords[] = {"Heal", "Heal over time", "Cure", "Raise", "Damage", "Other"};
const char* const kSchoolWords[] = {"Mind", "Body", "Soul", "Nature"};

// Schools 0..3 match the four entries of kSchoolWords and the radio buttons in Chooser.
bool IsSchool(int32_t school) { return school >= 0 && school <= 3; }

// Spells of 0 and 1 rune are of one level.
int32_t LevelKey(const game::Spell& spell) { return game::SpellRunes(spell) < 2 ? 0 : game::SpellRunes(spell); }

// Three-way result of -1, 0 or 1; it takes int64 so the combined reach keys fit.
int Compare(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Returns a three-way comparison for one table column. An unknown column gives 0, so LessBySpecs
// moves on to the next spec and then to its tie-breaks.
int CompareBy(int32_t column, const game::Spell& a, const game::Spell& b) {
    switch (column) {
    case SpellColumn: return a.name.compare(b.name) < 0 ? -1 : a.name == b.name ? 0 : 1;
    case SchoolColumn: return Compare(game::SpellSchool(a), game::SpellSchool(b));
    case LevelColumn: return Compare(LevelKey(a), LevelKey(b));
    case RunesColumn: return Compare(game::SpellRunes(a), game::SpellRunes(b));
    case StaminaColumn: return Compare(game::SpellStamina(a), game::SpellStamina(b));
    // Sorts by Class value first, then by amount: "Heal 30" comes before "Heal 50", which comes
    // before "Damage 10", since Heal is 0 and Damage is 4.
    case DoesColumn: {
        const int byClass = Compare(Classify(a), Classify(b));
        return byClass != 0 ? byClass : Compare(AmountOf(a.description), AmountOf(b.description));
    }
    case ReachColumn:
        // Range decides first and area breaks ties while area stays within 0..99. For example,
        // range 1 with area 5 gives 105, which sorts before range 2 with area 0 at 200.
        return Compare(int64_t{game::SpellRange(a)} * 100 + game::SpellArea(a),
                       int64_t{game::SpellRange(b)} * 100 + game::SpellArea(b));
    default: return 0;
    }
}

// The rune bar's line: each filled slot with its rune's name and count.
std::string RuneBarText() {
    std::string slots;
    for (const game::RuneSlot& slot : game::RuneBar())
        slots += "  [" + std::to_string(slot.slot) + " " + game::TypeDefName(slot.typeId) + " x" +
                 std::to_string(slot.count) + "]";
    // A bar with no slots shows "(empty)" instead of a blank.
    return slots.empty() ? "(empty)" : slots;
}

}  // namespace

const char* ClassWord(Class spellClass) {
    // Any value outside Heal..Other falls back to the word for Other.
    return spellClass >= Heal && spellClass <= Other ? kClassWords[spellClass] : kClassWords[Other];
}

const char* SchoolWord(int32_t school) { return IsSchool(school) ? kSchoolWords[school] : "-"; }

// The order of the tests decides overlaps: a text with "deceased" and "heal" is Raise. Cure needs
// a non-attack spell naming both an ailment and a cure word. Heal words do not count when the text
// mentions stamina or resistance, so a non-attack "recovers stamina" ends as Other.
Class Classify(const game::Spell& spell) {
    const std::string lower = text::Lower(spell.description);
    const bool attack = game::SpellIsAttack(spell);
    if (Has(lower, "deceased") || Has(lower, "from their grave")) return Raise;
    if (!attack && (Has(lower, "poison") || Has(lower, "disease")) && (Has(lower, "cure") || Has(lower, "cleanse")))
        return Cure;
    const bool heals = Has(lower, "heal") || Has(lower, "wounds") || Has(lower, "recovers") || Has(lower, "health");
    if (!attack && heals && !Has(lower, "stamina") && !Has(lower, "resistance"))
        return Has(lower, "gradually") || Has(lower, " over ") || Has(lower, "regenerat") ? HealOverTime : Heal;
    return attack ? Damage : Other;
}

// Walks the lower-cased text one character at a time until a digit starts a number. The test after
// ReadDigits looks at the text at `at`, so the loop relies on `at` then sitting after the number.
// "Hits 5 targets for 30 damage" skips 5 and returns 30.
int32_t AmountOf(const std::string& spellText) {
    const std::string lower = text::Lower(spellText);
    for (size_t at = 0; at < lower.size();) {
        if (!IsDigit(lower[at])) {
            ++at;
            continue;
        }
        const int64_t value = text::ReadDigits(lower, at, INT32_MAX);
        if (lower.compare(at, 7, " health") == 0 || lower.compare(at, 7, " damage") == 0) return static_cast<int32_t>(value);
    }
    return 0;
}

// Multiplies in 64 bits before Saturating32. For example, 3 runes give 20, and 0 or 1 rune give 0.
int32_t LevelOf(int32_t runes) { return runes < 2 ? 0 : ashen::record::Saturating32(int64_t{runes} * 10 - 10); }

std::vector<game::Spell> ListAll(bool& fromTable) {
    std::vector<game::Spell> spells = game::KnownSpells();
    // Drops spells outside schools 0..3 or with no name; whether any survive decides the source.
    std::erase_if(spells, [](const game::Spell& s) { return !IsSchool(game::SpellSchool(s)) || s.name.empty(); });
    fromTable = spells.empty();
    if (!fromTable) return spells;
    const data::RecordFile& table = data::RecordTable(data::kSpells);
    // Row index i becomes the spell's number, so numbers from the table follow row order.
    for (size_t i = 0; i < table.RecordCount(); ++i) {
        const data::Row row = table.Row(static_cast<int32_t>(i));
        game::Spell spell;
        spell.name = row.Text("name");
        spell.word548 = row.Int("class", 0);
        // The school test runs with only name and word548 filled, so a row it skips has nothing
        // else read.
        if (spell.name.empty() || !IsSchool(game::SpellSchool(spell))) continue;
        // The record's numbers by the table's names (core/game/spells.h).
        spell.number = static_cast<int32_t>(i);
        spell.description = row.Text("desc");
        spell.word564 = row.Int("range", 0);
        spell.word568 = row.Int("area", 0);
        spell.word576 = row.Int("ctrgf", 0);
        spell.word588 = row.Int("tcast", 0);
        spell.word580 = row.Int("numr", 0);
        spell.word584 = row.Int("dmgr", 0);
        spell.word640 = row.Int("sta", 0);
        spells.push_back(std::move(spell));
    }
    return spells;
}

std::vector<game::Spell> Filtered(const std::vector<game::Spell>& spells, const Filter& filter) {
    const std::string find = text::Lower(filter.state.find);
    std::vector<game::Spell> kept;
    for (const game::Spell& spell : spells) {
        // A school of -1 keeps every school.
        if (filter.state.school != -1 && filter.state.school != game::SpellSchool(spell)) continue;
        // Kind and castable tests apply only to the spell book; table rows are kept whatever their
        // kind.
        if (!filter.fromTable) {
            const bool attack = game::SpellIsAttack(spell);
            const int32_t targets = game::SpellTargets(spell);
            // Helping needs a non-attack spell with target bit 8; Attacks needs an attack with bit
            // 2 or 4 set.
            const bool ofKind = filter.state.alsoOthers || filter.kind == AnySpell ||
                                (filter.kind == Helping && !attack && (targets & 8)) ||
                                (filter.kind == Attacks && attack && (targets & 6));
            if (!ofKind) continue;
        }
        // The selected spell is exempt from hide, so the current choice stays listed.
        if (filter.hide && spell.number != filter.selected && filter.hide(spell.number)) continue;
        // With castableOnly on and no castable callback, every spell is dropped.
        if (!filter.fromTable && filter.state.castableOnly && !(filter.castable && filter.castable(spell.number)))
            continue;
        // Name, description and class word are all matched lower-cased, so "cure" also finds Cure
        // spells whose name lacks it.
        const bool found = find.empty() || text::Lower(spell.name).find(find) != std::string::npos ||
                           text::Lower(spell.description).find(find) != std::string::npos ||
                           text::Lower(ClassWord(Classify(spell))).find(find) != std::string::npos;
        if (found) kept.push_back(spell);
    }
    return kept;
}

// The first column that differs decides, reversed when descending. Ties then go by level key and
// name, both ascending, giving stable_sort a strict ordering.
bool LessBySpecs(const game::Spell& a, const game::Spell& b, const std::vector<SortSpec>& specs) {
    for (const SortSpec& spec : specs) {
        const int order = CompareBy(spec.column, a, b);
        if (order != 0) return spec.descending ? order > 0 : order < 0;
    }
    const int byLevel = Compare(LevelKey(a), LevelKey(b));
    if (byLevel != 0) return byLevel < 0;
    return a.name < b.name;
}

std::string DoesText(const game::Spell& spell, bool fromTable) {
    const Class spellClass = Classify(spell);
    const int32_t amount = AmountOf(spell.description);
    // For table rows, Other shows only the amount, or nothing when the amount is 0.
    if (fromTable && spellClass == Other) return amount > 0 ? std::to_string(amount) : std::string();
    std::string does = ClassWord(spellClass);
    if (amount > 0) does.append(" ").append(std::to_string(amount));
    return does;
}

std::string ReachText(const game::Spell& spell) {
    const int32_t range = game::SpellRange(spell);
    // Range 1 reads Touch and range 2 reads Ranged; any other range reads "-".
    std::string reach = range == 1 ? "Touch" : range == 2 ? "Ranged" : "-";
    if (game::SpellArea(spell) != 0) reach += ", area";
    return reach;
}

int Chooser(int32_t kind, bool offerNone, int32_t selected, const std::function<bool(int32_t)>& hide) {
    // -2 means nothing chosen this frame; the button and the rows overwrite it.
    int chosen = -2;
    Filter filter;
    // Rebuilt each frame, so the list follows the spell book as it changes.
    const std::vector<game::Spell> all = ListAll(filter.fromTable);
    if (game::InWorld())
        ImGui::TextWrapped("Rune bar (%d slots): %s", game::RuneBarSlots(), RuneBarText().c_str());

    ChooserState& state = g_chooser;
    ImGui::SetNextItemWidth(180);
    ImGui::InputTextWithHint("##find", "name or what it does", state.find, sizeof state.find);
    const char* const schools[] = {"All", "Mind", "Body", "Soul", "Nature"};
    for (int32_t school = -1; school <= 3; ++school) {
        ImGui::SameLine();
        // schools is offset by one so that school -1 maps to "All".
        if (ImGui::RadioButton(schools[school + 1], state.school == school)) state.school = school;
    }
    ImGui::Checkbox("Only what I can cast now", &state.castableOnly);
    // Hidden where Filtered ignores kind, that is for AnySpell and for table rows.
    if (kind != AnySpell && !filter.fromTable) {
        ImGui::SameLine();
        ImGui::Checkbox(kind == Helping ? "Also spells that are not for helping" : "Also spells that are not attacks",
                        &state.alsoOthers);
    }
    if (offerNone) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Use none")) chosen = -1;
    }
    if (filter.fromTable)
        ImGui::TextDisabled(
            "Not in the world: every spell in the game's data is listed, and none can be checked against your runes.");

    filter.kind = kind;
    filter.selected = selected;
    filter.hide = hide;
    filter.castable = [](int32_t number) { return game::SpellCanCast(number); };
    filter.state = state;
    std::vector<game::Spell> spells = Filtered(all, filter);

    const ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_SortMulti | ImGuiTableFlags_ScrollY |
                                  ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
    // Seven columns in the order of the Column enum, so a sort spec's ColumnIndex is used as a
    // Column.
    if (ImGui::BeginTable("spells", 7, flags, ImVec2(0, 320))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("Spell", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("School", ImGuiTableColumnFlags_DefaultSort);
        for (const char* name : {"Level", "Runes", "Stamina", "Does", "Reach"}) ImGui::TableSetupColumn(name);
        ImGui::TableHeadersRow();
        // Sorts every frame whatever SpecsDirty says, because the list is rebuilt and filtered
        // each frame.
        if (ImGuiTableSortSpecs* sort = ImGui::TableGetSortSpecs(); sort && !spells.empty()) {
            std::vector<SortSpec> specs;
            for (int i = 0; i < sort->SpecsCount; ++i)
                specs.push_back({sort->Specs[i].ColumnIndex, sort->Specs[i].SortDirection == ImGuiSortDirection_Descending});
            std::stable_sort(spells.begin(), spells.end(),
                             [&specs](const game::Spell& a, const game::Spell& b) { return LessBySpecs(a, b, specs); });
            sort->SpecsDirty = false;
        }
        for (const game::Spell& spell : spells) {
            ImGui::TableNextRow();
            // The spell number keeps each row's selectable ID distinct even when names repeat.
            ImGui::PushID(spell.number);
            // Table rows are never greyed, since they cannot be checked against runes.
            const bool castable = filter.fromTable || game::SpellCanCast(spell.number);
            if (!castable) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
            ImGui::TableNextColumn();
            // SpanAllColumns lets a click anywhere on the row choose the spell.
            if (overlay::TextSelectable("##spell", spell.name, spell.number == selected,
                                        ImGuiSelectableFlags_SpanAllColumns))
                chosen = spell.number;
            if (ImGui::IsItemHovered() && ImGui::BeginTooltip()) {
                ImGui::PushTextWrapPos(ImGui::GetFontSize() * 26);
                ImGui::TextUnformatted(spell.description.c_str());
                ImGui::PopTextWrapPos();
                if (!filter.fromTable)
                    ImGui::TextDisabled("%s", castable ? "You can cast this now."
                                                       : "You cannot cast this now (runes, rune charges, skill level or stamina).");
                ImGui::EndTooltip();
            }
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(SchoolWord(game::SpellSchool(spell)));
            ImGui::TableNextColumn();
            ImGui::Text("%d", LevelOf(game::SpellRunes(spell)));
            ImGui::TableNextColumn();
            ImGui::Text("%d", game::SpellRunes(spell));
            ImGui::TableNextColumn();
            ImGui::Text("%d", game::SpellStamina(spell));
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(DoesText(spell, filter.fromTable).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(ReachText(spell).c_str());
            // Pops only when the matching push above ran, so the style stack stays balanced.
            if (!castable) ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("%d spells. Click a column to sort; shift-click another to sort within it. Hover a spell for its text.",
                        static_cast<int>(spells.size()));
    return chosen;
}

}  // namespace ashen::spells
