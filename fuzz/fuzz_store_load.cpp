// Fuzzes a learned store's load with arbitrary section contents (lines
// "key=value"), then records a row, saves fully and checks that every key the
// store now owns holds a well-formed text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "learned/nested_lists.h"
#include "learned/row_text.h"
#include "learned/store.h"

namespace {

namespace record = ashen::record;

struct Row {
    std::string name;
    int64_t count = 0;
    int64_t seen = 0;
    std::vector<townsfolk::Ware> wares;
};

void RowFields(record::Fields& fields, Row& row) {
    fields.Text("name", row.name);
    fields.Count("count", row.count, 1000000, false);
    fields.Count("seen", row.seen, 4102444800, true);
    std::string wares = fields.m_mode == record::kRead ? std::string() : record::NestedListText(row.wares, townsfolk::WareFields);
    fields.Extra("w", wares);
    if (fields.m_mode == record::kRead) townsfolk::ReadWares(wares, row.wares, false);
}

ashen::learned::Options<Row> MakeOptions() {
    ashen::learned::Options<Row> options;
    options.title = "Fuzzed";
    options.list = "p";
    options.capacity = 40;
    options.fields = RowFields;
    options.minCells = 3;
    options.sameKey = [](const Row& a, const Row& b) { return a.name == b.name; };
    options.mergeRecorded = [](Row& kept, const Row& incoming) { kept.count = incoming.count; };
    options.lessUsed = [](const Row& a, const Row& b) { return a.seen < b.seen; };
    options.keep = [](Row& row) { return !row.name.empty(); };
    return options;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// A row text of the store's list reads back into a row that writes the same text.
void CheckRow(const std::string& text) {
    const std::vector<std::string> cells = record::Split(text);
    Check(cells.size() >= 3);
    Row row;
    record::Fields reading(record::kRead, cells);
    RowFields(reading, row);
    Check(reading.m_bad == 0 && !row.name.empty());
    record::Fields writing(record::kWrite);
    RowFields(writing, row);
    Check(record::Join(writing.m_cells) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ashen::Config section = ashen::Config::Exact("Fuzzed");
    for (const std::string& key : section.Keys()) section.Remove(key.c_str());
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0) section.SetText(line.substr(0, equals).c_str(), line.substr(equals + 1));
        start = end + 1;
    }
    const std::vector<std::string> keysBefore = section.Keys();
    std::vector<std::string> valuesBefore;
    for (const std::string& key : keysBefore) valuesBefore.push_back(section.Text(key.c_str(), ""));

    ashen::learned::Store<Row> store(MakeOptions());
    store.Load();
    store.NoteRemovals(1700000000);
    Row learned;
    learned.name = "learned | row\\";
    learned.wares = {{" ware ", 3}};
    store.AddOrMerge(learned);
    if (!store.m_rows.empty()) store.m_rows.erase(store.m_rows.begin());
    store.Changed(nullptr, true);
    store.NoteRemovals(1700000100);
    store.SaveIfChanged(1, true);

    if (store.m_readOnly) {
        // A later row format: not a byte changed.
        Check(section.Keys() == keysBefore);
        for (size_t i = 0; i < keysBefore.size(); ++i) Check(section.Text(keysBefore[i].c_str(), "") == valuesBefore[i]);
        return 0;
    }
    Check(section.Text("p.schema", "") == "1");
    int number = 0;
    size_t rows = 0;
    for (const std::string& key : section.Keys()) {
        const std::string value = section.Text(key.c_str(), "");
        if (record::NumberAfter(key, "p", number)) {
            Check(static_cast<size_t>(number) < store.m_rows.size());
            CheckRow(value);
            ++rows;
        } else if (record::NumberAfter(key, "w", number)) {
            Check(static_cast<size_t>(number) < store.m_rows.size());
            Check(value.rfind(record::kNestedListMarker, 0) == 0);
        } else if (record::NumberAfter(key, "p.gone", number)) {
            const std::vector<std::string> cells = record::Split(value);
            Check(cells.size() == 3 && ashen::learned::detail::ReadDecimal(cells[0]) > 0);
            Row row;
            Check(store.ParseRowText(cells[2], row));
        } else if (record::NumberAfter(key, "p.from", number)) {
            Check(record::Split(value).size() == 3);
        }
    }
    Check(rows == store.m_rows.size());
    return 0;
}
