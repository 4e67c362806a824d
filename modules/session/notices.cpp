// Notices: takes the posted texts at each tick and shows each for a few
// seconds in a stack of boxes at the top centre of the game's picture, fading
// out in its last second; on request also as a line in the game's chat. Its
// page sets how long a notice stays and lists the last ones of this run.
#include "modules/session/notices.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "core/chat/chat.h"
#include "core/game/objects.h"
#include "core/host/registry.h"
#include "core/host/tick.h"
#include "core/overlay/widgets.h"
#include "core/sdk.h"
#include "core/settings/schema.h"

namespace ashen::notices {

// Posted texts gather in g_pending and g_recent. The Notices module's tick drains g_pending
// through TakePending, may echo the texts to chat, and moves them into its own deque of Shown
// entries stamped with the tick time. Show trims that deque by count and by age, and each draw
// paints every entry with an alpha from Fade. Taking drains only g_pending, so the page's history
// in g_recent survives. The seconds setting is read again at expiry and at every draw, so changing
// it also changes notices already on screen.
std::vector<std::string> g_pending;
std::vector<std::string> g_recent;

void Post(const std::string& text) {
    // With 20 already waiting, only the newest 19 are kept, so after the push there are exactly 20
    // again.
    if (g_pending.size() >= kMostPending) g_pending.erase(g_pending.begin(), g_pending.end() - (kMostPending - 1));
    g_pending.push_back(text);
    // Every post lands here too, whether or not it is ever shown, trimmed to the newest
    // kMostRecent after the push.
    g_recent.push_back(text);
    if (g_recent.size() > kMostRecent) g_recent.erase(g_recent.begin(), g_recent.end() - kMostRecent);
}

// Anything below 2 counts as 2, negatives included: 0 gives 2000 ms, 8 gives 8000 ms.
uint64_t LifeMs(int32_t seconds) { return static_cast<uint64_t>(std::max(seconds, 2)) * 1000; }

std::vector<std::string> TakePending() {
    std::vector<std::string> taken;
    // Swapping hands the whole buffer to the caller and leaves g_pending empty in one step.
    taken.swap(g_pending);
    return taken;
}

// Every text taken in one tick gets the same `now`, and new entries go to the back, so the front
// is always the oldest.
void Show(std::deque<Shown>& showing, std::vector<std::string> taken, uint64_t now, int32_t seconds) {
    for (std::string& text : taken) showing.push_back({std::move(text), now});
    while (showing.size() > kMostShown) showing.pop_front();
    // Expiry stops at the first entry still alive, which is enough because entries sit in time
    // order; with 8 s, one shown at 1000 ms goes at the tick after 9000.
    const uint64_t life = LifeMs(seconds);
    while (!showing.empty() && now - showing.front().shownAt > life) showing.pop_front();
}

// The remaining life in seconds, clamped: with a life of 8000 ms, an age of 7500 gives 0.5, an age
// of 3000 gives 5 and so 1, and any age past the life gives 0.
float Fade(const Shown& shown, uint64_t now, int32_t seconds) {
    const double left = static_cast<double>(LifeMs(seconds)) - static_cast<double>(now - shown.shownAt);
    return static_cast<float>(std::clamp(left / 1000.0, 0.0, 1.0));
}

}  // namespace ashen::notices

namespace {

namespace notices = ashen::notices;

constexpr const char* kTestNotice = "This is how a notice looks.";
// The stack is an overlay only: it takes no mouse input or focus, never comes to the front on its
// own, and sizes itself to its boxes.
constexpr ImGuiWindowFlags kStackFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar |
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoBringToFrontOnFocus;

class Notices : public ashen::Module {
public:
    const char* Title() override { return "Notices"; }
    const char* Name() override { return "Notices"; }
    int Kind() override { return 1; }
    const char* Group() override { return "On screen"; }
    int MenuOrder() override { return 60; }
    const char* Description() override {
        return "What the other pages tell you - a rare monster due back, somebody coming into view, guild news - at "
               "the top of the screen for a moment.";
    }
    const char* StatusText() override { return m_on ? "on" : "off"; }
    int StateNow() override { return m_on ? 2 : 1; }
    bool HasSwitch() override { return true; }
    bool IsOn() override { return m_on; }
    void Switch(bool on) override { m_on = on; }
    void Declare(ashen::settings::Schema& schema) override {
        schema.OnOff("enabled", m_on);
        schema.Number("seconds", m_seconds).Range(2, 60).Label("Show each for").Format("%d s");
        schema.OnOff("chat_line", m_chatLine)
            .Label("Also print it in my chat window")
            .Help("A line in the game's own chat window that only you see. Nothing is said in any channel.");
    }

