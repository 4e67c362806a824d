/*
 * Runs the overlay's frames with no graphics device and reads back what they drew.
 * SetUpPlayedOverlay puts the overlay on a fake window and adds two context hooks, so that each
 * frame's text is logged into a buffer from just after the new frame until just before its end.
 * HeadlessFrame then drives one frame and answers texture requests as a renderer would. In debug
 * builds, failed IM_ASSERTs are recorded in a shared list, and HeadlessFrame rethrows them once
 * the frame is over. Press, SelectTab, WindowId, ItemId and OpenPagePopup reach items by their
 * Dear ImGui IDs, so a frame must already have drawn them.
 */
#include "tests/support/headless_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/overlay/overlay.h"
#include "core/platform/platform.h"

namespace ashen::test {

namespace {

std::string g_frameText;
std::vector<std::string> g_assertions;

// Dear ImGui's log takes every text of the frame into its buffer, from the
// new frame (inside its implicit window, which lasts the frame) to the end.
// Depth 0: logging opens no tree node.
void StartCapture(ImGuiContext*, ImGuiContextHook*) {
    g_frameText.clear();
    ImGui::LogToBuffer(0);
}

void EndCapture(ImGuiContext* context, ImGuiContextHook*) {
    // With the log off, nothing was captured this frame, and the text stays as StartCapture left
    // it.
    if (!context->LogEnabled) return;
    g_frameText.assign(context->LogBuffer.c_str());
    // Dear ImGui's log ends its lines with CR LF under Windows: read back, a
    // line ends with LF alone everywhere.
    std::erase(g_frameText, '\r');
    // The log ends only after its buffer is copied, and the next frame's StartCapture opens a new
    // one.
    ImGui::LogFinish();
}

[[maybe_unused]] void NoteAssertion(const char* expression, const char* file, int line) {
    std::string text = std::string("IM_ASSERT(") + expression + ") at " + file + ":" + std::to_string(line);
    g_assertions.push_back(text);
    // Throwing leaves the frame at the failed assertion. The note stays in g_assertions, so
    // HeadlessFrame still reports it even when a guard catches the exception.
    throw std::logic_error(text);
}

// The pop-up OpenPagePopup opens, by its scopes and name, and the frames
// left to find the page in.
std::vector<std::string> g_popupPath;
// Counts down the frames; OpenPagePopup sets it to 3.
int g_popupTries = 0;

// The window a module page draws in: the menu's child "settings" inside its
// child "page".
ImGuiWindow* PageArea() {
    static const std::string kPage = "Tarnwick###Tarnwick/page_";
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        const std::string name = window->Name;
        const size_t last = name.rfind('/');
        // Matches the page child by its prefix and by "/settings_" (10 characters) starting at the
        // name's last slash.
        if (name.rfind(kPage, 0) == 0 && last != std::string::npos && name.compare(last, 10, "/settings_") == 0)
            return window;
    }
    return nullptr;
}

// The page area is there from the frame after the one that first drew it.
void OpenPopupNow(ImGuiContext* context, ImGuiContextHook* hook) {
    ImGuiWindow* page = PageArea();
    // With 3 tries, the first two frames without the page only return. On the third, the hook is
    // removed whether or not the page is found, so it never stays hooked.
    if (!page && --g_popupTries > 0) return;
    ImGui::RemoveContextHook(context, hook->HookId);
    if (!page || g_popupPath.empty()) return;
    ImGuiID id = page->ID;
    // Hashes each scope and then the popup name, each seeded with the ID so far and starting from
    // the page window's ID, as the page's pushed IDs and OpenPopup would.
    for (const std::string& part : g_popupPath) id = ImHashStr(part.c_str(), 0, id);
    ImGui::OpenPopupEx(id);
}

}  // namespace

void OpenPagePopup(const std::vector<std::string>& scopes, const std::string& popup) {
    g_popupPath = scopes;
    g_popupPath.push_back(popup);
    g_popupTries = 3;
    ImGuiContextHook open;
    // Running after NewFrame opens the popup before the page draws in that frame.
    open.Type = ImGuiContextHookType_NewFramePost;
    open.Callback = &OpenPopupNow;
    ImGui::AddContextHook(ImGui::GetCurrentContext(), &open);
}

