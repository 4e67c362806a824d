/*
 * Keeps holdings rows (a things text per server, owner and place) and wealth-by-day rows, with the
 * key, merge and order rules of their stores. A things text is a list of "name=count" entries
 * separated by ';', read by ForEachThing; GroupThingViews adds up names that clean to the same
 * lower-cased key. IndexThings builds a ThingIndex that is reused between calls: it caches each
 * distinct text's things, numbers names and spellings in an open-addressed hash table, and lays
 * out entries name by name. FindInto then looks only at names whose joined text contains a query
 * term, TotalsByThing sums the results per name and holder, and DaySeries turns day rows into
 * value series per holder.
 */
#include "learned/holdings.h"

#include <algorithm>
#include <functional>
#include <limits>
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
        // Each '@' is dropped together with the two characters after it.
        if (name[i] == '@') {
            i += 2;
            continue;
        }
        text += name[i];
    }
    // A leading count in parentheses followed by a blank is removed, so "(1,200) Gold" becomes
    // "Gold"; "(x) Gold" stays, since x is no digit.
    if (text.size() > 3 && text[0] == '(' && IsDigit(text[1])) {
        size_t j = 2;
        while (j < text.size() && (IsDigit(text[j]) || text[j] == ',' || text[j] == '.')) ++j;
        if (j + 1 < text.size() && text[j] == ')' && text[j + 1] == ' ') text.erase(0, j + 2);
    }
    // A trailing maker's mark is cut off only when the name ends in ')' and has text before it, so
    // "Iron Sword (Made by Bo)" becomes "Iron Sword".
    const size_t mark = text.rfind(" (Made by ");
    if (mark != std::string::npos && mark != 0 && !text.empty() && text.back() == ')') text.resize(mark);
    // ';' separates things in a things text, so neither it nor a line break may stay inside a
    // name.
    for (char& c : text) {
        if (c == ';' || c == '\n' || c == '\r') c = ' ';
    }
    return ashen::text::Trim(text);
}

}  // namespace

bool SameHolder(const std::string& serverA, const std::string& holderA, const std::string& serverB,
                const std::string& holderB) {
    // Holders match by server and name ignoring case; the place is compared by the callers.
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
    // The place is part of the key, so one owner has a separate row for each place.
    return a.place == b.place && SameHolder(a.server, a.owner, b.server, b.owner);
}

void MergeRow(Row& kept, const Row& recorded) {
    // A recorded row older than the kept one is ignored; one just as new replaces the things.
    if (recorded.seen < kept.seen) return;
    kept.things = recorded.things;
    kept.seen = recorded.seen;
}

void MergeTakenRow(Row& kept, const Row& taken) {
    // The newer row wins; on equal times the larger text wins, so merging in either order ends the
    // same way.
    if (taken.seen > kept.seen || (taken.seen == kept.seen && taken.things > kept.things)) {
        kept.things = taken.things;
        kept.seen = taken.seen;
    }
}

bool RowLessUsed(const Row& a, const Row& b) { return a.seen < b.seen; }

bool KeepRow(Row& row) { return !row.server.empty() && !row.owner.empty(); }

bool SameDay(const Day& a, const Day& b) {
    // There is one row per holder, day and shared flag.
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
    // Recorded figures replace the kept ones unless they are older.
    if (recorded.at >= kept.at) TakeFigures(kept, recorded);
}

void MergeTakenDay(Day& kept, const Day& taken) {
    // Compares the time first and then each figure in turn, so the later row wins and equal times
    // are settled by the figures rather than by merge order.
    const auto figures = [](const Day& d) { return std::tie(d.at, d.gold, d.things, d.worn, d.things_paid, d.worn_paid); };
    if (figures(kept) < figures(taken)) TakeFigures(kept, taken);
}

bool DayLessUsed(const Day& a, const Day& b) {
    // Earlier days order first, then earlier times within a day.
    if (a.day != b.day) return a.day < b.day;
    return a.at < b.at;
}

// Day rows need a server and a holder name.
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
        // Built from the fields SameDay compares, with server and who lower-cased as SameDay
        // ignores their case.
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
        // Place, server and owner, the latter two lower-cased, mirror what SameRow compares.
        return record::Join({record::Decimal(row.place), ashen::text::Lower(row.server), ashen::text::Lower(row.owner)});
    };
    return options;
}

