#include "learned/holdings.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace holdings {

namespace record = ashen::record;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// a + b for counts of things, held at kMostCount.
int64_t AddCount(int64_t a, int64_t b) { return std::min(kMostCount, std::min(kMostCount, a) + std::min(kMostCount, b)); }

// a + b held within the 64-bit range.
// The name of a thing read from a container without the game's marks.
std::string CleanName(const std::string& name) {
    std::string text;
    text.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '@') {
            i += 2;
            continue;
        }
        text += name[i];
    }
    if (text.size() > 3 && text[0] == '(' && IsDigit(text[1])) {
        size_t j = 2;
        while (j < text.size() && (IsDigit(text[j]) || text[j] == ',' || text[j] == '.')) ++j;
        if (j + 1 < text.size() && text[j] == ')' && text[j + 1] == ' ') text.erase(0, j + 2);
    }
    const size_t mark = text.rfind(" (Made by ");
    if (mark != std::string::npos && mark != 0 && !text.empty() && text.back() == ')') text.resize(mark);
    for (char& c : text) {
        if (c == ';' || c == '\n' || c == '\r') c = ' ';
    }
    return ashen::text::Trim(text);
}

}  // namespace

bool SameHolder(const std::string& serverA, const std::string& holderA, const std::string& serverB,
                const std::string& holderB) {
    return ashen::text::SameLower(serverA, serverB) && ashen::text::SameLower(holderA, holderB);
}

void RowFields(record::Fields& fields, Row& row) {
    fields.Text("server", row.server);
    fields.Text("owner", row.owner);
    fields.Int32InRange("place", row.place, 0, 3, 0);
    fields.Time("seen", row.seen);
    fields.Text("things", row.things);
}

void DayFields(record::Fields& fields, Day& row) {
    fields.Text("server", row.server);
    fields.Text("who", row.who);
    fields.Flag("shared", row.shared);
    fields.Int32InRange("day", row.day, 0, 100000, 0);
    fields.Amount("gold", row.gold);
    fields.Amount("things", row.things);
    fields.Amount("worn", row.worn);
    fields.Amount("things_paid", row.things_paid);
    fields.Amount("worn_paid", row.worn_paid);
    fields.Time("at", row.at);
}

bool SameRow(const Row& a, const Row& b) {
    return a.place == b.place && SameHolder(a.server, a.owner, b.server, b.owner);
}

void MergeRow(Row& kept, const Row& recorded) {
    if (recorded.seen < kept.seen) return;
    kept.things = recorded.things;
    kept.seen = recorded.seen;
}

void MergeTakenRow(Row& kept, const Row& taken) {
    if (taken.seen > kept.seen || (taken.seen == kept.seen && taken.things > kept.things)) {
        kept.things = taken.things;
        kept.seen = taken.seen;
    }
}

bool RowLessUsed(const Row& a, const Row& b) { return a.seen < b.seen; }

bool KeepRow(Row& row) { return !row.server.empty() && !row.owner.empty(); }

bool SameDay(const Day& a, const Day& b) {
    return a.day == b.day && a.shared == b.shared && SameHolder(a.server, a.who, b.server, b.who);
}

namespace {

void TakeFigures(Day& kept, const Day& from) {
    kept.gold = from.gold;
    kept.things = from.things;
    kept.worn = from.worn;
    kept.things_paid = from.things_paid;
    kept.worn_paid = from.worn_paid;
    kept.at = from.at;
}

}  // namespace

void MergeDay(Day& kept, const Day& recorded) {
    if (recorded.at >= kept.at) TakeFigures(kept, recorded);
}

void MergeTakenDay(Day& kept, const Day& taken) {
    const auto figures = [](const Day& d) { return std::tie(d.at, d.gold, d.things, d.worn, d.things_paid, d.worn_paid); };
    if (figures(kept) < figures(taken)) TakeFigures(kept, taken);
}

bool DayLessUsed(const Day& a, const Day& b) {
    if (a.day != b.day) return a.day < b.day;
    return a.at < b.at;
}

bool KeepDay(Day& row) { return !row.server.empty() && !row.who.empty(); }

