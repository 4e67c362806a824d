// Texts of learned rows: the shared row text by which a row travels between
// stores and is kept in a removed-row record, and the nested-list text in
// which a row keeps a list of smaller rows.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/record/fields.h"

namespace ashen::record {

// Join of: the row's own number (or an empty cell), its cells in the mode
// joined once more, then the (name, text) pairs of its non-empty nested lists.
template <class T, class FieldFunction>
std::string RowToText(const FieldFunction& fields, T& row, int32_t mode) {
    Fields visitor(mode);
    fields(visitor, row);
    std::vector<std::string> cells;
    cells.reserve(2 + visitor.m_extras.size() * 2);
    cells.push_back(visitor.m_hasId ? Decimal(visitor.m_id) : std::string());
    cells.push_back(Join(visitor.m_cells));
    for (auto& [name, text] : visitor.m_extras) {
        if (text.empty()) continue;
        cells.push_back(name);
        cells.push_back(std::move(text));
    }
    return Join(cells);
}

// The marker that leads a nested-list text.
inline constexpr char kNestedListMarker[] = "record:1|";

// Empty for an empty list; else the marker and the rows' full-write texts,
// joined.
template <class R, class FieldFunction>
std::string NestedListText(const std::vector<R>& rows, const FieldFunction& fields) {
    if (rows.empty()) return std::string();
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const R& row : rows) {
        R copy = row;
        Fields visitor(kWrite);
        fields(visitor, copy);
        texts.push_back(Join(visitor.m_cells));
    }
    return kNestedListMarker + Join(texts);
}

// True when the text carries the nested-list marker.
bool HasNestedListMarker(const std::string& text);

// Reads a marked nested-list text into rows (emptied first): each row text
// is read by the field function into a fresh row, kept when `keep` takes it.
// False, with rows empty, when the text has no marker.
template <class R, class FieldFunction, class Keep>
bool ReadNestedList(const std::string& text, std::vector<R>& rows, const FieldFunction& fields, const Keep& keep) {
    rows.clear();
    if (!HasNestedListMarker(text)) return false;
    const std::vector<std::string> texts = Split(std::string_view(text).substr(sizeof kNestedListMarker - 1));
    for (const std::string& rowText : texts) {
        R row{};
        Fields visitor(kRead, Split(rowText));
        fields(visitor, row);
        if (keep(row)) rows.push_back(std::move(row));
    }
    return true;
}

// As above, keeping the rows whose name is not empty.
template <class R, class FieldFunction>
bool ReadNestedList(const std::string& text, std::vector<R>& rows, const FieldFunction& fields) {
    return ReadNestedList(text, rows, fields, [](const R& row) { return !row.name.empty(); });
}

}  // namespace ashen::record