namespace {

// Calls `visit(name, count)` for each thing of a things text, in text order,
// without copying the text.
template <class Visit>
void ForEachThing(std::string_view text, Visit visit) {
    // Entries are split at ';' and at the last '=' in each. "Gold=1200;Iron Ore=5" gives (Gold,
    // 1200) and (Iron Ore, 5), and "a=b=3" gives (a=b, 3).
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find(';', position);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view entry = text.substr(position, end - position);
        position = end + 1;
        const size_t equals = entry.rfind('=');
        // Entries without '=', or with nothing before or after the last '=', are skipped; empty
        // entries from ";;" fail the same test.
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == entry.size()) continue;
        int64_t count = 0;
        bool digits = true;
        for (size_t i = equals + 1; i < entry.size() && digits; ++i) {
            if (!IsDigit(entry[i])) {
                digits = false;
            } else {
                // Digits are added up with the running total held at kMostCount after each step.
                count = std::min(kMostCount, count * 10 + (entry[i] - '0'));
            }
        }
        // A count with any non-digit, or a count of zero, skips the entry.
        if (!digits || count <= 0) continue;
        // The name is a view into text and stays valid only as long as text does.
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

namespace {

// `text` lower-cased at the end of `to`.
void AppendLower(std::string& to, std::string_view text) {
    // Only the appended part is lower-cased; what was already in to stays as it was.
    const size_t at = to.size();
    to.append(text);
    for (size_t i = at; i < to.size(); ++i) to[i] = ashen::text::LowerChar(to[i]);
}

// True when CleanName would give the name back as it is.
bool AlreadyClean(std::string_view name) {
    // Any sign that CleanName could change the name sends it through CleanName: a leading '(' or
    // trailing ')', blanks or tabs at either end, or any '@', ';' or line break.
    if (name.empty() || name.front() == '(' || name.back() == ')') return false;
    if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t') return false;
    return name.find_first_of("@;\r\n") == std::string_view::npos;
}

}  // namespace

std::vector<ThingView> GroupThingViews(const std::vector<ThingView>& things, std::string& room) {
    // Where each thing's cleaned name and lower-cased key are; names that
    // needed cleaning go into `room`, sized first so that it never moves.
    struct Kind {
        size_t source;   // in `things`
        size_t roomAt;   // in `room`, or npos: the name as it is
        size_t size;
        size_t keyAt;    // in `keys`
    };
    size_t most = 0;
    // CleanName only drops or replaces characters, so no cleaned name is longer than its source.
    // The sum of the source sizes therefore bounds room, and after this reserve, views into room
    // stay valid as it grows.
    for (const ThingView& thing : things) most += thing.name.size();
    room.clear();
    room.reserve(most);
    std::string keys;
    keys.reserve(most);
    std::vector<Kind> kinds;
    kinds.reserve(things.size());
    for (size_t i = 0; i < things.size(); ++i) {
        const ThingView& thing = things[i];
        // Things without a positive count are dropped, as are names that clean to nothing.
        if (thing.count <= 0) continue;
        // size starts as the raw name's size and is replaced when the name is cleaned.
        Kind kind{i, std::string::npos, thing.name.size(), keys.size()};
        const std::string_view name = thing.name;
        if (!AlreadyClean(name)) {
            const std::string cleaned = CleanName(std::string(name));
            if (cleaned.empty()) continue;
            kind.roomAt = room.size();
            kind.size = cleaned.size();
            room += cleaned;
            AppendLower(keys, cleaned);
        } else {
            AppendLower(keys, name);
        }
        kinds.push_back(kind);
    }
    const auto key = [&keys](const Kind& kind) { return std::string_view(keys).substr(kind.keyAt, kind.size); };
    // By key; of equal keys the first keeps its name.
    std::stable_sort(kinds.begin(), kinds.end(), [&key](const Kind& a, const Kind& b) { return key(a) < key(b); });
    std::vector<ThingView> grouped;
    grouped.reserve(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Kind& kind = kinds[i];
        const int64_t count = things[kind.source].count;
        // Sorting makes equal keys adjacent, so each later one is added into the last grouped
        // thing: ("Gold", 5) and ("gold", 3) give ("Gold", 8), keeping the first spelling.
        if (i > 0 && key(kinds[i - 1]) == key(kind)) {
            grouped.back().count = AddCount(grouped.back().count, count);
            continue;
        }
        // Names that needed no cleaning point back into things and the others into room, so the
        // result is valid only while both are alive.
        const std::string_view name = kind.roomAt == std::string::npos
                                          ? things[kind.source].name
                                          : std::string_view(room).substr(kind.roomAt, kind.size);
        // AddCount(0, count) holds even a single count at kMostCount.
        grouped.push_back(ThingView{name, AddCount(0, count)});
    }
    return grouped;
}

std::vector<Thing> GroupThings(const std::vector<Thing>& things) {
    std::vector<ThingView> views;
    views.reserve(things.size());
    // The views point into things, and room lives until the result has copied every name.
    for (const Thing& thing : things) views.push_back(ThingView{thing.name, thing.count});
    std::string room;
    std::vector<Thing> result;
    for (const ThingView& view : GroupThingViews(views, room))
        result.push_back(Thing{std::string(view.name), view.count});
    return result;
}

int64_t GoldIn(const std::string& text) {
    for (const Thing& thing : ParseThings(text)) {
        // The first entry named gold in any case gives the count; later gold entries are not
        // added.
        if (ashen::text::Lower(thing.name) == "gold") return thing.count;
    }
    return 0;
}

namespace {

// Each row's holder, numbered in the order of the holders' keys (shared
// flag, lower-cased server and owner), which go into `holders` with the
// spelling of their first row.
std::vector<uint32_t> NumberHolders(const std::vector<Row>& rows, std::vector<Holder>& holders) {
    // Each row's server and owner lower-cased, one after the other.
    std::string lower;
    // at holds where each row's server and owner start in lower, plus a final end, so part(2r) is
    // row r's server and part(2r + 1) is its owner.
    std::vector<size_t> at;
    at.reserve(rows.size() * 2 + 1);
    for (const Row& row : rows) {
        at.push_back(lower.size());
        AppendLower(lower, row.server);
        at.push_back(lower.size());
        AppendLower(lower, row.owner);
    }
    at.push_back(lower.size());
    const auto part = [&](size_t i) { return std::string_view(lower).substr(at[i], at[i + 1] - at[i]); };
    // Holders order by server, then characters before shared banks, then owner.
    const auto compare = [&](uint32_t a, uint32_t b) {
        if (const int server = part(2 * a).compare(part(2 * b)); server != 0) return server;
        const bool sharedA = rows[a].place == kSharedBank;
        const bool sharedB = rows[b].place == kSharedBank;
        if (sharedA != sharedB) return sharedA ? 1 : -1;
        return part(2 * a + 1).compare(part(2 * b + 1));
    };
    std::vector<uint32_t> order(rows.size());
    for (uint32_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), [&compare](uint32_t a, uint32_t b) {
        const int compared = compare(a, b);
        // Ties go by row number, so each holder's first row sorts first and gives the holder its
        // spelling.
        return compared != 0 ? compared < 0 : a < b;
    });
    holders.clear();
    std::vector<uint32_t> holderOf(rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const Row& row = rows[order[i]];
        // A new holder starts wherever the key differs from the row before.
        if (i == 0 || compare(order[i], order[i - 1]) != 0)
            holders.push_back(Holder{row.server, row.owner, row.place == kSharedBank});
        holderOf[order[i]] = static_cast<uint32_t>(holders.size() - 1);
    }
    return holderOf;
}

// kNone ends a chain of spellings.
constexpr uint32_t kNone = UINT32_MAX;

// The distinct name `id` of what an index knows.
std::string_view KeyOf(const ThingIndex::Known& known, uint32_t id) {
    // keyAt has one entry more than there are names, so entry id + 1 is the end of name id.
    return std::string_view(known.keyText).substr(known.keyAt[id], known.keyAt[id + 1] - known.keyAt[id]);
}

// The things of one text, each spelling and distinct name numbered in what
// the index knows (new ones added).
std::vector<ThingIndex::Thing> ReadThings(const std::string& text, ThingIndex& index) {
    ThingIndex::Known& known = index.known;
    // The table uses open addressing with linear probing. Slots hold id + 1, so 0 marks an empty
    // slot, and the size stays a power of two, so masking the hash picks a slot.
    const auto place = [&known](uint32_t id, size_t hash) {
        size_t slot = hash & (known.slots.size() - 1);
        while (known.slots[slot] != 0) slot = (slot + 1) & (known.slots.size() - 1);
        known.slots[slot] = id + 1;
    };
    std::vector<ThingIndex::Thing> things;
    std::string lowerText;
    // The whole text is lower-cased once; a name's offset in text is its offset here, which gives
    // its key without a copy per name.
    AppendLower(lowerText, text);
    ForEachThing(text, [&](std::string_view name, int64_t count) {
        const std::string_view lower =
            std::string_view(lowerText).substr(static_cast<size_t>(name.data() - text.data()), name.size());
        const size_t hash = std::hash<std::string_view>()(lower);
        size_t slot = hash & (known.slots.size() - 1);
        // Probing goes on until an empty slot, or a slot whose name has the same hash and the same
        // key.
        while (known.slots[slot] != 0 &&
               (known.hashes[known.slots[slot] - 1] != hash || KeyOf(known, known.slots[slot] - 1) != lower))
            slot = (slot + 1) & (known.slots.size() - 1);
        uint32_t id = known.slots[slot] - 1;
        // An unknown name gets the next id, its key appended to keyText, and its spelling as the
        // first of its chain.
        if (known.slots[slot] == 0) {
            id = static_cast<uint32_t>(known.hashes.size());
            known.keyText.append(lower);
            known.keyAt.push_back(static_cast<uint32_t>(known.keyText.size()));
            known.hashes.push_back(hash);
            known.firstSpelling.push_back(static_cast<uint32_t>(index.spellings.size()));
            known.otherSpelling.push_back(kNone);
            index.spellings.emplace_back(name);
            known.slots[slot] = id + 1;
            // At most half full.
            if (known.hashes.size() * 2 > known.slots.size()) {
                known.slots.assign(known.slots.size() * 2, 0);
                for (uint32_t i = 0; i < known.hashes.size(); ++i) place(i, known.hashes[i]);
            }
        }
        // The spellings of a name form a chain through otherSpelling, which runs parallel to
        // spellings. The chain is walked for an exact match, and a new spelling is linked at its
        // end, so "Gold" then "GOLD" share one id with two spellings.
        uint32_t spelling = known.firstSpelling[id];
        while (index.spellings[spelling] != name && known.otherSpelling[spelling] != kNone)
            spelling = known.otherSpelling[spelling];
        if (index.spellings[spelling] != name) {
            known.otherSpelling[spelling] = static_cast<uint32_t>(index.spellings.size());
            spelling = known.otherSpelling[spelling];
            known.otherSpelling.push_back(kNone);
            index.spellings.emplace_back(name);
        }
        // The name stored here is the id among the known names, not a place in names.
        things.push_back(ThingIndex::Thing{spelling, id, count});
    });
    return things;
}

// Names that no row holds any more are kept until there are this many more
// than twice those held; then everything is read again.
constexpr size_t kMostUnheldNames = 1024;

void MakeIndex(const std::vector<Row>& rows, ThingIndex& index) {
    ThingIndex::Known& known = index.known;
    // The index starts over on first use, or once the known names exceed twice the held ones plus
    // kMostUnheldNames: with 100 names held, that is at 1225 names.
    if (known.slots.empty() || known.hashes.size() > 2 * known.held + kMostUnheldNames) {
        known = ThingIndex::Known{};
        known.keyAt.push_back(0);
        known.slots.assign(256, 0);
        index.names.clear();
        index.spellings.clear();
        index.holders.clear();
        index.holderOf.clear();
    }
    // Holders are numbered again only when some row's server, owner or shared flag differs exactly
    // from the last making.
    bool sameHolders = known.rowHolders.size() == rows.size();
    for (size_t r = 0; r < rows.size() && sameHolders; ++r) {
        const Holder& held = known.rowHolders[r];
        sameHolders = held.server == rows[r].server && held.owner == rows[r].owner &&
                      held.shared == (rows[r].place == kSharedBank);
    }
    if (!sameHolders) {
        index.holderOf = NumberHolders(rows, index.holders);
        known.rowHolders.resize(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            known.rowHolders[r].server = rows[r].server;
            known.rowHolders[r].owner = rows[r].owner;
            known.rowHolders[r].shared = rows[r].place == kSharedBank;
        }
    }
    // These are the names known before this making; every id from here on is new.
    const size_t namesBefore = known.hashes.size();

    // Each row's things: the text the row had the last time, or another
    // read before, is taken over; a new one is read. Texts no row has any
    // more go.
    const uint32_t making = ++known.makings;
    // Each making gets a new number, and every text in use is stamped with it, so the unstamped
    // ones can be erased.
    known.textOf.resize(rows.size(), nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string& text = rows[r].things;
        auto*& read = known.textOf[r];
        // A row's text is read again only when it changed, and a text that any row held before is
        // found in texts and shared.
        if (!read || read->first != text) {
            const auto [it, added] = known.texts.try_emplace(text);
            if (added) it->second.things = ReadThings(text, index);
            // The erase below removes only the texts that no row points to after this loop.
            read = &*it;
        }
        read->second.making = making;
    }
    std::erase_if(known.texts, [making](const auto& text) { return text.second.making != making; });

    // New names go into their places among the others.
    const size_t nameCount = known.hashes.size();
    // The sorted list is rebuilt only when names were added. rank maps each id to its place, so
    // the old ids keep their order, and the new ones are sorted and merged in.
    if (nameCount != namesBefore) {
        std::vector<uint32_t> order(nameCount);
        for (uint32_t id = 0; id < namesBefore; ++id) order[known.rank[id]] = id;
        for (uint32_t id = static_cast<uint32_t>(namesBefore); id < nameCount; ++id) order[id] = id;
        const auto less = [&known](uint32_t a, uint32_t b) { return KeyOf(known, a) < KeyOf(known, b); };
        const auto added = order.begin() + static_cast<std::ptrdiff_t>(namesBefore);
        std::sort(added, order.end(), less);
        std::inplace_merge(order.begin(), added, order.end(), less);
        std::vector<std::string> names(nameCount);
        for (uint32_t i = 0; i < nameCount; ++i) {
            const uint32_t id = order[i];
            if (id < namesBefore) {
                names[i] = std::move(index.names[known.rank[id]]);
            } else {
                // A new name enters as its lower-cased key, so names holds keys rather than
                // spellings.
                names[i] = KeyOf(known, id);
            }
        }
        index.names = std::move(names);
        known.rank.resize(nameCount);
        index.joined.clear();
        index.nameAt.clear();
        // joined is every name followed by '\n', and nameAt is where each name starts plus the
        // end, so a position found in joined maps back to its name.
        for (uint32_t i = 0; i < nameCount; ++i) {
            known.rank[order[i]] = i;
            index.nameAt.push_back(static_cast<uint32_t>(index.joined.size()));
            index.joined += index.names[i];
            index.joined += '\n';
        }
        index.nameAt.push_back(static_cast<uint32_t>(index.joined.size()));
    }

    // Every thing of every row, in row order, and the entries of each name.
    index.entries.clear();
    // Entries go in row order; sizes counts them per name so that firstEntry can be built as
    // running sums.
    std::vector<uint32_t> sizes(nameCount, 0);  // by place in `names`
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const ThingIndex::Thing& thing : known.textOf[r]->second.things) {
            index.entries.push_back(ThingIndex::Entry{static_cast<uint32_t>(r), thing.spelling, thing.count});
            ++sizes[known.rank[thing.name]];
        }
    }
    index.firstEntry.clear();
    uint32_t first = 0;
    known.held = 0;
    // For example, sizes 2, 0, 3 give firstEntry 0, 2, 2, 5 and held 2.
    for (const uint32_t size : sizes) {
        index.firstEntry.push_back(first);
        first += size;
        if (size > 0) ++known.held;
    }
    index.firstEntry.push_back(first);

    // The entries name by name in row order, then the larger count first.
    std::vector<uint32_t> next(index.firstEntry.begin(), index.firstEntry.end() - 1);
    std::vector<std::pair<int64_t, uint32_t>>& byCount = known.byCount;
    byCount.resize(index.entries.size());
    uint32_t e = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const ThingIndex::Thing& thing : known.textOf[r]->second.things) {
            // Each entry goes into its name's bucket in row order. The pair holds the count
            // negated, so sorting puts larger counts first and keeps row order among equal counts
            // through the entry number.
            byCount[next[known.rank[thing.name]]++] = {-thing.count, e};
            ++e;
        }
    }
    for (size_t n = 0; n + 1 < index.firstEntry.size(); ++n) {
        const auto begin = byCount.begin() + index.firstEntry[n];
        const auto end = byCount.begin() + index.firstEntry[n + 1];
        // Buckets that are already in order are left unsorted.
        if (!std::is_sorted(begin, end)) std::sort(begin, end);
    }
    index.byName.resize(byCount.size());
    // byName lists entry numbers name by name, and firstEntry gives each name's range.
    for (size_t i = 0; i < byCount.size(); ++i) index.byName[i] = byCount[i].second;
}

}  // namespace

