/*
 * Carries values between a module's bound variables and its config section, entry by entry, and
 * builds the schema that holds those entries. Each declaring method records the variable's address
 * through Add, along with its current value as the default, and returns an Item. The Item holds an
 * index, which Range, Label and the other setters use to reach the entry. Load and Save walk the
 * entries in declaration order and hand each one to LoadEntry or SaveEntry, which switch on its
 * kind. Lists go through their own closures, which call ReadListRows and WriteListRows.
 */
#include "core/settings/schema.h"

#include <algorithm>
#include <cstring>

#include "core/text/text.h"

namespace ashen::settings {

namespace {

// Rows a list loads at most from its count form.
constexpr int kMostListRows = 100000;

// Below lowest gives lowest; otherwise above highest gives highest.
int Clamp(int value, int lowest, int highest) {
    if (value < lowest) return lowest;
    if (value > highest) return highest;
    return value;
}

// For a list keyed "places" this gives "places.rows", which sits beside the row keys "places0",
// "places1" and so on.
std::string CountKey(const std::string& key) { return key + ".rows"; }

}  // namespace

int* Entry::IntValue() const {
    // Number, Hotkey and Choice all bind an int, so one cast serves all three. Any other kind
    // gives null, which LoadEntry and SaveEntry treat as nothing to do.
    const bool isInt = m_kind == Kind::Number || m_kind == Kind::Hotkey || m_kind == Kind::Choice;
    return isInt ? static_cast<int*>(m_value) : nullptr;
}

bool* Entry::OnOffValue() const { return m_kind == Kind::OnOff ? static_cast<bool*>(m_value) : nullptr; }

std::string* Entry::StringValue() const {
    return m_kind == Kind::String ? static_cast<std::string*>(m_value) : nullptr;
}

char* Entry::TextValue() const { return m_kind == Kind::Text ? static_cast<char*>(m_value) : nullptr; }

void LoadEntry(const Config& section, const Entry& entry) {
    const char* key = entry.m_key.c_str();
    switch (entry.m_kind) {
    case Kind::Number:
    case Kind::Hotkey:
    case Kind::Choice: {
        int* value = entry.IntValue();
        if (!value) return;
        int v = section.Int(key, entry.m_default);
        // A Number is clamped only once Range was set on it. With a range of 0..10, a stored 15
        // loads as 10.
        if (entry.m_kind == Kind::Number && entry.m_hasRange) v = Clamp(v, entry.m_lowest, entry.m_highest);
        // A Choice is clamped by its label count, not by m_lowest and m_highest. With 3 labels, a
        // stored 7 loads as 2 and a stored -1 loads as 0.
        if (entry.m_kind == Kind::Choice) v = Clamp(v, 0, static_cast<int>(entry.m_choices.size()) - 1);
        *value = v;
        return;
    }
    case Kind::OnOff:
        // Any nonzero stored number counts as on.
        if (bool* value = entry.OnOffValue()) *value = section.Int(key, entry.m_default) != 0;
        return;
    case Kind::String:
        if (std::string* value = entry.StringValue()) *value = section.Text(key, entry.m_defaultText);
        return;
    case Kind::Text: {
        char* value = entry.TextValue();
        // A zero-size array has no room even for the terminating zero, so the variable is left as
        // it was.
        if (!value || entry.m_size <= 0) return;
        const std::string text = section.Text(key, entry.m_defaultText);
        // The limit of m_size - 1 bytes leaves room for the terminating zero written below.
        size_t length = text::CutAt(text, static_cast<size_t>(entry.m_size) - 1);
        // A text cut short ends as a file gives a value back, without blanks,
        // so that it loads the same after it was saved.
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        // Only a cut text loses its trailing blanks. A value that fits whole keeps its blanks as
        // stored.
        if (length < text.size())
            while (length > 0 && blank(text[length - 1])) --length;
        std::memcpy(value, text.data(), length);
        value[length] = '\0';
        return;
    }
    case Kind::List:
        if (entry.m_load) entry.m_load(section, entry);
        return;
    }
}

void SaveEntry(Config& section, const Entry& entry) {
    const char* key = entry.m_key.c_str();
    switch (entry.m_kind) {
    case Kind::Number:
    case Kind::Hotkey:
    case Kind::Choice:
        if (const int* value = entry.IntValue()) section.SetInt(key, *value);
        return;
    case Kind::OnOff:
        if (const bool* value = entry.OnOffValue()) section.SetInt(key, *value ? 1 : 0);
        return;
    case Kind::String:
        if (const std::string* value = entry.StringValue()) section.SetText(key, *value);
        return;
    case Kind::Text:
        if (const char* value = entry.TextValue(); value && entry.m_size > 0) {
            // strnlen is bounded by m_size, so an array with no terminating zero still yields at
            // most m_size bytes.
            section.SetText(key, std::string(value, strnlen(value, static_cast<size_t>(entry.m_size))));
        }
        return;
    case Kind::List:
        if (entry.m_save) entry.m_save(section, entry);
        return;
    }
}

ListSource ReadListRows(const Config& section, const Entry& entry, std::vector<std::vector<std::string>>& rows) {
    rows.clear();
    const std::string& key = entry.m_key;
    const std::string countKey = CountKey(key);
    if (section.Has(countKey.c_str())) {
        // The count is capped at kMostListRows, and a negative count gives no rows. Missing row
        // keys are skipped: with "places.rows" set to 3 and only places0 and places2 present, two
        // rows load.
        const int count = std::min(section.Int(countKey.c_str(), 0), kMostListRows);
        for (int i = 0; i < count; ++i) {
            const std::string rowKey = key + std::to_string(i);
            if (!section.Has(rowKey.c_str())) continue;
            rows.push_back(record::Split(section.Text(rowKey.c_str(), std::string())));
        }
        return ListSource::Rows;
    }
    // When the count key is absent and ReadOlder was set, the numbered keys below are not looked
    // at. The list's load closure then calls m_readOlder itself.
    if (entry.m_readOlder) return ListSource::Older;

    // The oldest form: numbered keys without a count, read in the order of
    // their numbers and cut at "|" without escapes.
    std::vector<std::pair<int, std::string>> numbered;
    for (std::string& stored : section.Keys()) {
        int number = 0;
        if (record::NumberAfter(stored, key, number)) numbered.emplace_back(number, std::move(stored));
    }
    if (numbered.empty()) return ListSource::Defaults;
    // Pairs sort by number first, so "places10" comes after "places2" rather than in text order.
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [number, rowKey] : numbered) {
        rows.push_back(record::SplitPlain(section.Text(rowKey.c_str(), std::string()), '|'));
    }
    return ListSource::Rows;
}

