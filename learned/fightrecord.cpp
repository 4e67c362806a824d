/*
 * Defines how fight rows are read and written field by field, when two rows are the same, which
 * rows are kept and how rows are ordered by use. StoreOptions ties these together into the options
 * of the fight store.
 */
#include "learned/fightrecord.h"

#include "core/text/text.h"
#include "learned/store_impl.h"

namespace fightrecord {

namespace record = ashen::record;

void RowFields(record::Fields& fields, Row& row) {
    fields.Int32InRange("by", row.by, 0, 3, 0);
    fields.Int32InRange("type", row.type, -1, 11, -1);
    fields.Count32("fights", row.fights, kMostCount);
    fields.Count32("kills", row.kills, kMostCount);
    fields.Count32("deaths", row.deaths, kMostCount);
    fields.Count("kill_ms", row.kill_ms, kMostTotal, false);
    fields.Count32("hits", row.hits, kMostCount);
    fields.Count32("misses", row.misses, kMostCount);
    fields.Count("damage", row.damage, kMostTotal, false);
    fields.Count32("swings", row.swings, kMostCount);
    fields.Count("swing_ms", row.swing_ms, kMostTotal, false);
    fields.Count32("hits_taken", row.hits_taken, kMostCount);
    fields.Count32("misses_taken", row.misses_taken, kMostCount);
    fields.Count("taken", row.taken, kMostTotal, false);
    fields.Time("seen", row.seen);
    fields.Text("monster", row.monster);
    fields.Text("name", row.name);
}

bool SameRow(const Row& held, const Row& other) {
    return held.by == other.by && ashen::text::SameLower(held.monster, other.monster) &&
           ashen::text::SameLower(held.name, other.name);
}

bool RowLessUsed(const Row& a, const Row& b) {
    // When exactly one of the two rows covers a kind as a whole, the named row is the lesser
    // whatever the times. For example, by 2 seen at 900 is less than by 0 seen at 100.
    if ((a.by == 0) != (b.by == 0)) return a.by != 0;
    return a.seen < b.seen;
}

// A row needs a monster, and by and name must agree: by 0 with a name, or by 1..3 without one, is
// dropped.
bool KeepRow(Row& row) { return !row.monster.empty() && (row.by == 0) == row.name.empty(); }

ashen::learned::Options<Row> StoreOptions() {
    ashen::learned::Options<Row> options;
    options.title = "Fight Record";
    options.list = "f";
    options.version = 1;
    options.capacity = 2400;
    options.fields = RowFields;
    options.minCells = 16;
    options.sameKey = SameRow;
    options.lessUsed = RowLessUsed;
    options.keep = KeepRow;
    options.keyText = [](const Row& row) {
        // Lower-cases the same monster and name that SameRow compares ignoring case, with by as a
        // decimal.
        return record::Join({record::Decimal(row.by), ashen::text::Lower(row.monster), ashen::text::Lower(row.name)});
    };
    return options;
}

}  // namespace fightrecord

// The header declares this instantiation extern, so the Store code for Row is compiled here.
template class ashen::learned::Store<fightrecord::Row>;