ashen::learned::Options<Day> DayStoreOptions() {
    ashen::learned::Options<Day> options;
    options.title = "Wealth by day";
    options.list = "d";
    options.version = 1;
    options.capacity = 3000;
    options.fields = DayFields;
    options.minCells = 5;
    options.sameKey = SameDay;
    options.mergeRecorded = MergeDay;
    options.lessUsed = DayLessUsed;
    options.keep = KeepDay;
    options.mergeTaken = MergeTakenDay;
    options.keyText = [](const Day& row) {
        return record::Join({record::Decimal(row.day), row.shared ? "1" : "0", ashen::text::Lower(row.server),
                             ashen::text::Lower(row.who)});
    };
    return options;
}

ashen::learned::Options<Row> RowStoreOptions() {
    ashen::learned::Options<Row> options;
    options.title = "Holdings";
    options.list = "h";
    options.version = 1;
    options.capacity = 400;
    options.fields = RowFields;
    options.minCells = 4;
    options.sameKey = SameRow;
    options.mergeRecorded = MergeRow;
    options.lessUsed = RowLessUsed;
    options.keep = KeepRow;
    options.mergeTaken = MergeTakenRow;
    options.keyText = [](const Row& row) {
        return record::Join({record::Decimal(row.place), ashen::text::Lower(row.server), ashen::text::Lower(row.owner)});
    };
    return options;
}

