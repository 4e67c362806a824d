// Stand-in for the client data tables: the data folder, the read-ahead, and
// the one record table the host asks about.
#pragma once

#include <cstddef>
#include <string>

namespace ashen::data {

// The game's data folder: the current folder followed by "Data\".
std::string Folder();
// Reads the tables ahead of their first use; the stand-in has none to read.
void Preload(const std::string& folder);

// A record table of the data folder, as far as the host asks about it.
struct Table {
    size_t rows = 0;
    size_t RowCount() const { return rows; }
};
// The table with this index (0: "Object types"); one that could not be read
// has no rows. The stand-in reads none.
const Table& RecordTable(int index);

}  // namespace ashen::data

namespace ashen::stand_in {

// Tests give a table rows, as if it was read.
void SetRecordTableRows(int index, size_t rows);

}  // namespace ashen::stand_in
