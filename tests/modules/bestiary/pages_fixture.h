// What the page tests of the bestiary group share: the session with a client
// data folder of the test's own, and clicks on the lines of a page's lists.
#pragma once

#include <imgui.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/data/tables.h"
#include "tests/support/headless_frame.h"
#include "tests/support/list_lines.h"
#include "tests/support/module_session.h"
#include "tools/record_writer.h"
#include "tests/support/test_support.h"

namespace ashen::test {

class PageSession : public ModuleSession {
protected:
    void TearDown() override {
        ModuleSession::TearDown();
        data::SetFolder("");
    }

    // The client data folder, under the game folder.
    std::string DataFolder() const { return m_folder.Path() + "Data/"; }
    // Writes the Object types table and takes the folder as a new data
    // generation.
    void WriteObjectTypes(const std::vector<tools::Record>& records) {
        std::filesystem::create_directories(DataFolder());
        ASSERT_TRUE(tools::WriteRecordFile(DataFolder() + data::RecordTableFile(data::kObjectTypes), records, 4));
        data::SetFolder(DataFolder());
    }

    // Clicks the middle of line `line` of a page's list (ListLinePoint).
    void ClickLine(const char* list, int line, bool header) {
        ASSERT_TRUE(ClickListLine(list, line, header, [] { HeadlessFrame(); })) << list;
    }
};

using ashen::test::Has;

inline size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace ashen::test
