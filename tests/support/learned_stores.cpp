/*
 * Gives each test its own settings files in a temporary folder and describes stores for
 * conformance tables. Every change to the files, whether saved from memory or put as text, is
 * followed by a fresh world load, so tests see what a next session would. ExpectedFacts builds the
 * facts a store should have, which tests compare with FactsOf, and PrintTo shows both in failure
 * messages.
 */
#include "tests/support/learned_stores.h"

#include <utility>

#include "core/platform/platform.h"
#include "core/settings/save.h"

namespace ashen::test {

WorldFiles::WorldFiles() {
    settings::SetMainFile(folder / "Tarnwick.ini");
    // Forgetting the world load before LoadAll makes the files be read again as at a start. Each
    // method that changes the files repeats this pair.
    settings::ForgetWorldLoad();
    settings::LoadAll();
}

void WorldFiles::WriteAndReadBack() {
    settings::SaveAll();
    settings::ForgetWorldLoad();
    settings::LoadAll();
}

void WorldFiles::PutWorld(const std::string& text) {
    // The test fails unless the write answers 0.
    EXPECT_EQ(platform::WriteWhole(settings::WorldFile(), text, false), 0u);
    settings::ForgetWorldLoad();
    settings::LoadAll();
}

void WorldFiles::PutMain(const std::string& text) {
    EXPECT_EQ(platform::WriteWhole(folder / "Tarnwick.ini", text, false), 0u);
    settings::ForgetWorldLoad();
    settings::LoadAll();
}

std::string WorldFiles::WorldText() const {
    std::string text;
    platform::ReadWhole(settings::WorldFile(), text);
    return text;
}

std::string WorldFiles::Value(const std::string& title, const std::string& key) {
    // Reads the key from the section named by the title.
    return Config::Exact(title.c_str()).Text(key.c_str(), "<absent>");
}

StoreFacts ExpectedFacts(const std::string& title, const std::string& list, int32_t capacity, int32_t minCells,
                         std::vector<std::string> columns, std::vector<std::string> nested, const std::string& hooks,
                         bool ownIds, bool isPrivate) {
    StoreFacts f;
    f.title = title;
    f.list = list;
    f.capacity = capacity;
    f.minCells = minCells;
    f.columns = std::move(columns);
    f.nestedLists = std::move(nested);
    f.ownIds = ownIds;
    const auto has = [&](const char* hook) {
        // Padding both sides with blanks matches whole words only: "merge" is found in " same
        // merge ", but not inside " mergeTaken ".
        return (" " + hooks + " ").find(std::string(" ") + hook + " ") != std::string::npos;
    };
    f.same = has("same");
    f.merge = has("merge");
    f.lessUsed = has("lessUsed");
    f.keep = has("keep");
    f.mergeTaken = has("mergeTaken");
    f.isPrivate = isPrivate;
    // The fields not set here (version 1, upgrade, receiveOnly, listed 1) keep their defaults.
    f.takesShared = !isPrivate;
    f.givesShared = !isPrivate;
    return f;
}

// Google Test calls this to show StoreFacts in failure messages.
void PrintTo(const StoreFacts& f, std::ostream* out) {
    *out << "{\"" << f.title << "\" list \"" << f.list << "\" v" << f.version << " capacity " << f.capacity
         << " minCells " << f.minCells << " columns";
    for (const std::string& c : f.columns) *out << ' ' << c;
    *out << " nested";
    for (const std::string& c : f.nestedLists) *out << ' ' << c;
    *out << (f.ownIds ? " own-ids" : "") << " hooks" << (f.same ? " same" : "") << (f.merge ? " merge" : "")
         << (f.lessUsed ? " lessUsed" : "") << (f.keep ? " keep" : "") << (f.upgrade ? " upgrade" : "")
         << (f.mergeTaken ? " mergeTaken" : "") << (f.isPrivate ? " private" : "") << (f.receiveOnly ? " receive-only" : "")
         << (f.takesShared ? " takes" : "") << (f.givesShared ? " gives" : "") << " listed " << f.listed << "}";
}

}  // namespace ashen::test