void IndexThings(const std::vector<Row>& rows, ThingIndex& index) {
    try {
        MakeIndex(rows, index);
    } catch (...) {
        // Nothing half made stays: the next making reads everything.
        index = ThingIndex{};
        throw;
    }
}

std::vector<Found> FindThings(const std::vector<Row>& rows, const std::string& query) {
    // An empty query returns nothing before any index is built; otherwise a new index is made just
    // for this call.
    if (ashen::text::ParseWords(query, ashen::text::Anywhere).empty()) return {};
    ThingIndex index;
    IndexThings(rows, index);
    return FindThings(index, rows, query);
}

std::vector<Found> FindThings(const ThingIndex& index, const std::vector<Row>& rows, const std::string& query,
                              std::vector<uint32_t>* holderOf) {
    std::vector<Found> found;
    FindThings(index, rows, query, found, holderOf, nullptr);
    return found;
}

namespace {

void FindInto(const ThingIndex& index, const std::vector<Row>& rows, const std::string& query,
              std::vector<Found>& found, std::vector<uint32_t>* holderOf, std::vector<uint32_t>* rowOf) {
    // The outputs are cleared first, so an early return leaves them empty.
    if (holderOf) holderOf->clear();
    if (rowOf) rowOf->clear();
    const std::vector<ashen::text::Word> terms = ashen::text::ParseWords(query, ashen::text::Anywhere);
    if (terms.empty() || index.names.empty()) {
        found.clear();
        return;
    }
    // Every kind of term occurs in the names it matches: only the names where
    // a term occurs in the joined names are looked at, each once.
    std::vector<bool> matched(index.names.size(), false);
    for (const ashen::text::Word& term : terms) {
        // With joined "gold\niron ore\n", a match of "or" at 10 falls in name 1, which starts at
        // 5. After MatchesWord tests that name, the search resumes at 14, where the next name
        // starts.
        for (size_t at = index.joined.find(term.lower); at != std::string::npos;
             at = index.joined.find(term.lower, at)) {
            const auto n = static_cast<size_t>(std::upper_bound(index.nameAt.begin(), index.nameAt.end(), at) -
                                               index.nameAt.begin()) -
                           1;
            if (n >= index.names.size()) break;
            // A name counts as matched when any one term matches it.
            if (!matched[n]) matched[n] = ashen::text::MatchesWord(index.names[n], term);
            at = index.nameAt[n + 1];
        }
    }
    size_t count = 0;
    for (size_t n = 0; n < index.names.size(); ++n)
        if (matched[n]) count += index.firstEntry[n + 1] - index.firstEntry[n];
    found.reserve(count);
    if (holderOf) holderOf->reserve(count);
    if (rowOf) rowOf->reserve(count);
    // Each thing written over one found before, where there is one.
    size_t kept = 0;
    for (size_t n = 0; n < index.names.size(); ++n) {
        if (!matched[n]) continue;
        for (uint32_t e = index.firstEntry[n]; e < index.firstEntry[n + 1]; ++e) {
            const ThingIndex::Entry& entry = index.entries[index.byName[e]];
            // Entries whose row lies beyond rows, or beyond the index's holder numbers, are
            // skipped.
            if (entry.row >= rows.size() || entry.row >= index.holderOf.size()) continue;
            const Row& row = rows[entry.row];
            // Elements already in found are overwritten in place and only the missing ones are
            // added; the resize then drops any left over.
            if (kept == found.size()) found.emplace_back();
            Found& f = found[kept++];
            // Results come name by name in key order, each name's things with the larger count
            // first.
            f.name = index.spellings[entry.spelling];
            f.count = entry.count;
            f.server = row.server;
            f.owner = row.owner;
            f.place = row.place;
            f.seen = row.seen;
            if (holderOf) holderOf->push_back(index.holderOf[entry.row]);
            if (rowOf) rowOf->push_back(entry.row);
        }
    }
    found.resize(kept);
}

}  // namespace