    // Pending texts are taken even while switched off, so they are dropped rather than shown in a
    // burst when the module is switched on.
    void OnTick() override {
        std::vector<std::string> taken = notices::TakePending();
        if (!m_on) return;
        const uint64_t now = ashen::sdk::MsSinceStart();
        // Outside the world the chat line is skipped, but the notice still goes on screen.
        if (m_chatLine && ashen::game::InWorld())
            for (const std::string& text : taken) ashen::game::ChatPrint("[Tarnwick] " + text);
        notices::Show(m_showing, std::move(taken), now, m_seconds);
    }

    void OnDraw() override {
        if (!m_on || m_showing.empty()) return;
        const uint64_t now = ashen::sdk::MsSinceStart();
        const ImGuiIO& io = ImGui::GetIO();
        // The pivot (0.5, 0) puts the window's top centre at half the display width, kTop pixels
        // down.
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, notices::kTop), ImGuiCond_Always, ImVec2(0.5f, 0));
        ImGui::SetNextWindowBgAlpha(0);
        // Only the boxes show: the stack's own window has no border either.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        const bool open = ImGui::Begin("##notices", nullptr, kStackFlags);
        ImGui::PopStyleVar();
        // ImGui needs End after every Begin, even one that returned false.
        if (!open) {
            ImGui::End();
            return;
        }
        // The smaller of 60% of the display and 34 font heights: at 1920 px with a 16 px font,
        // min(1152, 544) gives 544.
        const float wrap = std::min(io.DisplaySize.x * 0.6f, ImGui::GetFontSize() * 34);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        for (const notices::Shown& shown : m_showing) {
            const float fade = notices::Fade(shown, now, m_seconds);
            // Measured with the same wrap width as the text below, so the box fits the wrapped
            // lines, padded 8 px at the sides and 4 above and below.
            const ImVec2 size = ImGui::CalcTextSize(shown.text.c_str(), nullptr, false, wrap);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const ImVec2 from(at.x - 8, at.y - 4);
            const ImVec2 to(at.x + size.x + 8, at.y + size.y + 4);
            // The box goes on the draw list before the text, so it lies underneath; both its fill
            // and its edge fade with the text.
            draw->AddRectFilled(from, to, IM_COL32(20, 22, 28, static_cast<int>(fade * 210)), 6);
            draw->AddRect(from, to, IM_COL32(230, 170, 70, static_cast<int>(fade * 200)), 6, 0, 1);
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.93f, 0.8f, fade));
            ImGui::TextUnformatted(shown.text.c_str());
            ImGui::PopStyleColor();
            ImGui::PopTextWrapPos();
            ImGui::Dummy(ImVec2(0, 6));
        }
        ImGui::End();
    }

    void OnMenu() override {
        ashen::overlay::SettingControl(this, "seconds");
        ashen::overlay::SettingControl(this, "chat_line");
        if (ImGui::SmallButton("Show a test notice")) notices::Post(kTestNotice);
        ashen::overlay::SectionHeading("The last ones");
        if (notices::g_recent.empty()) {
            ImGui::TextDisabled("None yet this session.");
        } else {
            // Newest first.
            for (auto it = notices::g_recent.rbegin(); it != notices::g_recent.rend(); ++it)
                ImGui::TextWrapped("%s", it->c_str());
        }
        ashen::overlay::DescriptionLine(
            "The pages that have something to say each have a switch for it: Rare Watch (a monster due back), "
            "Players (somebody with a label), Guild (who joined, the message of the day), Session (a skill goal).");
    }

private:
    bool m_on = true;
    int32_t m_seconds = 8;
    bool m_chatLine = false;
    // On screen now, oldest at the front; filled only by Show.
    std::deque<notices::Shown> m_showing;
};

// Runs at static initialisation and registers the module's factory under "Notices".
const bool g_noticesRegistered = [] {
    ashen::internal::RegisterFactory(&ashen::internal::MakeModule<Notices>, "Notices");
    return true;
}();

}  // namespace