void WriteListRows(Config& section, const std::string& key, const std::vector<std::string>& texts) {
    const int count = static_cast<int>(texts.size());
    // After the rows are written, the sweep removes stale keys. With a count of 2, it removes
    // "places2" and "places5" left over from a longer list.
    section.SetInt(CountKey(key).c_str(), count);
    for (int i = 0; i < count; ++i) {
        section.SetText((key + std::to_string(i)).c_str(), texts[static_cast<size_t>(i)]);
    }
    for (const std::string& stored : section.Keys()) {
        int number = 0;
        // The bare key with no number is dropped too.
        if (stored == key || (record::NumberAfter(stored, key, number) && number >= count)) {
            section.Remove(stored.c_str());
        }
    }
}

Schema::Item& Schema::Item::Range(int lowest, int highest) {
    Entry& entry = Get();
    entry.m_lowest = lowest;
    entry.m_highest = highest;
    entry.m_hasRange = true;
    return *this;
}

Schema::Item& Schema::Item::Label(std::string label) {
    Get().m_label = std::move(label);
    return *this;
}

Schema::Item& Schema::Item::Help(std::string help) {
    Get().m_help = std::move(help);
    return *this;
}

Schema::Item& Schema::Item::Format(std::string format) {
    Get().m_format = std::move(format);
    return *this;
}

Schema::Item& Schema::Item::ReadOlder(std::function<bool(const Config&)> readOlder) {
    Get().m_readOlder = std::move(readOlder);
    return *this;
}

// A null key becomes an empty one. An index is returned rather than a reference because push_back
// may move the entries.
Schema::Item Schema::Add(Kind kind, const char* key, void* value) {
    Entry entry;
    entry.m_kind = kind;
    entry.m_key = key ? key : "";
    entry.m_value = value;
    m_entries.push_back(std::move(entry));
    return Item(*this, m_entries.size() - 1);
}

Schema::Item Schema::Number(const char* key, int& value) {
    Item item = Add(Kind::Number, key, &value);
    // The default is whatever the variable holds at declaration time, so it must be set before
    // declaring.
    item.Get().m_default = value;
    return item;
}

Schema::Item Schema::OnOff(const char* key, bool& value) {
    Item item = Add(Kind::OnOff, key, &value);
    item.Get().m_default = value ? 1 : 0;
    return item;
}

Schema::Item Schema::String(const char* key, std::string& value) {
    Item item = Add(Kind::String, key, &value);
    item.Get().m_defaultText = value;
    return item;
}

Schema::Item Schema::AddText(const char* key, char* value, size_t size) {
    Item item = Add(Kind::Text, key, value);
    Entry& entry = item.Get();
    entry.m_size = static_cast<int32_t>(size);
    // The default text stops at the first zero or at size bytes, whichever comes first.
    entry.m_defaultText.assign(value, strnlen(value, size));
    return item;
}

Schema::Item Schema::Hotkey(const char* key, int& value) {
    Item item = Add(Kind::Hotkey, key, &value);
    item.Get().m_default = value;
    return item;
}

Schema::Item Schema::Choice(const char* key, int& value, const char* const* labels, int count) {
    Item item = Add(Kind::Choice, key, &value);
    Entry& entry = item.Get();
    entry.m_default = value;
    // A null labels array, or a null label, gives an empty label that still counts as a choice.
    for (int i = 0; i < count; ++i) entry.m_choices.emplace_back(labels && labels[i] ? labels[i] : "");
    entry.m_lowest = 0;
    // These bounds are recorded, but LoadEntry clamps a Choice by m_choices.size(). A later Range
    // on a Choice therefore does not change how it loads.
    entry.m_highest = count - 1;
    entry.m_hasRange = true;
    return item;
}

// Entries load in declaration order, so a list's ReadOlder sees the section as it stands, not the
// values of entries loaded before it.
void Schema::Load(const Config& section) const {
    for (const Entry& entry : m_entries) LoadEntry(section, entry);
}

void Schema::Save(Config& section) const {
    for (const Entry& entry : m_entries) SaveEntry(section, entry);
}

}  // namespace ashen::settings