void FindThings(const ThingIndex& index, const std::vector<Row>& rows, const std::string& query,
                std::vector<Found>& found, std::vector<uint32_t>* holderOf, std::vector<uint32_t>* rowOf) {
    try {
        FindInto(index, rows, query, found, holderOf, rowOf);
    } catch (...) {
        // Never things without their holders and rows.
        found.clear();
        if (holderOf) holderOf->clear();
        if (rowOf) rowOf->clear();
        throw;
    }
}

std::vector<ThingTotal> TotalsByThing(const std::vector<Found>& found, const std::vector<uint32_t>& holderOf) {
    // Only as many things as have a holder number are counted.
    const size_t count = std::min(found.size(), holderOf.size());
    // The runs of things of one name (they mostly come together), each
    // counted into the total of the first run of its name.
    std::vector<uint32_t> runs;
    for (size_t f = 0; f < count; ++f) {
        // A run starts where the name changes, ignoring case: "Gold", "gold", "Iron" give runs at
        // 0 and 2.
        if (f == 0 || (found[f].name != found[f - 1].name && !ashen::text::SameLower(found[f].name, found[f - 1].name)))
            runs.push_back(static_cast<uint32_t>(f));
    }
    const auto nameOf = [&](uint32_t run) -> const std::string& { return found[runs[run]].name; };
    // Runs in the order of their names (as an index finds them) each have a
    // name of their own; else the runs of one name are brought together.
    std::vector<uint32_t> firstRun(runs.size());
    for (uint32_t r = 0; r < runs.size(); ++r) firstRun[r] = r;
    bool inOrder = true;
    // When the run names strictly increase ignoring case, no name repeats across runs, so the sort
    // is skipped.
    for (uint32_t r = 1; r < runs.size() && inOrder; ++r) inOrder = ashen::text::LessLower(nameOf(r - 1), nameOf(r));
    if (!inOrder) {
        const auto less = [&](uint32_t a, uint32_t b) {
            if (!ashen::text::SameLower(nameOf(a), nameOf(b))) return ashen::text::LessLower(nameOf(a), nameOf(b));
            return a < b;
        };
        std::vector<uint32_t> byName = firstRun;
        // Sorting by name and then by run number puts each name's first run first, and the later
        // runs of that name are pointed to it.
        std::sort(byName.begin(), byName.end(), less);
        for (size_t i = 1; i < byName.size(); ++i)
            if (ashen::text::SameLower(nameOf(byName[i]), nameOf(byName[i - 1]))) firstRun[byName[i]] = firstRun[byName[i - 1]];
    }
    std::vector<ThingTotal> totals;
    std::vector<uint32_t> totalOf(runs.size());
    for (uint32_t r = 0; r < runs.size(); ++r) {
        // A later run of a name adds into the total of the name's first run.
        if (firstRun[r] != r) {
            totalOf[r] = totalOf[firstRun[r]];
            continue;
        }
        totalOf[r] = static_cast<uint32_t>(totals.size());
        // A total takes the spelling of its name's first run.
        totals.push_back(ThingTotal{nameOf(r)});
    }
    // (total, holder, shared) of every thing, for the holders counted once.
    std::vector<uint64_t> held;
    held.reserve(count);
    for (uint32_t r = 0; r < runs.size(); ++r) {
        const size_t i = totalOf[r];
        const size_t end = r + 1 < runs.size() ? runs[r + 1] : count;
        for (size_t f = runs[r]; f < end; ++f) {
            const Found& thing = found[f];
            ThingTotal& total = totals[i];
            total.total = record::SaturatingAdd(total.total, thing.count);
            const bool shared = thing.place == kSharedBank;
            // Packs the total number, holder and shared flag into one value: the total above bit
            // 33, the 32-bit holder in bits 1 to 32, shared in bit 0. After sort and unique each
            // triple is left once, so gold found twice with holder 4 counts one character.
            held.push_back(static_cast<uint64_t>(i) << 33 | static_cast<uint64_t>(holderOf[f]) << 1 | (shared ? 1 : 0));
        }
    }
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    for (const uint64_t h : held) {
        ThingTotal& total = totals[static_cast<size_t>(h >> 33)];
        if (h & 1) {
            ++total.sharedBanks;
        } else {
            ++total.characters;
        }
    }
    return totals;
}

