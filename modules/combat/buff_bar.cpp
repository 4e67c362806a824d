// BuffBar: a bar over the game of every buff on the player and of what was
// done to the player, with the time left; a chat warning before a buff ends;
// the lengths of effects learned as they end; a page with the list of buffs
// the player wants to keep up. The decisions are modules/combat/buff_bar.h's.
#include "modules/combat/buff_bar.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/chat/chat.h"
#include "core/game/objects.h"
#include "core/game/player.h"
#include "core/game/spells.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/net/decoders.h"
#include "core/overlay/widgets.h"
#include "core/platform/platform.h"
#include "core/sdk.h"
#include "core/settings/schema.h"
#include "core/text/text.h"
#include "learned/effects.h"
#include "modules/combat/buff_bar_spells.h"

namespace {

// OnTick runs Update at most once per this many milliseconds of the SDK clock: a tick at 1200 ms
// after an update at 1000 ms waits until 1500 ms.
constexpr uint64_t kUpdateEveryMs = 500;
// Food that fades this soon after a meal was replaced by it, not over.
constexpr int64_t kMealReplacesMs = 3000;
// The narrowest a filled bar is drawn; OnDraw widens every bar together to fit the widest text.
constexpr float kBarWidth = 230.0f;
// Half the blink period: OnDraw dims warned bars while MsSinceStart / kBlinkMs is odd, so a bar is
// dim for 350 ms and then full for 350 ms.
constexpr uint64_t kBlinkMs = 350;

// Labels of the grow choice by index: m_grow 0 is down and 1 is up, and OnDraw tests m_grow == 1
// for up.
const char* const kGrowLabels[] = {"down", "up"};

// The spell facts of a name the spell book does not hold.
const buffbar::SpellBuff& NoFacts() {
    // One shared default (givesBuff false, seconds 0, empty detail) so that SpellFacts can always
    // hand back a reference, even for an unknown name.
    static const buffbar::SpellBuff none;
    return none;
}

// A module that feeds the effects board from the game every half second and from spell commands
// and chat lines as they arrive, and draws the bar from that board each frame; the choices are
// made by the buffbar functions it calls.
class BuffBar : public ashen::Module {
public:
    const char* Title() override { return "Buff bar"; }
    const char* Name() override { return "Buff Bar"; }
    int Kind() override { return 2; }
    const char* Group() override { return "On screen"; }
    int MenuOrder() override { return 30; }
    const char* Description() override {
        return "A bar for every buff on you and for what was done to you, with the time left.";
    }
    const char* StatusText() override { return m_status.c_str(); }
    int StateNow() override { return m_visible ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_visible; }
    void Switch(bool on) override { m_visible = on; }
    int RunOrder() override { return 1100; }

    // The keys declared here are the ones OnMenu passes to SettingControl; the wanted list is
    // edited by hand on the page instead.
    void Declare(ashen::settings::Schema& schema) override {
        schema.OnOff("visible", m_visible);
        schema.OnOff("show_buffs", m_showBuffs).Label("Show my buffs");
        schema.OnOff("show_harm", m_showHarm)
            .Label("Show what was done to me")
            .Help("Rooted, poisoned, diseased, slowed - with who did it - and encumbered. Poison, disease and the "
                  "weight you carry are the game's own word; the others are read off what the server says in the "
                  "chat window.");
        schema.Number("within_minutes", m_withinMinutes)
            .Range(0, 240)
            .Label("Only buffs that end within")
            .Format("%d min")
            .Help("0 shows every buff. A buff whose length nobody knows yet is always shown, and so is what was "
                  "done to you.");
        schema.Number("warn_seconds", m_warnSeconds)
            .Range(0, 600)
            .Label("Warn when a buff has less than")
            .Format("%d s")
            .Help("Its bar blinks. 0: no warning. For a buff whose length is measured, not stated, the warning is "
                  "as good as the estimate.");
        schema.OnOff("warn_chat", m_warnChat).Label("... and say so in the chat window").Help("One line, shown to you only.");
        schema.Text("wanted", m_wanted);
        schema.OnOff("locked", m_locked)
            .Label("Lock the bar in place")
            .Help("Locked, it cannot be dragged, clicks go through it to the game, and it is not there at all while "
                  "it has nothing to show.");
        schema.Number("opacity", m_opacity).Range(0, 100).Label("Background").Format("%d%%");
        schema.Choice("grow", m_grow, kGrowLabels, 2)
            .Label("New bars are added")
            .Help("Up: the bottom edge of the bar stays where you put it.");
        // The character the board belongs to is saved with the board's rows, so after a load
        // Update can tell whether the saved effects are the current character's.
        schema.String("character", m_watch.character);
        // The board's active effects are saved too, with the fields ActiveFields names.
        schema.List("on", effects::TheBoard().active, effects::ActiveFields);
    }

