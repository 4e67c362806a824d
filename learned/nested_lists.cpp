/*
 * Reads a monster's drop list and a merchant's ware or take list from their stored text, trying
 * the marked nested-list form first and falling back to the older form of pieces split on '|'.
 * DropFields and WareFields name each cell and serve both forms, so an older piece is cut into
 * cells in the same order the field function visits them. In both forms a row without a name is
 * dropped.
 */
#include "learned/nested_lists.h"

#include <utility>

#include "learned/row_text.h"

namespace droprates {

// Cells go corpses, quantity, name, so an older piece "3:5:Bone" maps cell by cell onto these
// fields.
void DropFields(ashen::record::Fields& fields, Drop& drop) {
    fields.Count32("corpses", drop.corpses, 100000000);
    fields.Count("quantity", drop.quantity, 1000000000000, false);
    fields.Text("name", drop.name);
}

void ReadDrops(const std::string& text, std::vector<Drop>& drops) {
    drops.clear();
    if (text.empty()) return;
    // A marked text is read wholly here; returning keeps it from also being split as the older
    // form.
    if (ashen::record::ReadNestedList(text, drops, DropFields)) return;
    for (const std::string& piece : ashen::record::SplitPlain(text, '|')) {
        // "3:5:Bone" has colons at 1 and 3, giving cells "3", "5" and "Bone"; pieces with fewer
        // than two colons, or nothing after the second, are skipped.
        const size_t first = piece.find(':');
        if (first == std::string::npos) continue;
        const size_t second = piece.find(':', first + 1);
        if (second == std::string::npos || second + 1 == piece.size()) continue;
        Drop drop;
        // The name cell is everything after the second colon, so a name holding colons stays
        // whole.
        ashen::record::Fields fields(ashen::record::kRead, {piece.substr(0, first),
                                                            piece.substr(first + 1, second - first - 1),
                                                            piece.substr(second + 1)});
        DropFields(fields, drop);
        if (!drop.name.empty()) drops.push_back(std::move(drop));
    }
}

}  // namespace droprates

namespace townsfolk {

// Cells go price, then name: an older piece "250:Dagger" gives price "250" and name "Dagger".
void WareFields(ashen::record::Fields& fields, Ware& ware) {
    fields.Count("price", ware.price, 100000000000, false);
    fields.Text("name", ware.name);
}

namespace {

// Called only on the text before a colon found at index 1 or later, so the text is never empty
// there.
bool AllDigits(const std::string& text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

void ReadWares(const std::string& text, std::vector<Ware>& wares, bool takes) {
    wares.clear();
    if (text.empty()) return;
    if (ashen::record::ReadNestedList(text, wares, WareFields)) return;
    for (const std::string& piece : ashen::record::SplitPlain(text, '|')) {
        const size_t colon = piece.find(':');
        // A usable colon has text on both sides of it.
        const bool priced = colon != std::string::npos && colon > 0 && colon + 1 < piece.size();
        Ware ware;
        // For takes, a prefix that is not all digits means the colon belongs to the name, so the
        // piece is kept whole below; for wares, a piece without a usable colon is skipped.
        if (priced && (!takes || AllDigits(piece.substr(0, colon)))) {
            ashen::record::Fields fields(ashen::record::kRead, {piece.substr(0, colon), piece.substr(colon + 1)});
            WareFields(fields, ware);
        } else if (takes) {
            // A take may be a bare name, kept with price 0.
            ware.name = piece;
        } else {
            continue;
        }
        if (!ware.name.empty()) wares.push_back(std::move(ware));
    }
}

}  // namespace townsfolk
