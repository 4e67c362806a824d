#include "core/stand_in/data.h"

#include <map>

#include "core/platform/platform.h"

namespace ashen::data {

namespace {

std::map<int, Table>& Tables() {
    static std::map<int, Table> tables;
    return tables;
}

}  // namespace

std::string Folder() { return platform::CurrentFolder() + "Data\\"; }

void Preload(const std::string&) {}

const Table& RecordTable(int index) { return Tables()[index]; }

}  // namespace ashen::data

namespace ashen::stand_in {

void SetRecordTableRows(int index, size_t rows) { data::Tables()[index].rows = rows; }

}  // namespace ashen::stand_in
