// A fake client for the readers of the game's world: played, its address table
// in force, the object cache and the log fresh for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game/addresses.h"
#include "core/game/memory.h"
#include "core/game/objects.h"
#include "core/log/log.h"
#include "sim/kit/fake_game.h"
#include "tests/support/test_support.h"

namespace ashen::game::test {

class World : public ::testing::Test {
protected:
    void SetUp() override {
        log::detail::Reset(m_logFolder.Path());
        detail::ForgetObjects();
        m_game.keepCalls = true;
        m_game.Play();
        Addresses = m_game.Addresses();
    }
    void TearDown() override {
        sim::FakeGame::StopPlaying();
        detail::ForgetObjects();
        log::detail::Reset("");
    }
    // The log's messages without their time stamps.
    static std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        for (const std::string& text : log::AllLineTexts()) lines.push_back(text.substr(9));
        return lines;
    }
    // The calls of one client function.
    std::vector<sim::ClientCall> CallsOf(const std::string& function) const {
        std::vector<sim::ClientCall> calls;
        for (const sim::ClientCall& call : m_game.clientCalls)
            if (call.function == function) calls.push_back(call);
        return calls;
    }
    Object Find(uint32_t id) { return ObjectById(id); }

    ashen::test::TempFolder m_logFolder;
    sim::FakeGame m_game;
};

}  // namespace ashen::game::test
