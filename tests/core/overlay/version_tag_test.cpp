#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "core/overlay/version_tag.h"
#include "core/update/build_watch.h"

namespace ashen::internal {
namespace {

constexpr float kWidth = 1280.0f;
constexpr float kHeight = 720.0f;

// A Dear ImGui frame without a renderer: the font atlas is built, nothing is
// drawn to a device.
class VersionTag : public ::testing::Test {
protected:
    void SetUp() override {
        detail::ForgetBuildWatch();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kWidth, kHeight);
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.Fonts->AddFontDefault();
        ImGui::NewFrame();
    }

    void TearDown() override {
        ImGui::EndFrame();
        ImGui::DestroyContext();
        detail::ForgetBuildWatch();
    }

    static void NextFrame() {
        ImGui::EndFrame();
        ImGui::NewFrame();
    }

    static void Installed(int build, const std::string& commit) {
        std::lock_guard<std::mutex> hold(g_installedLock);
        g_installedBuild = build;
        g_installedCommit = commit;
    }

    // What the tag put on the background draw list, by colour.
    struct Drawn {
        size_t vertices = 0;
        ImVec2 min{FLT_MAX, FLT_MAX};
        ImVec2 max{-FLT_MAX, -FLT_MAX};
        std::vector<ImU32> colours;
        bool Has(ImU32 colour) const { return std::find(colours.begin(), colours.end(), colour) != colours.end(); }
    };
    static Drawn Look() {
        Drawn drawn;
        const ImDrawList* list = ImGui::GetBackgroundDrawList();
        for (const ImDrawVert& vertex : list->VtxBuffer) {
            ++drawn.vertices;
            drawn.min = ImVec2(std::min(drawn.min.x, vertex.pos.x), std::min(drawn.min.y, vertex.pos.y));
            drawn.max = ImVec2(std::max(drawn.max.x, vertex.pos.x), std::max(drawn.max.y, vertex.pos.y));
            if (!drawn.Has(vertex.col)) drawn.colours.push_back(vertex.col);
        }
        return drawn;
    }
    // The tag drawn in a new frame in that corner, the background list's
    // anti-aliased fringe at that scale.
    static Drawn Draw(int corner, float fringe = 1.0f) {
        NextFrame();
        ImGui::GetBackgroundDrawList()->_FringeScale = fringe;
        SetVersionTagCorner(corner);
        DrawVersionTag();
        return Look();
    }
};

// Dear ImGui draws the box anti-aliased: its outer vertices lie half the
// draw list's fringe beyond its edges, a length it makes with the processor's
// approximate reciprocal square root (rsqrtss: within 1.5 x 2^-12 of the true
// value on every x86-64 processor). These fringe scales draw it as this
// processor would, and as the processors whose approximation errs furthest
// either way would.
constexpr float kRsqrtError = 1.5f / 4096.0f;
constexpr float kProcessorFringes[] = {1.0f, 1.0f - kRsqrtError, 1.0f + kRsqrtError};
// How far a drawn edge of the box may lie from where its fringe puts it:
// twice the approximation's error on half a pixel (a scale above stacks on
// this processor's own error) and a few roundings of a position on screen.
constexpr float kEdgeSlack = 2.0f * kRsqrtError * 0.5f + 4.0f * kWidth * FLT_EPSILON;

// Half the fringe of the background list: how far the box reaches beyond its
// edges as drawn.
float HalfFringe() { return 0.5f * ImGui::GetBackgroundDrawList()->_FringeScale; }

const ImU32 kBox = IM_COL32(20, 22, 28, 225);
const ImU32 kAmber = IM_COL32(255, 168, 92, 255);
const ImU32 kShadow = IM_COL32(0, 0, 0, 110);
const ImU32 kWhite = IM_COL32(255, 255, 255, 105);

TEST_F(VersionTag, OffWithNothingToSayDrawsNothing) {
    SetVersionTagCorner(0);
    DrawVersionTag();
    EXPECT_EQ(Look().vertices, 0u);
}

TEST_F(VersionTag, ThePlainTagSitsInItsCorner) {
    const float plainHeight = ImGui::GetFontSize() * 0.85f;
    struct Case {
        int corner;
        bool left;
        bool top;
    };
    for (const Case& c : {Case{1, true, true}, Case{2, false, true}, Case{3, true, false}, Case{4, false, false}}) {
        SCOPED_TRACE(c.corner);
        const Drawn drawn = Draw(c.corner);
        ASSERT_GT(drawn.vertices, 0u);
        EXPECT_TRUE(drawn.Has(kShadow));
        EXPECT_TRUE(drawn.Has(kWhite));
        EXPECT_FALSE(drawn.Has(kBox));
        // The label keeps 6 pixels from its edges (its shadow lies 1 pixel
        // right and down); glyphs sit inside the label's measured box.
        if (c.left) {
            EXPECT_GE(drawn.min.x, 6.0f);
            EXPECT_LT(drawn.min.x, 12.0f);
        } else {
            EXPECT_LE(drawn.max.x, kWidth - 6.0f + 1.0f);
            EXPECT_GT(drawn.max.x, kWidth - 12.0f);
        }
        if (c.top) {
            EXPECT_GE(drawn.min.y, 6.0f);
            EXPECT_LE(drawn.max.y, 6.0f + plainHeight + 1.0f);
        } else {
            EXPECT_LE(drawn.max.y, kHeight - 6.0f + 1.0f);
            EXPECT_GE(drawn.min.y, kHeight - 6.0f - plainHeight);
        }
        EXPECT_LT(drawn.max.x - drawn.min.x, 200.0f);
    }
}

TEST_F(VersionTag, ADifferentInstalledBuildIsShownEvenWithTheTagOff) {
    Installed(30, "abc1234");
    for (int corner : {0, 4}) {
        for (float fringe : kProcessorFringes) {
            SCOPED_TRACE(corner);
            SCOPED_TRACE(fringe);
            const Drawn drawn = Draw(corner, fringe);
            ASSERT_GT(drawn.vertices, 0u);
            EXPECT_TRUE(drawn.Has(kBox));
            EXPECT_TRUE(drawn.Has(kAmber));
            EXPECT_FALSE(drawn.Has(kWhite));
            // The box reaches 5 pixels beyond the label, which ends 6 from the
            // bottom-right corner, and 3 above and below its line.
            EXPECT_NEAR(drawn.max.x, kWidth - 1.0f + HalfFringe(), kEdgeSlack);
            EXPECT_NEAR(drawn.max.y, kHeight - 3.0f + HalfFringe(), kEdgeSlack);
            EXPECT_NEAR(drawn.max.y - drawn.min.y, ImGui::GetFontSize() + 6.0f + 2.0f * HalfFringe(),
                        2.0f * kEdgeSlack);
            // The line is long: "Tarnwick 25  -  build 30 is installed: ...".
            EXPECT_GT(drawn.max.x - drawn.min.x, 400.0f);
        }
    }
}

TEST_F(VersionTag, TheLineGoesToTheChosenCorner) {
    Installed(30, "abc1234");
    for (float fringe : kProcessorFringes) {
        SCOPED_TRACE(fringe);
        const Drawn drawn = Draw(1, fringe);
        EXPECT_TRUE(drawn.Has(kAmber));
        EXPECT_NEAR(drawn.min.x, 1.0f - HalfFringe(), kEdgeSlack);
        EXPECT_NEAR(drawn.min.y, 3.0f - HalfFringe(), kEdgeSlack);
    }
}

}  // namespace
}  // namespace ashen::internal
