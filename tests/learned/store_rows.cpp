/*
 * Defines the field functions and helpers of the store tests' row types, and instantiates their
 * Store templates once here, matching the extern declarations in the header. Counted counts each
 * copy made through its copy constructor or copy assignment (moves go uncounted) and reports every
 * destruction through onDrop.
 */
#include "tests/learned/store_rows.h"

#include <stdexcept>

#include "learned/store_impl.h"

namespace storetest {

namespace record = ashen::record;

void RowFields(record::Fields& fields, Row& row) {
    fields.Text("name", row.name);
    fields.Count("count", row.count, 1000000, false);
    fields.Count("seen", row.seen, 4102444800, true);
    // On writes the wares are rendered before Extra sees the cell. On reads Extra fills the empty
    // string, and the list is parsed after it, replacing row.wares.
    std::string wares = fields.m_mode == record::kRead ? std::string() : record::NestedListText(row.wares, townsfolk::WareFields);
    fields.Extra("w", wares);
    if (fields.m_mode == record::kRead) townsfolk::ReadWares(wares, row.wares, false);
}

void FragileFields(record::Fields& fields, Fragile& row) {
    fields.Text("name", row.name);
    // Throws only while reading a row named boom, after its name is filled in, so a load can be
    // made to fail partway.
    if (fields.m_mode == record::kRead && row.name == "boom") throw std::runtime_error("fault");
}

void MapNameFields(record::Fields& fields, MapName& row) {
    fields.OwnId(row.number);
    fields.Text("name", row.name);
}

int64_t Counted::copies = 0;
std::function<void()> Counted::onCopy;
std::function<void(const Counted&)> Counted::onDrop;

Counted::~Counted() {
    if (onDrop) onDrop(*this);
}

Counted& Counted::operator=(const Counted& other) {
    number = other.number;
    name = other.name;
    NoteCopy();
    return *this;
}

// Both copy paths share this step, so onCopy runs after the counter has risen.
void Counted::NoteCopy() {
    ++copies;
    if (onCopy) onCopy();
}

void CountedFields(record::Fields& fields, Counted& row) {
    fields.OwnId(row.number);
    fields.Text("name", row.name);
}

}  // namespace storetest

template class ashen::learned::Store<storetest::Row>;
template class ashen::learned::Store<storetest::Fragile>;
template class ashen::learned::Store<storetest::MapName>;
template class ashen::learned::Store<storetest::Counted>;
