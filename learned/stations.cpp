/*
 * Keeps a learned list of crafting stations in the generic learned store and the helpers that feed
 * it. StationFields moves a row to and from record fields in either direction, while SameStation,
 * the tile key groups, StationLessUsed and KeepStation tell the store which rows are one, how to
 * rank them and which to refuse. KindOf names the kind of a thing, and Record uses such a kind to
 * refresh the nearest matching row in g_rows or hand a new one to g_store. NameTickBox is a
 * separate Dear ImGui helper that edits a comma list.
 */
#include "learned/stations.h"

#include <imgui.h>

#include <algorithm>

#include "core/nav/tile.h"
#include "core/overlay/widgets.h"
#include "core/text/text.h"
#include "learned/store_impl.h"

namespace stations {

namespace record = ashen::record;

namespace {

// An empty vector gives an empty string; ", " goes only between entries, never before the first.
std::string JoinList(const std::vector<std::string>& entries) {
    std::string text;
    for (const std::string& entry : entries) {
        if (!text.empty()) text += ", ";
        text += entry;
    }
    return text;
}

}  // namespace

// The same calls serve reading and writing, as fields.m_mode chooses; the int32_t map and missed
// go through int64_t locals and are narrowed back afterwards.
void StationFields(record::Fields& fields, Station& row) {
    int64_t map = row.map;
    fields.Int64InRange("map", map, -1, 1000000, 0, false);
    row.map = static_cast<int32_t>(map);
    fields.Signed("x", row.x, 0);
    fields.Signed("y", row.y, 0);
    fields.Count("seen", row.seen, record::kLatestTime, true);
    int64_t missed = row.missed;
    fields.Count("missed", missed, 1, false);
    row.missed = static_cast<int32_t>(missed);
    fields.Text("kind", row.kind);
    fields.Text("name", row.name);
    // On read only: stored kinds are lowered so they compare equal to the lowered kinds that
    // KindOf returns and Record matches with `!=`.
    if (fields.m_mode == record::kRead) row.kind = ashen::text::Lower(row.kind);
}

bool SameStation(const Station& a, const Station& b) {
    // Name and seen time play no part: a renamed row of the same kind within 3 tiles is the same
    // station.
    return a.map == b.map && a.kind == b.kind && ashen::nav::Distance({a.x, a.y}, {b.x, b.y}) <= 3;
}

// An older last-seen time ranks as less used.
bool StationLessUsed(const Station& a, const Station& b) { return a.seen < b.seen; }

bool KeepStation(Station& row) {
    if (row.map < 0 || row.kind.empty()) return false;
    // A row is numbered only once it passes the checks above, so g_nextNumber advances for kept
    // rows alone.
    row.number = g_nextNumber++;
    g_store.CountChange();
    return true;
}

ashen::learned::Options<Station> StoreOptions() {
    ashen::learned::Options<Station> options;
    options.title = "Stations";
    options.list = "s";
    options.version = 1;
    options.capacity = 800;
    options.fields = StationFields;
    options.minCells = 7;
    options.sameKey = SameStation;
    options.lessUsed = StationLessUsed;
    options.keep = KeepStation;
    // Of one kind on one map, at most 3 tiles apart.
    options.keyGroups = [](const Station& row) {
        // Squares of size 3 keyed by "map,kind": two x values at most 3 apart fall in the same or
        // adjacent squares (x 2 is square 0, x 5 is square 1), so the own square and its eight
        // neighbours cover them.
        return ashen::learned::TileGroups(record::Join({record::Decimal(row.map), row.kind}), row.x, row.y, 3);
    };
    return options;
}

std::string KindOf(const std::string& name, const std::string& typeName) {
    // g_kinds is parsed on every call, so a change to it takes effect on the next lookup. The name
    // is tried before the type name, and within each the first matching kind wins.
    const std::vector<ashen::text::Word> kinds = ashen::text::ParseWords(g_kinds, ashen::text::WholeWord);
    for (const std::string* text : {&name, &typeName}) {
        if (text->empty()) continue;
        const std::string lower = ashen::text::Lower(*text);
        for (const ashen::text::Word& kind : kinds) {
            if (!ashen::text::MatchesWord(lower, kind)) continue;
            // A kNoStation word anywhere in either text refuses the thing, even when the kind
            // matched only the other text.
            if (ashen::text::MatchesWords(name, kNoStation, ashen::text::Anywhere) ||
                ashen::text::MatchesWords(typeName, kNoStation, ashen::text::Anywhere))
                return std::string();
            return kind.lower;
        }
    }
    return std::string();
}

bool Record(int32_t map, const std::string& kind, const std::string& name, int32_t x, int32_t y, int64_t when) {
    if (kind.empty() || map < 0) return false;
    Station* nearest = nullptr;
    int64_t distance = 0;
    for (Station& row : g_rows) {
        if (row.map != map || row.kind != kind) continue;
        const int64_t d = ashen::nav::Distance({row.x, row.y}, {x, y});
        // Among rows of the same map and kind within 3 tiles the nearest wins; on equal distance
        // the first one found in g_rows is kept.
        if (d > 3 || (nearest && d >= distance)) continue;
        nearest = &row;
        distance = d;
    }
    if (nearest) {
        // The name is replaced only at the very same tile; a row found nearby keeps its old name.
        if (nearest->x == x && nearest->y == y && nearest->name != name) {
            g_store.Changed(nearest, true);
            nearest->name = name;
        } else if (nearest->seen < when || nearest->missed != 0) {
            g_store.Changed(nearest, true);
        }
        nearest->missed = 0;
        // std::max keeps a report older than the row from moving seen back.
        nearest->seen = std::max(nearest->seen, when);
        return false;
    }
    Station fresh;
    fresh.kind = kind;
    fresh.name = name;
    fresh.map = map;
    fresh.x = x;
    fresh.y = y;
    fresh.seen = when;
    KeepStation(fresh);
    g_store.AddOrMerge(fresh);
    return true;
}

bool NameTickBox(const std::string& name, const char* hint, std::string& list, size_t limit) {
    bool ticked = ashen::text::ListHas(list, name);
    // The box is known by the name alone, with or without the hint.
    ashen::overlay::PushTextId(name);
    // The ID "##tick" sits under the pushed name, so adding or changing the hint in the label
    // keeps the same box. A non-empty hint is shown after three spaces.
    const bool clicked = ashen::overlay::TextCheckbox("##tick", hint && *hint ? name + "   " + hint : name, &ticked);
    ImGui::PopID();
    if (!clicked) return false;
    std::vector<std::string> entries = ashen::text::SplitCommas(list);
    const std::string wanted = ashen::text::Trim(name);
    if (ticked) {
        // A tick adds the trimmed name once; an empty name or one already in the list adds
        // nothing.
        if (!wanted.empty() && !ashen::text::ListHas(list, wanted)) entries.push_back(wanted);
    } else {
        const std::string lower = ashen::text::Lower(wanted);
        // An untick removes every entry equal to the name regardless of case.
        std::erase_if(entries, [&](const std::string& entry) { return ashen::text::Lower(entry) == lower; });
    }
    std::string changed = JoinList(entries);
    // With a limit of 64, a 63-character result is taken, while one of 64 leaves the list
    // unchanged and returns false.
    if (changed.size() + 1 > limit) return false;
    list = std::move(changed);
    return true;
}

}  // namespace stations

// The one explicit instantiation that matches the extern template in the header.
template class ashen::learned::Store<stations::Station>;