    // After a load the last flags are unknown, so a condition flag found set on the next update
    // gives a row with no seen start rather than one begun at that moment; the spell facts are
    // read again at the next need.
    void OnLoad(ashen::Config&) override {
        m_watch.flagsKnown = false;
        m_spellFacts.clear();
        m_spellsRead = false;
        // A list written by hand may hold more than the board keeps.
        effects::KeepAtMost(effects::TheBoard().active, effects::kMostActive);
    }

    void OnTick() override {
        if (!ashen::game::InWorld()) {
            // Out of the world the flags are forgotten for the same reason: a condition set on
            // return may have begun while away.
            m_watch.flagsKnown = false;
            return;
        }
        const uint64_t now = ashen::sdk::MsSinceStart();
        if (now < m_nextUpdate) return;
        m_nextUpdate = now + kUpdateEveryMs;
        Update();
    }

    void OnMessage(const ashen::net::Message& message) override {
        if (!ashen::game::InWorld()) return;
        ashen::net::SpellCommand command;
        // A message read as a spell command is never also read as a chat line, whatever its kind.
        if (ashen::net::ReadSpellCommand(message, command)) {
            if (command.kind == 5) NoteCastOnPlayer(command);
            return;
        }
        ashen::net::Say2Line line;
        // Only two chat channels are read, and colour codes are stripped before the text is
        // parsed.
        if (ashen::net::ReadSay2(message, line) && (line.channel == 0 || line.channel == 8))
            TakeChatLine(ashen::game::StripColourCodes(line.text));
    }

    void OnMenu() override;
    void OnDraw() override;

private:
    const std::vector<std::string>& Missing(const std::vector<effects::Active>& active);
    // What the spell book says the named spell buffs; read from the book at
    // the first need after a load.
    const buffbar::SpellBuff& SpellFacts(const std::string& name) {
        // While the book comes back empty, as before the game has sent the spells, it is read
        // again at the next call; a non-empty read is kept until the next load.
        if (!m_spellsRead) {
            const std::vector<ashen::game::Spell> spells = ashen::game::KnownSpells();
            m_spellFacts = buffbar::ReadSpellFacts(spells);
            m_spellsRead = !spells.empty();
        }
        // Keys are lower-cased names, so the lookup ignores case; an unknown name gives NoFacts,
        // whose givesBuff is false.
        const auto found = m_spellFacts.find(ashen::text::Lower(name));
        return found == m_spellFacts.end() ? NoFacts() : found->second;
    }

    // The hide test of the spell chooser: everything but the spell book's buffs.
    bool NotABuff(int32_t number) {
        ashen::game::Spell spell;
        // A number the game cannot resolve to a spell is hidden as well.
        return !ashen::game::SpellInfo(number, spell) || !SpellFacts(spell.name).givesBuff;
    }

    // A buff spell cast on the player.
    void NoteCastOnPlayer(const ashen::net::SpellCommand& command) {
        const ashen::game::Object player = ashen::game::PlayerObject();
        // Only spells aimed at the player count; with no player object nothing is noted.
        if (!player || static_cast<uint32_t>(command.target) != ashen::game::ObjectId(player)) return;
        ashen::game::Spell spell;
        if (!ashen::game::SpellInfo(command.spell, spell)) return;
        const buffbar::SpellBuff& facts = SpellFacts(spell.name);
        if (!facts.givesBuff) return;
        std::string by;
        const uint32_t caster = static_cast<uint32_t>(command.caster);
        // A self-cast leaves `by` empty, and so does a caster whose object can no longer be found.
        if (caster != ashen::game::ObjectId(player))
            if (const ashen::game::Object object = ashen::game::ObjectById(caster)) by = ashen::game::ObjectName(object);
        // Seconds become milliseconds, widened to 64 bits first: 3600 s gives 3 600 000 ms.
        effects::Note(effects::TheBoard(), effects::kSpell, spell.name, by, facts.detail, ashen::platform::UnixMs(),
                      int64_t{facts.seconds} * 1000);
    }

