// The settings a module declares: each entry binds a key of the module's
// section to one of the module's own variables. The host loads every entry
// before the module's OnLoad and saves every entry before its OnSave; the
// overlay draws a control for each entry with a label.
//
// Lists of rows are stored one numbered key per row ("places0", "places1",
// ...) in the row text of core/record, with the count under "<key>.rows".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/record/fields.h"
#include "core/settings/config.h"

namespace ashen::settings {

enum class Kind : int32_t {
    Number = 0,  // int
    OnOff = 1,   // bool
    String = 2,  // std::string
    Text = 3,    // char array of m_size bytes
    Hotkey = 4,  // int, a virtual-key code (0 none)
    Choice = 5,  // int, an index into m_choices
    List = 6,    // std::vector of rows, through m_load and m_save
};

// One declared setting. Moved into its schema and never copied after that.
struct Entry {
    Entry() = default;
    Entry(Entry&&) = default;
    Entry& operator=(Entry&&) = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The bound variable by kind; null for any other kind.
    int* IntValue() const;            // Number, Hotkey, Choice
    bool* OnOffValue() const;         // OnOff
    std::string* StringValue() const; // String
    char* TextValue() const;          // Text: m_size bytes

    Kind m_kind = Kind::Number;
    std::string m_key;         // for a list, the prefix of its keys
    void* m_value = nullptr;   // the bound variable, typed by m_kind; unused by lists
    int32_t m_size = 0;        // Text: the array's size, its terminating zero included
    int32_t m_lowest = 0;
    int32_t m_highest = 0;
    bool m_hasRange = false;
    int32_t m_default = 0;     // Number, OnOff, Hotkey, Choice: the value when declared
    std::string m_defaultText; // String, Text: the text when declared
    std::string m_label;       // no label: no control
    std::string m_help;
    std::string m_format;      // printf format of a bounded number; empty means "%d"
    std::vector<std::string> m_choices;
    std::function<void(const Config&, const Entry&)> m_load;  // lists only
    std::function<void(Config&, const Entry&)> m_save;        // lists only
    // Lists only, optional: reads an older form of the list when the count key
    // is absent; true when it found one.
    std::function<bool(const Config&)> m_readOlder;
};

// Reads one entry from the section: a missing key or one that is no number
// gives the declared value; bounded numbers and choices are clamped.
void LoadEntry(const Config& section, const Entry& entry);
// Writes one entry into the section.
void SaveEntry(Config& section, const Entry& entry);

// Rows a list load hands to its row type, or what else it settled on.
enum class ListSource {
    Rows,      // read the cells of each row in order
    Older,     // the count key is absent and the entry reads an older form
    Defaults,  // nothing stored: the rows the list had when declared
};
// The stored rows of a list as cells (see Schema::List).
ListSource ReadListRows(const Config& section, const Entry& entry, std::vector<std::vector<std::string>>& rows);
// Stores the row texts of a list and removes the keys of rows beyond them.
void WriteListRows(Config& section, const std::string& key, const std::vector<std::string>& texts);

class Schema {
public:
    // The entry just declared, for setting how it is shown. Holds an index:
    // later declarations move the entries.
    class Item {
    public:
        Item(Schema& schema, size_t index) : m_schema(&schema), m_index(index) {}
        // Bounds that loaded values are clamped to.
        Item& Range(int lowest, int highest);
        Item& Label(std::string label);
        Item& Help(std::string help);
        Item& Format(std::string format);
        Item& ReadOlder(std::function<bool(const Config&)> readOlder);
        Entry& Get() const { return m_schema->m_entries[m_index]; }

    private:
        Schema* m_schema;
        size_t m_index;
    };

    Item Number(const char* key, int& value);
    Item OnOff(const char* key, bool& value);
    Item String(const char* key, std::string& value);
    template <size_t N>
    Item Text(const char* key, char (&value)[N]) {
        return AddText(key, value, N);
    }
    Item Hotkey(const char* key, int& value);
    Item Choice(const char* key, int& value, const char* const* labels, int count);
    // A list of rows of T, written and read by T's field function
    // `void fields(record::Fields&, T&)`.
    template <typename T, typename FieldFunction>
    Item List(const char* key, std::vector<T>& rows, FieldFunction fields);

    // Every entry in declaration order.
    void Load(const Config& section) const;
    void Save(Config& section) const;

    std::vector<Entry> m_entries;

private:
    Item Add(Kind kind, const char* key, void* value);
    Item AddText(const char* key, char* value, size_t size);
};

template <typename T, typename FieldFunction>
Schema::Item Schema::List(const char* key, std::vector<T>& rows, FieldFunction fields) {
    Item item = Add(Kind::List, key, nullptr);
    Entry& entry = item.Get();
    std::vector<T>* bound = &rows;
    entry.m_save = [bound, fields](Config& section, const Entry& self) {
        std::vector<std::string> texts;
        texts.reserve(bound->size());
        for (T& row : *bound) {
            record::Fields visitor(record::kWrite);
            fields(visitor, row);
            texts.push_back(record::Join(visitor.m_cells));
        }
        WriteListRows(section, self.m_key, texts);
    };
    entry.m_load = [bound, fields, defaults = rows](const Config& section, const Entry& self) {
        std::vector<std::vector<std::string>> stored;
        switch (ReadListRows(section, self, stored)) {
        case ListSource::Rows:
            bound->clear();
            bound->reserve(stored.size());
            for (std::vector<std::string>& cells : stored) {
                record::Fields visitor(record::kRead, std::move(cells));
                T row{};
                fields(visitor, row);
                bound->push_back(std::move(row));
            }
            break;
        case ListSource::Older:
            bound->clear();
            if (!self.m_readOlder(section)) *bound = defaults;
            break;
        case ListSource::Defaults:
            *bound = defaults;
            break;
        }
    };
    return item;
}

}  // namespace ashen::settings
