// Fuzzes the row text: Split gives back every non-empty vector of cells that
// Join wrote, the field steps read any cells within their bounds, and every
// learned row type reads any cells into a row that writes and reads back
// unchanged; the rows of a store also travel as its row text and back, fully
// and in their shared form, and its keep hook judges them without harm.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/record/fields.h"
#include "learned/casttimes.h"
#include "learned/deathlog.h"
#include "learned/droprates.h"
#include "learned/effects.h"
#include "learned/fightrecord.h"
#include "learned/guildlog.h"
#include "learned/holdings.h"
#include "learned/players.h"
#include "learned/pricebook.h"
#include "learned/sessionhistory.h"
#include "learned/sightings.h"
#include "learned/stations.h"
#include "learned/townsfolk.h"
#include "learned/vaults.h"
#include "learned/worldgraph.h"

namespace record = ashen::record;

namespace {

// The extra cells of a row as its reader asks for them.
struct Extras {
    const std::vector<std::pair<std::string, std::string>>* cells;
    static std::string Lookup(void* user, const char* name) {
        for (const auto& [key, text] : *static_cast<Extras*>(user)->cells)
            if (key == name) return text;
        return std::string();
    }
};

// A row written in full: its number, cells and extra cells.
struct Written {
    int id = 0;
    std::vector<std::string> cells;
    std::vector<std::pair<std::string, std::string>> extras;
    bool operator==(const Written&) const = default;
};

template <class T>
Written Write(void (*fields)(record::Fields&, T&), T row) {
    record::Fields f(record::kWrite);
    fields(f, row);
    return {f.m_id, f.m_cells, f.m_extras};
}

// Reads the cells and extras into a fresh row with that number.
template <class T>
T Read(void (*fields)(record::Fields&, T&), const Written& text) {
    Extras served{&text.extras};
    record::Fields f(record::kRead, text.cells);
    f.m_extraLookup = Extras::Lookup;
    f.m_extraUser = &served;
    f.m_id = text.id;
    T row{};
    fields(f, row);
    return row;
}

// The cells, and the text as every extra cell the row type names.
template <class T>
Written Stored(void (*fields)(record::Fields&, T&), const std::vector<std::string>& cells, const std::string& extraText,
               int id) {
    record::Fields names(record::kListNames);
    T unused{};
    fields(names, unused);
    Written stored{id, cells, {}};
    for (const auto& extra : names.m_extras) stored.extras.emplace_back(extra.first, extraText);
    return stored;
}

// Whatever the cells, the row read from them writes a text that reads back
// into a row writing the same text.
template <class T>
void ReadsBackUnchanged(void (*fields)(record::Fields&, T&), const std::vector<std::string>& cells,
                        const std::string& extraText, int id) {
    const Written once = Write(fields, Read(fields, Stored(fields, cells, extraText, id)));
    if (Write(fields, Read(fields, once)) != once) __builtin_trap();
}

// The row read from the cells travels as its store's row text, fully and in
// its shared form, and reads back writing the same text; the store's keep
// hook judges it without harm.
template <class T>
void TravelsAsRowText(ashen::learned::Store<T>& store, void (*fields)(record::Fields&, T&),
                      const std::vector<std::string>& cells, const std::string& extraText) {
    T row = Read(fields, Stored(fields, cells, extraText, 0));
    for (const int32_t mode : {record::kWrite, record::kWriteShared}) {
        const std::string text = store.RowText(row, mode);
        T back{};
        if (!store.ParseRowText(text, back) || store.RowText(back, mode) != text) __builtin_trap();
    }
    if (store.m_options.keep) store.m_options.keep(row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> cells;
    const size_t count = input.ConsumeIntegralInRange<size_t>(1, 16);
    for (size_t i = 0; i < count; ++i) cells.push_back(input.ConsumeRandomLengthString(64));

    const std::string text = record::Join(cells);
    if (record::Split(text) != cells) __builtin_trap();
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) __builtin_trap();

    // Any text splits into cells that join to a text splitting the same way.
    const std::string raw = input.ConsumeRandomLengthString(256);
    const std::vector<std::string> split = record::Split(raw);
    if (split.empty() || record::Split(record::Join(split)) != split) __builtin_trap();
    if (record::SplitPlain(raw).empty()) __builtin_trap();
    int number = -1;
    if (record::NumberAfter(raw, "row", number) && number < 0) __builtin_trap();

    // The steps keep what they read within their bounds.
    record::Fields f(record::kRead, split);
    int64_t a = 0, t = 0, m = 0, n = 0;
    int32_t c = 0, i = 0, s = 0;
    std::string x;
    f.Int64InRange("a", a, -10, 10, 99, false);
    f.Time("t", t);
    f.Amount("m", m);
    f.NonNegative64("n", n);
    f.Count32("c", c, 1000);
    f.IndexUpTo("i", i, 50);
    f.Signed("s", s, 7);
    f.Text("x", x);
    if (a < -10 || a > 10 || t < 0 || t > record::kLatestTime || m < 0 || m > record::kMostAmount || n < 0 ||
        c < 0 || c > 1000 || i < -1 || i > 50 || s < -1000000 || s > 1000000)
        __builtin_trap();
    if (f.m_used + f.m_bad < 8 || f.m_used > static_cast<int32_t>(split.size())) __builtin_trap();

    // The learned rows, from the same cells, with the rest of the input as
    // the text of every extra cell.
    const int id = input.ConsumeIntegral<int>();
    const std::string extraText = input.ConsumeRemainingBytesAsString();
    ReadsBackUnchanged(worldgraph::MapNameFields, split, extraText, id);
    ReadsBackUnchanged(townsfolk::PersonFields, split, extraText, id);
    ReadsBackUnchanged(townsfolk::WareFields, split, extraText, id);
    ReadsBackUnchanged(sightings::RareFields, split, extraText, id);
    ReadsBackUnchanged(sightings::CheckFields, split, extraText, id);
    ReadsBackUnchanged(sightings::PlaceFields, split, extraText, id);
    ReadsBackUnchanged(sessionhistory::SessionFields, split, extraText, id);
    ReadsBackUnchanged(vaults::VaultFields, split, extraText, id);
    ReadsBackUnchanged(vaults::ThingFields, split, extraText, id);
    ReadsBackUnchanged(players::PlayerFields, split, extraText, id);
    ReadsBackUnchanged(stations::StationFields, split, extraText, id);
    ReadsBackUnchanged(pricebook::EntryFields, split, extraText, id);
    ReadsBackUnchanged(effects::ActiveFields, split, extraText, id);
    ReadsBackUnchanged(casttimes::CooldownFields, split, extraText, id);
    TravelsAsRowText(fightrecord::g_store, fightrecord::RowFields, split, extraText);
    TravelsAsRowText(deathlog::g_store, deathlog::DeathFields, split, extraText);
    TravelsAsRowText(effects::g_store, effects::LengthFields, split, extraText);
    TravelsAsRowText(casttimes::g_store, casttimes::TimingFields, split, extraText);
    TravelsAsRowText(guildlog::g_eventStore, guildlog::EventFields, split, extraText);
    TravelsAsRowText(guildlog::g_memberStore, guildlog::MemberFields, split, extraText);
    TravelsAsRowText(holdings::g_dayStore, holdings::DayFields, split, extraText);
    TravelsAsRowText(holdings::g_rowStore, holdings::RowFields, split, extraText);
    TravelsAsRowText(droprates::g_store, droprates::MonsterFields, split, extraText);
    ReadsBackUnchanged(droprates::DropFields, split, extraText, id);
    return 0;
}