    void TakeChatLine(const std::string& text) {
        const effects::LineEvent event = effects::ParseChatLine(text);
        // Unix milliseconds, the clock the board's rows use, not the SDK clock OnTick counts with.
        const int64_t now = ashen::platform::UnixMs();
        effects::Board& board = effects::TheBoard();
        switch (event.what) {
        case effects::kBegan:
            // A non-spell effect begins with no stated length; a spell begins only when the book
            // says it buffs, and the chat line's own detail wins over the book's.
            if (event.kind != effects::kSpell) {
                effects::Note(board, event.kind, event.name, event.by, event.detail, now, 0);
            } else if (const buffbar::SpellBuff& facts = SpellFacts(event.name); facts.givesBuff) {
                effects::Note(board, effects::kSpell, event.name, event.by,
                              event.detail.empty() ? facts.detail : event.detail, now, int64_t{facts.seconds} * 1000);
            }
            break;
        case effects::kEnded: {
            const effects::Ended ended = effects::EndActive(board.active, event.kind, event.name, event.by, now);
            // Food that ends within 3 s of a meal was replaced, not over: eaten at t and ended at
            // t + 2000 ms, its length is not learned as a short one.
            const bool replacedByMeal = event.kind == effects::kFood && now - m_lastAte <= kMealReplacesMs;
            // Only a found row with a positive measured length is learned; LearnLength then drops
            // lengths outside its range.
            if (ended.found && ended.lasted > 0 && !replacedByMeal) buffbar::LearnLength(ended.text, ended.lasted, now);
            break;
        }
        case effects::kFizzled: effects::Undo(board, event.name, now, false); break;
        case effects::kAlreadyOn:
            // A spell already on undoes its begin only for book buffs; a fizzle undoes by name for
            // any spell.
            if (SpellFacts(event.name).givesBuff) effects::Undo(board, event.name, now, true);
            break;
        // Kept for the replacement test at the next food end.
        case effects::kAteFood: m_lastAte = now; break;
        default: break;
        }
    }

    void Update() {
        buffbar::Reading reading;
        reading.character = ashen::game::CharacterName();
        reading.dead = ashen::game::PlayerIsDead();
        // Only the poison and disease bits of the ailments are passed; encumbrance comes from its
        // own reading.
        reading.conditions = ashen::game::PlayerAilments() & (buffbar::kPoisoned | buffbar::kDiseased);
        if (ashen::game::PlayerOverburdened()) reading.conditions |= buffbar::kEncumbered;
        // Warnings only while the bar is shown and chat warnings are asked for; with either off,
        // Update still expires rows and builds the status.
        const buffbar::Warning warning{m_visible && m_warnChat, m_warnSeconds};
        buffbar::Outcome outcome =
            buffbar::Update(effects::TheBoard(), m_watch, reading, warning, m_wanted, ashen::platform::UnixMs());
        // Update marks each warned row as told, so a warning line is printed once per row.
        for (const std::string& line : outcome.lines) ashen::game::ChatPrint(line);
        m_status = std::move(outcome.status);
    }

    void AddWanted(int32_t number) {
        ashen::game::Spell spell;
        if (!ashen::game::SpellInfo(number, spell)) return;
        const std::string wanted = buffbar::AddWanted(m_wanted, spell.name);
        // AddWanted cuts its result to kWantedMost characters, so the text and its terminator fit
        // m_wanted's kWantedMost + 1 bytes.
        std::memcpy(m_wanted, wanted.c_str(), wanted.size() + 1);
    }

