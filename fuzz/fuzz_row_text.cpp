// Fuzzes the row text: Split gives back every non-empty vector of cells that
// Join wrote, and the field steps read any cells within their bounds; and the
// field functions of the learned row types: a row read from any cells writes
// a text that reads back to the same text, fully and in its shared form, and
// its store's keep hook judges it without harm.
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

namespace record = ashen::record;

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Reads a row of the store's type from the cells (its nested lists from
// `nested`), then writes it and reads it back in both writing modes.
template <class T>
void RoundTrip(ashen::learned::Store<T>& store, const std::vector<std::string>& cells, const std::string& nested) {
    T row{};
    record::Fields read(record::kRead, cells);
    read.m_extraUser = const_cast<std::string*>(&nested);
    read.m_extraLookup = [](void* user, const char*) { return *static_cast<const std::string*>(user); };
    store.m_options.fields(read, row);
    for (const int32_t mode : {record::kWrite, record::kWriteShared}) {
        const std::string text = store.RowText(row, mode);
        T back{};
        Check(store.ParseRowText(text, back));
        Check(store.RowText(back, mode) == text);
    }
    if (store.m_options.keep) store.m_options.keep(row);
}

// A settings-list row read from the cells writes cells that read back the same.
template <class T, class FieldFunction>
void SettingsRoundTrip(FieldFunction fields, const std::vector<std::string>& cells) {
    T row{};
    record::Fields read(record::kRead, cells);
    fields(read, row);
    record::Fields write(record::kWrite);
    fields(write, row);
    T back{};
    record::Fields again(record::kRead, record::Split(record::Join(write.m_cells)));
    fields(again, back);
    record::Fields rewrite(record::kWrite);
    fields(rewrite, back);
    Check(rewrite.m_cells == write.m_cells);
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

    // Every learned row type of these cells, and of a nested list text.
    const std::string nested = input.ConsumeBool() ? "record:1|" + input.ConsumeRandomLengthString(128)
                                                   : input.ConsumeRandomLengthString(128);
    RoundTrip(fightrecord::g_store, split, nested);
    RoundTrip(deathlog::g_store, split, nested);
    RoundTrip(effects::g_store, split, nested);
    RoundTrip(casttimes::g_store, split, nested);
    RoundTrip(guildlog::g_eventStore, split, nested);
    RoundTrip(guildlog::g_memberStore, split, nested);
    RoundTrip(holdings::g_dayStore, split, nested);
    RoundTrip(holdings::g_rowStore, split, nested);
    RoundTrip(droprates::g_store, split, nested);
    SettingsRoundTrip<effects::Active>(effects::ActiveFields, split);
    SettingsRoundTrip<casttimes::Cooldown>(casttimes::CooldownFields, split);
    return 0;
}