void SetUpPlayedOverlay(uintptr_t window) {
    overlay::detail::ForgetOverlay();
    platform::UseFakeWindows(true);
    platform::FakeWindow played;
    played.facts = {true, true, false, false, true, 1280, 1024};
    platform::SetFakeWindow(window, played);
    g_assertions.clear();
    g_frameText.clear();
#ifndef NDEBUG
    overlay::g_imguiAssertHandler = &NoteAssertion;
#endif
    overlay::SetUp(window);
    // The capture hooks go in only when SetUp made a context.
    if (ImGuiContext* context = ImGui::GetCurrentContext()) {
        ImGuiContextHook start;
        start.Type = ImGuiContextHookType_NewFramePost;
        start.Callback = &StartCapture;
        ImGui::AddContextHook(context, &start);
        ImGuiContextHook end;
        end.Type = ImGuiContextHookType_EndFramePre;
        end.Callback = &EndCapture;
        ImGui::AddContextHook(context, &end);
    }
}

void EndPlayedOverlay() {
    overlay::detail::ForgetOverlay();
#ifndef NDEBUG
    overlay::g_imguiAssertHandler = nullptr;
#endif
    platform::UseFakeWindows(false);
}

bool HeadlessFrame(float width, float height) {
    const size_t assertionsBefore = g_assertions.size();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60;
    // Declaring that the backend handles textures makes Dear ImGui post texture requests, which
    // the loop below answers.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    overlay::MenuKeyStep();
    const bool render = overlay::BuildFrame();
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        // A new texture gets ID 1 so that it counts as created. One to be destroyed loses its ID
        // and is marked Destroyed. Any other pending status is marked OK, as after an upload.
        if (texture->Status == ImTextureStatus_WantCreate) texture->SetTexID(static_cast<ImTextureID>(1));
        if (texture->Status == ImTextureStatus_WantDestroy) {
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
        } else if (texture->Status != ImTextureStatus_OK) {
            texture->SetStatus(ImTextureStatus_OK);
        }
    }
    // Only the first assertion of this frame is thrown; those of earlier frames lie before
    // assertionsBefore.
    if (g_assertions.size() > assertionsBefore) throw std::logic_error(g_assertions[assertionsBefore]);
    return render;
}

const std::string& FrameText() { return g_frameText; }

unsigned WindowId(const char* name) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return 0;
    const std::string wanted = name ? name : "";
    for (const ImGuiWindow* window : context->Windows) {
        const std::string shown = window->Name;
        // A named lookup takes the first exact match. An empty name finds the page child that
        // PageArea finds, though here "/settings_" may stand anywhere in the name.
        if (!wanted.empty() && shown == wanted) return window->ID;
        if (wanted.empty() && shown.rfind("Tarnwick###Tarnwick/page_", 0) == 0 &&
            shown.find("/settings_") != std::string::npos)
            return window->ID;
    }
    return 0;
}

unsigned ItemId(unsigned window, std::initializer_list<IdStep> path) {
    ImGuiID id = window;
    for (const IdStep& step : path)
        id = step.text ? ImGui::GetIDWithSeed(step.text, nullptr, id) : ImGui::GetIDWithSeed(step.number, id);
    return id;
}

void Press(unsigned item) {
    ImGui::ActivateItemByID(item);
    HeadlessFrame();
}

void SelectTab(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Every tab bar that has a tab of that label gets it as its next selection, and the change
    // takes effect when the bar is next drawn.
    for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        if (!bar) continue;
        for (ImGuiTabItem& tab : bar->Tabs)
            if (std::strcmp(ImGui::TabBarGetTabName(bar, &tab), label) == 0) bar->NextSelectedTabId = tab.ID;
    }
}

const std::vector<std::string>& ImguiAssertions() { return g_assertions; }

}  // namespace ashen::test