std::vector<ThingTotal> TotalsByThing(const std::vector<Found>& found) {
    std::map<std::string, uint32_t> numbers;
    std::vector<uint32_t> holderOf;
    holderOf.reserve(found.size());
    for (const Found& thing : found) {
        const std::string holder = record::Join(
            {thing.place == kSharedBank ? "s" : "c", ashen::text::Lower(thing.server), ashen::text::Lower(thing.owner)});
        // Holders are numbered by first appearance, keyed by kind of place and the lower-cased
        // server and owner. numbers.size() is read before the insert, so the first holder is 0.
        holderOf.push_back(numbers.try_emplace(holder, static_cast<uint32_t>(numbers.size())).first->second);
    }
    return TotalsByThing(found, holderOf);
}

std::vector<Holder> Holders(const std::vector<Row>& rows) {
    std::vector<Holder> holders;
    // Only the holder list is wanted here; the number of each row is dropped.
    NumberHolders(rows, holders);
    return holders;
}

std::string OwnerText(const Holder& holder, bool withServer) {
    // A shared holder of Bo on East, with withServer, gives "shared bank of Bo's account (East)".
    std::string text = holder.shared ? "shared bank of " + holder.owner + "'s account" : holder.owner;
    if (withServer) text += " (" + holder.server + ")";
    return text;
}