    bool m_visible = false;
    bool m_showBuffs = true;
    bool m_showHarm = true;
    int m_withinMinutes = 0;
    int m_warnSeconds = 60;
    bool m_warnChat = false;
    // A fixed buffer so that ImGui::InputText can edit it in place; Missing and the update read it
    // as a C string.
    char m_wanted[buffbar::kWantedMost + 1] = {};
    bool m_locked = false;
    int m_opacity = 55;
    int m_grow = 0;
    buffbar::Watch m_watch;
    std::string m_status;
    uint64_t m_nextUpdate = 0;
    int64_t m_lastAte = 0;
    // The window height of the last frame, used to hold the bottom edge when the bar grows up; 0
    // before the first frame.
    float m_lastHeight = 0.0f;
    // Kept across frames so that the lookup for each row each frame reuses its index and its text
    // room.
    buffbar::LengthIndex m_lengths;
    // The bar's rows, each bar row's text and its size, kept for their room
    // and so that an unchanged text is not measured again.
    std::vector<buffbar::Row> m_rows;
    std::vector<std::string> m_shown;
    std::vector<ImVec2> m_shownSize;
    // The font size the kept sizes were measured at; a change measures every text again.
    float m_shownFontSize = 0.0f;
    // Scratch room for a row's text, reused so that building it allocates only while it grows.
    std::string m_text;
    // The missing wanted buffs, and the wanted list and buffs' names they
    // were found for.
    std::vector<std::string> m_missing;
    std::string m_missingFor;
    std::vector<std::string> m_missingNames;
    // Spell facts by lower-cased name, and whether the book has yet given a non-empty read.
    std::map<std::string, buffbar::SpellBuff> m_spellFacts;
    bool m_spellsRead = false;
};

void BuffBar::OnMenu() {
    // The page shows the view settings first, then the wanted list, then the warning settings.
    for (const char* key : {"show_buffs", "show_harm", "within_minutes"}) ashen::overlay::SettingControl(this, key);
    ashen::overlay::SectionHeading("Buffs I want to have");
    // Edits m_wanted in place, bounded by the buffer's size.
    ImGui::InputText("##wanted", m_wanted, sizeof m_wanted);
    ashen::overlay::HelpMarker(
        "Names with commas between them. One that is not on you is listed greyed as \"missing\": the list to read to "
        "see what to cast again. \"Might\" is any spell with Might in its name.");
    // The ID scope keeps this popup's name apart from any other popup of the same name on the
    // page.
    ImGui::PushID("Add a spell");
    if (ImGui::Button("Add a spell")) ImGui::OpenPopup("spell chooser");
    // A fixed width; height 0 lets the popup fit its content.
    ImGui::SetNextWindowSize(ImVec2(660, 0));
    // Opaque: the page's own text would show through the table.
    ImGui::SetNextWindowBgAlpha(1.0f);
    if (ImGui::BeginPopup("spell chooser")) {
        // The chooser gives a spell number once one is picked and a negative one otherwise;
        // NotABuff hides every spell that is not a book buff.
        const int chosen = ashen::spells::Chooser(ashen::spells::Helping, false, -1,
                                                  [this](int32_t number) { return NotABuff(number); });
        if (chosen >= 0) {
            // The popup closes and the spell is added in the frame of the pick.
            ImGui::CloseCurrentPopup();
            AddWanted(chosen);
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    for (const char* key : {"warn_seconds", "warn_chat"}) ashen::overlay::SettingControl(this, key);
}

const std::vector<std::string>& BuffBar::Missing(const std::vector<effects::Active>& active) {
    // Made again only when the wanted list or the buffs' names changed.
    bool same = m_missingFor == m_wanted;
    size_t spells = 0;
    for (const effects::Active& row : active) {
        if (!same || row.kind != effects::kSpell) continue;
        same = spells < m_missingNames.size() && m_missingNames[spells] == row.name;
        ++spells;
    }
    // The count check catches a board that now holds fewer spell rows than the cached names.
    if (same && spells == m_missingNames.size()) return m_missing;
    m_missingFor = m_wanted;
    m_missingNames.clear();
    for (const effects::Active& row : active)
        if (row.kind == effects::kSpell) m_missingNames.push_back(row.name);
    // Made from scratch; the names just saved are the key for the next frame.
    m_missing = buffbar::MissingWanted(m_wanted, active);
    return m_missing;
}

void BuffBar::OnDraw() {
    if (!m_visible || !ashen::game::InWorld()) return;
    const std::vector<effects::Active>& active = effects::TheBoard().active;
    // The tooltip only of the row under the pointer, made when drawn.
    const buffbar::BarSettings settings{m_showBuffs, m_showHarm, m_withinMinutes, m_warnSeconds, m_grow == 1, false};
    std::vector<buffbar::Row>& rows = m_rows;
    // Rows are rebuilt into the kept vector each frame; Missing costs little when nothing changed.
    buffbar::FillBarRows(rows, active, Missing(active), settings, ashen::platform::UnixMs(), &m_lengths);
    // A locked bar with nothing to show opens no window at all.
    if (rows.empty() && m_locked) return;

    if (!ashen::overlay::BeginOnScreen("Buff Bar##bar", m_opacity, m_locked, 20.0f, 240.0f)) {
        // The window is ended on this path too, before returning.
        ImGui::End();
        return;
    }
    const float height = ImGui::GetWindowHeight();
    // Growing up, a change of height since the last frame moves the window by the difference so
    // its bottom edge stays: 120 to 140 px moves it 20 px up. Skipped while the user drags the
    // window, where the move would fight the drag.
    if (m_grow == 1 && m_lastHeight > 0 && m_lastHeight != height &&
        !(ImGui::IsWindowHovered() && ImGui::IsMouseDragging(ImGuiMouseButton_Left))) {
        const ImVec2 at = ImGui::GetWindowPos();
        ImGui::SetWindowPos(ImVec2(at.x, at.y + m_lastHeight - height));
    }
    m_lastHeight = height;

    // Unlocked, an empty bar stays on screen with this line, as something to drag.
    if (rows.empty()) ImGui::TextDisabled("Buff Bar: nothing is on you");
    // Every bar as wide as the widest text needs, kBarWidth at least; a text
    // measured again only when it changed. The texts keep their room from
    // frame to frame.
    m_shown.resize(rows.size());
    m_shownSize.resize(rows.size());
    const float fontSize = ImGui::GetFontSize();
    // A font size change makes every kept size stale.
    const bool remeasure = fontSize != m_shownFontSize;
    m_shownFontSize = fontSize;
    float width = kBarWidth;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Missing rows are drawn as plain text, so they are neither measured nor counted in the
        // width.
        if (rows[i].missing) continue;
        m_text.assign(rows[i].label).append("  ").append(rows[i].time);
        std::string& text = m_shown[i];
        if (remeasure || text != m_text) {
            text.assign(m_text);
            m_shownSize[i] = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
        }
        // The width FilledBar needs for the widest text becomes the width of every bar.
        width = std::max(width, ashen::overlay::FilledBarWidth(m_shownSize[i].x));
    }
    const bool dim = ashen::sdk::MsSinceStart() / kBlinkMs % 2 == 1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const buffbar::Row& row = rows[i];
        if (row.missing) {
            ImGui::TextDisabled("%s - missing", row.label.c_str());
            continue;
        }
        std::array<float, 4> colour = row.colour;
        // A blinking row drops to alpha 0.35 in the dim half of each period.
        if (row.blink && dim) colour[3] = 0.35f;
        // The kept size goes with the text that was measured for it.
        ashen::overlay::FilledBar(row.fill, width, colour, m_shown[i], &m_shownSize[i]);
        // Tooltips only while unlocked, as a locked bar lets clicks through; the row's index is
        // checked against the board before use, and missing rows carry -1.
        if (!m_locked && row.effect >= 0 && static_cast<size_t>(row.effect) < active.size() &&
            ImGui::IsItemHovered()) {
            const effects::Active& effect = active[static_cast<size_t>(row.effect)];
            // Only the hovered row's tooltip is made, with its length found through the kept
            // index.
            const std::string tooltip = buffbar::Tooltip(effect, m_lengths.FindFor(effect));
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(tooltip.c_str());
            ImGui::EndTooltip();
        }
    }
    ImGui::End();
}

// Registers the module factory under the name BuffBar during static initialisation.
const bool g_buffBarRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<BuffBar>, "BuffBar");
    return true;
}();

}  // namespace
