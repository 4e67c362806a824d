#include "tests/support/headless_frame.h"

#include <imgui.h>

#include "core/overlay/overlay.h"
#include "core/platform/platform.h"

namespace ashen::test {

void SetUpPlayedOverlay(uintptr_t window) {
    overlay::detail::ForgetOverlay();
    platform::UseFakeWindows(true);
    platform::FakeWindow played;
    played.facts = {true, true, false, false, true, 1280, 1024};
    platform::SetFakeWindow(window, played);
    overlay::SetUp(window);
}

void EndPlayedOverlay() {
    overlay::detail::ForgetOverlay();
    platform::UseFakeWindows(false);
}

bool HeadlessFrame(float width, float height) {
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
    return render;
}

}  // namespace ashen::test
