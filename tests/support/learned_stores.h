// Helpers for tests of learned row types and their global stores: a fresh
// world file per test, putting a global store back to how the library built
// it, the facts of a store for a conformance table, and a row type's round
// trip through the world file on disk.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "core/settings/config.h"
#include "learned/store.h"
#include "tests/support/rebuild_store.h"
#include "tests/support/test_support.h"

namespace ashen::test {

// Settings files of their own in a fresh folder, read as at a start.
class WorldFiles {
public:
    WorldFiles();
    // The settings as they stand written to disk, then read back as at a
    // start: what the next session finds.
    void WriteAndReadBack();
    // Puts the text in the world file, or the main file, and reads the
    // settings again.
    void PutWorld(const std::string& text);
    void PutMain(const std::string& text);
    // The world file's text on disk.
    std::string WorldText() const;
    // A key's value in the world file's section; "<absent>" when missing.
    static std::string Value(const std::string& title, const std::string& key);

    TempFolder folder;
};

// What a store is made of, as a conformance table compares it.
struct StoreFacts {
    std::string title;
    std::string list;
    int32_t version = 1;
    int32_t capacity = 0;
    int32_t minCells = 0;
    std::vector<std::string> columns;
    std::vector<std::string> nestedLists;
    bool ownIds = false;
    // The hooks that are set: sameKey, mergeRecorded, lessUsed, keep,
    // upgrade, mergeTaken.
    bool same = false;
    bool merge = false;
    bool lessUsed = false;
    bool keep = false;
    bool upgrade = false;
    bool mergeTaken = false;
    bool isPrivate = false;
    bool receiveOnly = false;
    bool takesShared = false;
    bool givesShared = false;
    // How often the store stands in AllStores.
    int32_t listed = 1;

    bool operator==(const StoreFacts&) const = default;
};
void PrintTo(const StoreFacts& facts, std::ostream* out);
// The facts a store is to have: the hooks set are named in one text ("same
// merge lessUsed keep mergeTaken"); a store takes and gives rows unless private.
StoreFacts ExpectedFacts(const std::string& title, const std::string& list, int32_t capacity, int32_t minCells,
                         std::vector<std::string> columns, std::vector<std::string> nested, const std::string& hooks,
                         bool ownIds = false, bool isPrivate = false);

template <class T>
StoreFacts FactsOf(const learned::Store<T>& store) {
    const learned::Options<T>& o = store.m_options;
    StoreFacts facts;
    facts.title = store.Title();
    facts.list = store.ListName();
    facts.version = store.Version();
    facts.capacity = o.capacity;
    facts.minCells = o.minCells;
    facts.columns = store.m_columns;
    facts.nestedLists = store.Columns();
    facts.ownIds = store.HasOwnIds();
    facts.same = static_cast<bool>(o.sameKey);
    facts.merge = static_cast<bool>(o.mergeRecorded);
    facts.lessUsed = static_cast<bool>(o.lessUsed);
    facts.keep = static_cast<bool>(o.keep);
    facts.upgrade = static_cast<bool>(o.upgrade);
    facts.mergeTaken = static_cast<bool>(o.mergeTaken);
    facts.isPrivate = o.isPrivate;
    facts.receiveOnly = o.receiveOnly;
    facts.takesShared = store.TakesShared();
    facts.givesShared = store.GivesShared();
    facts.listed = 0;
    for (const learned::Base* listed : learned::AllStores()) {
        if (listed == &store) ++facts.listed;
    }
    return facts;
}

// The row's cells in a writing mode, joined.
template <class T>
std::string CellsOf(const learned::Store<T>& store, const T& row, int32_t mode = record::kWrite) {
    return store.RowText(row, mode);
}

// Adds the rows to the (rebuilt, loaded) store, saves it and the settings to
// disk, reads them back as at a start and loads a rebuilt store again: the
// rows read back, in order. Each row must be one the store keeps.
template <class T>
std::vector<T> ThroughWorldFile(learned::Store<T>& store, WorldFiles& files, const std::vector<T>& rows) {
    for (const T& row : rows) store.AddOrMerge(row);
    store.SaveIfChanged(1000, true);
    files.WriteAndReadBack();
    Rebuild(store);
    store.Load();
    return store.m_rows;
}

// Text that a row text must carry unchanged: bars, backslashes, blanks at
// the ends, line breaks and tabs.
inline const std::string kAwkwardText = " a|b\\c\nd\te ";

// Rows of several stores sent through the world file: what was written and
// what was read back, each as the store's title and the row's full text.
struct RoundTrips {
    explicit RoundTrips(WorldFiles& worldFiles) : files(worldFiles) {}
    template <class T>
    void Through(learned::Store<T>& store, const std::vector<T>& rows) {
        for (const T& row : rows) written.push_back(store.Title() + "/" + CellsOf(store, row));
        for (const T& row : ThroughWorldFile(store, files, rows)) read.push_back(store.Title() + "/" + CellsOf(store, row));
        EXPECT_TRUE(store.m_problems.empty()) << store.Title() << ": " << store.m_problems;
    }

    WorldFiles& files;
    std::vector<std::string> written;
    std::vector<std::string> read;
};

}  // namespace ashen::test