std::string GroupedNumber(int64_t number) { return ashen::text::GroupedDigits(number); }

// worth is made whole with SaturatingWhole before its digits are grouped.
std::string WholeGold(double worth) { return GroupedNumber(ashen::record::SaturatingWhole(worth)); }

std::map<std::string, std::vector<DayPoint>> DaySeries(const std::vector<Day>& rows, int32_t way, bool countWorn,
                                                       const std::string& server) {
    // Gathered by a hashed key, one key text built in place per row; put in
    // key order at the end.
    std::unordered_map<std::string, std::vector<DayPoint>> byKey;
    // An empty server takes every row; otherwise only rows of that server are taken, ignoring
    // case.
    const std::string wanted = ashen::text::Lower(server);
    std::string key;
    for (const Day& row : rows) {
        if (!wanted.empty() && !ashen::text::SameLower(row.server, wanted)) continue;
        // The key is the server, who, and s or c, lower-cased and separated by line breaks, so
        // holders that differ only in case share one series.
        key.assign(row.server);
        key += '\n';
        key += row.who;
        key += row.shared ? "\ns" : "\nc";
        for (char& c : key) c = ashen::text::LowerChar(c);
        int64_t value = row.gold;
        // way 1 adds the paid figures, way 2 keeps gold alone, and any other way adds the held
        // values; worn figures count only with countWorn. Gold 100, things 50, worn 20, way 0 with
        // countWorn gives 170.
        if (way == 1) {
            value = record::SaturatingAdd(value, row.things_paid);
            if (countWorn) value = record::SaturatingAdd(value, row.worn_paid);
        } else if (way != 2) {
            value = record::SaturatingAdd(value, row.things);
            if (countWorn) value = record::SaturatingAdd(value, row.worn);
        }
        byKey[key].push_back(DayPoint{row.day, value});
    }
    // Moving the series into a std::map puts them in key order.
    std::map<std::string, std::vector<DayPoint>> series(std::make_move_iterator(byKey.begin()),
                                                        std::make_move_iterator(byKey.end()));
    for (auto& [holder, points] : series) {
        std::sort(points.begin(), points.end(), [](const DayPoint& a, const DayPoint& b) {
            // Points order by day, and points of equal days by value.
            return a.day != b.day ? a.day < b.day : a.value < b.value;
        });
    }
    return series;
}

}  // namespace holdings

// Explicit instantiations of the stores for Day and Row.
template class ashen::learned::Store<holdings::Day>;
template class ashen::learned::Store<holdings::Row>;
