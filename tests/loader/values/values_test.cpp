// The loader's named values and the names of its numbered copies.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "loader/copy_name.h"
#include "loader/values.h"

namespace {

// Holds the zero-filled rows and the row count in the form the loader's functions take them. Get
// and Set only forward both to FindValue and StoreValue.
struct Table {
    loader::NamedValue rows[loader::kValueRows] = {};
    std::atomic<int32_t> count{0};

    int64_t Get(const char* name, int64_t fallback) const { return loader::FindValue(rows, count, name, fallback); }
    void Set(const char* name, int64_t value) { loader::StoreValue(rows, count, name, value); }
};

// The fallbacks INT64_MIN + 5 and 0x123456789ABCDEF0 show the default comes back whole, not cut to
// 32 bits. A null name reads as the default and stores nothing, so the count stays at the one row
// for "build".
TEST(NamedValues, UnknownNamesAnswerTheDefaultInAll64Bits) {
    Table table;
    table.Set("build", 25);
    EXPECT_EQ(table.Get("window.scale", 1), 1);
    EXPECT_EQ(table.Get("d3d.device", INT64_MIN + 5), INT64_MIN + 5);
    EXPECT_EQ(table.Get("menu.open", 0x123456789ABCDEF0), 0x123456789ABCDEF0);
    EXPECT_EQ(table.Get(nullptr, -3), -3);
    table.Set(nullptr, 9);
    EXPECT_EQ(table.count.load(), 1);
}

// The second Set of fell_back overwrites its row in place, so the count is 2, not 3.
// 0x7FFE00001234 needs more than 32 bits.
TEST(NamedValues, SettingANameTwiceKeepsOneRowWithTheLastValue) {
    Table table;
    table.Set("fell_back", 1);
    table.Set("build", 24);
    table.Set("fell_back", 0);
    EXPECT_EQ(table.count.load(), 2);
    EXPECT_EQ(table.Get("fell_back", -1), 0);
    EXPECT_EQ(table.Get("build", -1), 24);
    table.Set("d3d.device", int64_t{0x7FFE00001234});
    EXPECT_EQ(table.Get("d3d.device", 0), int64_t{0x7FFE00001234});
}

// Only the first 23 characters identify a name. name30 and sharing23 share those 23, so they land
// in one row and the later Set replaces 3 with 4. The count of 2 is name23's row plus this shared
// one.
TEST(NamedValues, NamesCountUpTo23Characters) {
    Table table;
    const std::string name23 = "abcdefghijklmnopqrstuvw";
    table.Set(name23.c_str(), 1);
    EXPECT_EQ(table.Get(name23.c_str(), 0), 1);
    EXPECT_EQ(table.Get("abcdefghijklmnopqrstuv", 0), 0) << "22 characters are another name";

    const std::string name30 = "window.scale.of.the.main.game";
    const std::string sharing23 = name30.substr(0, 23) + "-other";
    table.Set(name30.c_str(), 3);
    EXPECT_EQ(table.Get(sharing23.c_str(), 0), 3);
    table.Set(sharing23.c_str(), 4);
    EXPECT_EQ(table.Get(name30.c_str(), 0), 4);
    EXPECT_EQ(table.count.load(), 2);
    // The stored name is cut to 23 characters and NUL-filled.
    const loader::NamedValue& row = table.rows[1];
    EXPECT_EQ(std::string(row.name), name30.substr(0, 23));
    EXPECT_EQ(row.name[23], '\0');
}

// After kValueRows distinct names a new name is dropped without touching the others. An existing
// name can still be updated once the table is full, as name63 shows.
TEST(NamedValues, The65thNameIsDroppedAndTheOthersKeepWorking) {
    Table table;
    for (int i = 0; i < loader::kValueRows; ++i) table.Set(("name" + std::to_string(i)).c_str(), i);
    table.Set("one too many", 99);
    EXPECT_EQ(table.count.load(), loader::kValueRows);
    EXPECT_EQ(table.Get("one too many", -1), -1);
    for (int i = 0; i < loader::kValueRows; ++i) EXPECT_EQ(table.Get(("name" + std::to_string(i)).c_str(), -1), i);
    table.Set("name63", 630);
    EXPECT_EQ(table.Get("name63", -1), 630);
}

// A copy name is the product word, a process id, a number and ".dll". 4294967295 (UINT32_MAX) is
// accepted as a process id, while 4294967296 is rejected. Signs, an empty number, trailing
// letters, a suffix after ".dll" and another product word are all rejected.
TEST(CopyNames, OnlyTheProductWordWithTwoNumbersIsACopy) {
    struct Case {
        const char* name;
        bool copy;
        uint32_t processId, number;
    };
    const Case cases[] = {
        {"Tarnwick.1234.1.dll", true, 1234, 1},
        {"Tarnwick.4294967295.77.dll", true, 4294967295u, 77},
        {"Tarnwick.previous.dll", false, 0, 0},
        {"Tarnwick.dll", false, 0, 0},
        {"Tarnwick.12.dll", false, 0, 0},
        {"Tarnwick.abc.1.dll", false, 0, 0},
        {"Tarnwick.12.x.dll", false, 0, 0},
        {"Tarnwick.12.3x.dll", false, 0, 0},
        {"Tarnwick.12.3.dll.bak", false, 0, 0},
        {"Tarnwick.-1.3.dll", false, 0, 0},
        {"Tarnwick.+1.3.dll", false, 0, 0},
        {"Tarnwick.4294967296.1.dll", false, 0, 0},
        {"Tarnwick..1.dll", false, 0, 0},
        {"Other.1.2.dll", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs are checked only when the name is a copy. What ReadCopyName leaves in them
        // on false is not tested.
        uint32_t processId = 0, number = 0;
        EXPECT_EQ(loader::ReadCopyName(c.name, processId, number), c.copy);
        if (c.copy) {
            EXPECT_EQ(processId, c.processId);
            EXPECT_EQ(number, c.number);
        }
    }
}

}  // namespace