namespace {

// Calls `visit(name, count)` for each thing of a things text, in text order,
// without copying the text.
template <class Visit>
void ForEachThing(std::string_view text, Visit visit) {
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(';', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = text.substr(position, end - position);
        position = end + 1;
        const size_t equals = entry.rfind('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == entry.size()) continue;
        int64_t count = 0;
        bool digits = true;
        for (size_t i = equals + 1; i < entry.size() && digits; ++i) {
            if (!IsDigit(entry[i])) {
                digits = false;
            } else {
                count = std::min(kMostCount, count * 10 + (entry[i] - '0'));
            }
        }
        if (!digits || count <= 0) continue;
        visit(entry.substr(0, equals), count);
    }
}

}  // namespace

std::vector<Thing> ParseThings(const std::string& text) {
    std::vector<Thing> things;
    ForEachThing(text, [&things](std::string_view name, int64_t count) {
        things.push_back(Thing{std::string(name), count});
    });
    return things;
}

std::vector<Thing> GroupThings(const std::vector<Thing>& things) {
    std::map<std::string, Thing> merged;
    for (const Thing& thing : things) {
        std::string name = CleanName(thing.name);
        if (name.empty() || thing.count <= 0) continue;
        auto [it, added] = merged.try_emplace(ashen::text::Lower(name));
        if (added) it->second.name = std::move(name);
        it->second.count = AddCount(it->second.count, thing.count);
    }
    std::vector<Thing> result;
    result.reserve(merged.size());
    for (auto& [key, thing] : merged) result.push_back(std::move(thing));
    return result;
}

int64_t GoldIn(const std::string& text) {
    for (const Thing& thing : ParseThings(text)) {
        if (ashen::text::Lower(thing.name) == "gold") return thing.count;
    }
    return 0;
}

std::vector<Found> FindThings(const std::vector<Row>& rows, const std::string& query) {
    const std::vector<ashen::text::Word> terms = ashen::text::ParseWords(query, ashen::text::Anywhere);
    std::vector<std::pair<std::string, Found>> found;
    if (terms.empty()) return {};
    // Every kind of term occurs in the names it matches: only the things
    // where a term occurs in the lower-cased text are looked at.
    std::string lowerText;
    std::string lowerName;
    std::vector<size_t> starts;
    for (const Row& row : rows) {
        // The buffer moves through Lower and back: its room is reused.
        lowerText.assign(row.things);
        lowerText = ashen::text::Lower(std::move(lowerText));
        starts.clear();
        for (const ashen::text::Word& term : terms) {
            for (size_t at = lowerText.find(term.lower); at != std::string::npos;
                 at = lowerText.find(term.lower, at + 1)) {
                const size_t semicolon = lowerText.rfind(';', at);
                starts.push_back(semicolon == std::string::npos ? 0 : semicolon + 1);
            }
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (const size_t start : starts) {
            const size_t end = std::min(row.things.find(';', start), row.things.size());
            const std::string_view entry = std::string_view(row.things).substr(start, end - start);
            ForEachThing(entry, [&](std::string_view name, int64_t count) {
                lowerName.assign(lowerText, start, name.size());
                for (const ashen::text::Word& term : terms) {
                    if (!ashen::text::MatchesWord(lowerName, term)) continue;
                    found.emplace_back(lowerName,
                                       Found{std::string(name), count, row.server, row.owner, row.place, row.seen});
                    break;
                }
            });
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.count > b.second.count;
    });
    std::vector<Found> result;
    result.reserve(found.size());
    for (auto& entry : found) result.push_back(std::move(entry.second));
    return result;
}

std::vector<ThingTotal> TotalsByThing(const std::vector<Found>& found) {
    std::vector<ThingTotal> totals;
    std::vector<std::string> keys;
    std::vector<std::set<std::string>> holders;
    for (const Found& thing : found) {
        const std::string key = ashen::text::Lower(thing.name);
        size_t i = std::find(keys.begin(), keys.end(), key) - keys.begin();
        if (i == keys.size()) {
            totals.push_back(ThingTotal{thing.name});
            keys.push_back(key);
            holders.emplace_back();
        }
        ThingTotal& total = totals[i];
        total.total = record::SaturatingAdd(total.total, thing.count);
        const bool shared = thing.place == kSharedBank;
        const std::string holder =
            record::Join({shared ? "s" : "c", ashen::text::Lower(thing.server), ashen::text::Lower(thing.owner)});
        if (!holders[i].insert(holder).second) continue;
        if (shared) {
            ++total.sharedBanks;
        } else {
            ++total.characters;
        }
    }
    return totals;
}

std::vector<Holder> Holders(const std::vector<Row>& rows) {
    // By the holder's key: shared flag, lower-cased server and owner.
    std::map<std::tuple<std::string, bool, std::string>, const Row*> first;
    for (const Row& row : rows)
        first.try_emplace({ashen::text::Lower(row.server), row.place == kSharedBank, ashen::text::Lower(row.owner)},
                          &row);
    std::vector<Holder> holders;
    holders.reserve(first.size());
    for (const auto& [key, row] : first) holders.push_back(Holder{row->server, row->owner, row->place == kSharedBank});
    return holders;
}

std::string OwnerText(const Holder& holder, bool withServer) {
    std::string text = holder.shared ? "shared bank of " + holder.owner + "'s account" : holder.owner;
    if (withServer) text += " (" + holder.server + ")";
    return text;
}

std::string GroupedNumber(int64_t number) { return ashen::text::GroupedDigits(number); }

std::map<std::string, std::vector<DayPoint>> DaySeries(const std::vector<Day>& rows, int32_t way, bool countWorn,
                                                       const std::string& server) {
    // Gathered by a hashed key, one key text built in place per row; put in
    // key order at the end.
    std::unordered_map<std::string, std::vector<DayPoint>> byKey;
    const std::string wanted = ashen::text::Lower(server);
    std::string key;
    for (const Day& row : rows) {
        if (!wanted.empty() && !ashen::text::SameLower(row.server, wanted)) continue;
        key.assign(row.server);
        key += '\n';
        key += row.who;
        key += row.shared ? "\ns" : "\nc";
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        int64_t value = row.gold;
        if (way == 1) {
            value = record::SaturatingAdd(value, row.things_paid);
            if (countWorn) value = record::SaturatingAdd(value, row.worn_paid);
        } else if (way != 2) {
            value = record::SaturatingAdd(value, row.things);
            if (countWorn) value = record::SaturatingAdd(value, row.worn);
        }
        byKey[key].push_back(DayPoint{row.day, value});
    }
    std::map<std::string, std::vector<DayPoint>> series(std::make_move_iterator(byKey.begin()),
                                                        std::make_move_iterator(byKey.end()));
    for (auto& [holder, points] : series) {
        std::sort(points.begin(), points.end(), [](const DayPoint& a, const DayPoint& b) {
            return a.day != b.day ? a.day < b.day : a.value < b.value;
        });
    }
    return series;
}

}  // namespace holdings

template class ashen::learned::Store<holdings::Day>;
template class ashen::learned::Store<holdings::Row>;
