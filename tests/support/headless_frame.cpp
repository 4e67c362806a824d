#include "tests/support/headless_frame.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <stdexcept>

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
    if (!context->LogEnabled) return;
    g_frameText.assign(context->LogBuffer.c_str());
    ImGui::LogFinish();
}

[[maybe_unused]] void NoteAssertion(const char* expression, const char* file, int line) {
    std::string text = std::string("IM_ASSERT(") + expression + ") at " + file + ":" + std::to_string(line);
    g_assertions.push_back(text);
    throw std::logic_error(text);
}

}  // namespace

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
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    overlay::MenuKeyStep();
    const bool render = overlay::BuildFrame();
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        if (texture->Status == ImTextureStatus_WantCreate) texture->SetTexID(static_cast<ImTextureID>(1));
        if (texture->Status == ImTextureStatus_WantDestroy) {
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
        } else if (texture->Status != ImTextureStatus_OK) {
            texture->SetStatus(ImTextureStatus_OK);
        }
    }
    if (g_assertions.size() > assertionsBefore) throw std::logic_error(g_assertions[assertionsBefore]);
    return render;
}

const std::string& FrameText() { return g_frameText; }

void SelectTab(const char* label) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        if (!bar) continue;
        for (ImGuiTabItem& tab : bar->Tabs)
            if (std::strcmp(ImGui::TabBarGetTabName(bar, &tab), label) == 0) bar->NextSelectedTabId = tab.ID;
    }
}

const std::vector<std::string>& ImguiAssertions() { return g_assertions; }

}  // namespace ashen::test
