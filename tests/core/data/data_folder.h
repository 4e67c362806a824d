// A fresh client data folder for each test of the typed tables and archives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/data/tables.h"
#include "core/platform/platform.h"
#include "tests/support/test_support.h"

namespace ashen::data {

// The mask start value the tests scramble their files with.
inline constexpr uint32_t kTestMask = 0x2468ACE1;

class DataFolder : public ::testing::Test {
protected:
    // A new folder also raises the data generation: every table and archive
    // is read afresh.
    void SetUp() override { SetFolder(m_folder.Path()); }
    void TearDown() override { SetFolder(""); }

    std::string Path(const std::string& name) const { return m_folder / name; }
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_EQ(platform::WriteWhole(m_folder / name, bytes, false), platform::kOk) << name;
    }

    test::TempFolder m_folder;
};

}  // namespace ashen::data
