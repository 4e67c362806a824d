// A session that draws pictures for real under wine64: this program is the
// game (the overlay rig's window and device), the system is started into it
// as the loader does, and the back buffer is written as a PNG file into the
// folder named by TARNWICK_PICTURES (else the session's own folder).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/overlay/menu.h"
#include "core/overlay/overlay.h"
#include "sim/game/rig.h"
#include "sim/kit/clock.h"
#include "tests/support/overlay_session.h"

namespace ashen::test {

class PictureSession : public OverlaySession {
protected:
    static LRESULT CALLBACK GameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override {
        const char* folder = std::getenv("TARNWICK_PICTURES");
        m_out = folder && *folder ? std::string(folder) + "/" : std::string();
        OverlaySession::SetUp();
        // 2026-03-14 12:00 UTC, local time an hour ahead.
        sim::StartClock(m_clock, 1773489600, 3600);
        StartGame(&GameProcedure);
    }

    // The game's frames without drawing: `ms` of them, `step` ms each, on
    // clocks that move together.
    void Play(uint64_t ms, uint64_t step = 100) {
        for (; ms > 0; ms -= ms < step ? ms : step) {
            sim::AdvanceClock(m_clock, ms < step ? ms : step);
            m_game.Update();
        }
    }

    // The menu at a page ("": the menu opened where it stands; null: the menu
    // closed, the modules' own windows alone), drawn a few frames, written
    // and checked: `before` puts what is shown in place once the menu
    // stands; at least `covered` pixels are not the game's colour, and the
    // game shows in the corner.
    void Take(const char* page, const std::string& file, const std::function<void()>& before = nullptr,
              size_t covered = 300000) {
        if (!page)
            overlay::OpenMenuAt("");
        else if (*page)
            overlay::OpenMenuAt(page);
        else
            overlay::g_menuOpen = true;
        Frames(2);
        if (page) {
            ImGui::SetWindowPos("Tarnwick###Tarnwick", ImVec2(16, 16));
            ImGui::SetWindowSize("Tarnwick###Tarnwick", ImVec2(768, 568));
        }
        if (before) before();
        const sim::Picture picture = Frames(4);
        ASSERT_EQ(picture.width, 800);
        EXPECT_GT(picture.CountOtherThan(sim::GameRig::kGameColour), covered) << file << ": the overlay shows";
        EXPECT_EQ(picture.At(5, 5), sim::GameRig::kGameColour) << file << ": the game shows around it";
        EXPECT_TRUE(sim::WritePng(picture, m_out + file)) << m_out + file;
        std::printf("%s%s\n", m_out.c_str(), file.c_str());
    }

    std::string m_out;
};

}  // namespace ashen::test
