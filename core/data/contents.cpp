/*
 * Builds rows for items in containers, keeps the last rows seen for each container in
 * g_knownContents, and summarises rows into grouped lines. NoteOpenContainers records each open
 * container reachable from the bank, the shared bank and the player. GatherContents collects one
 * container's rows: live when its window is open, else from memory when the remembered name
 * matches. It also gathers one level of inner containers. Summarise then groups a single
 * container's rows into sorted lines with counts per kind.
 */
#include "core/data/contents.h"

#include <algorithm>
#include <tuple>

#include "core/data/item_info.h"
#include "core/game/objects.h"
#include "core/host/tick.h"
#include "core/text/text.h"

namespace ashen::data {

// Keyed by the container's object id as a signed number, and overwritten whenever the container is
// seen open.
std::map<int32_t, KnownContents> g_knownContents;

namespace {

constexpr int kNoteDepth = 3;

int32_t Signed(uint32_t id) { return static_cast<int32_t>(id); }

// Kind codes above 25 sort before 0.
int32_t SortKind(int32_t kind) { return kind > 25 ? kind - 1026 : kind; }

}  // namespace

std::vector<ContentRow> RowsOf(const std::vector<game::Item>& items) {
    std::vector<ContentRow> rows;
    rows.reserve(items.size());
    for (const game::Item& item : items) {
        const ItemInfoEntry& info = ItemInfo(item);
        ContentRow row;
        row.objectId = Signed(item.objectId);
        row.typeId = item.typeId;
        row.name = item.name;
        // A count of 0 or less is taken as a single item.
        row.count = item.count > 0 ? item.count : 1;
        row.containerId = Signed(item.containerId);
        row.slot = item.slot;
        row.flagBit3 = info.flagBit3;
        row.isContainer = game::ObjectIsContainer(game::ObjectById(item.objectId));
        row.kind = info.kind;
        row.purpose = info.purpose;
        rows.push_back(std::move(row));
    }
    return rows;
}

void RememberContents(int32_t id, const std::string& name, std::vector<ContentRow> rows) {
    KnownContents& known = g_knownContents[id];
    known.name = name;
    known.seenAt = sdk::MsSinceStart();
    known.rows = std::move(rows);
}

void NoteOpenContainers() {
    // A root id of 0 is skipped, as is a root whose window is not open.
    for (uint32_t root : {game::BankContainerId, game::SharedBankContainerId, game::PlayerObjectId()}) {
        if (root == 0 || !game::ContainerWindowOpen(root)) continue;
        const std::vector<game::Item> items = game::ContainerContents(root, kNoteDepth);
        // The open containers among them, and what lies in each.
        std::vector<const game::Item*> open;
        for (const game::Item& item : items)
            if (game::ObjectIsContainer(game::ObjectById(item.objectId)) && game::ContainerWindowOpen(item.objectId))
                open.push_back(&item);
        if (open.empty()) continue;
        std::map<uint32_t, std::vector<game::Item>> byContainer;
        // Keys are made first, so only items lying directly in an open container are collected.
        // The pointers in open stay valid because items is not changed afterwards.
        for (const game::Item* container : open) byContainer.try_emplace(container->objectId);
        for (const game::Item& item : items) {
            const auto inside = byContainer.find(item.containerId);
            if (inside != byContainer.end()) inside->second.push_back(item);
        }
        for (const game::Item* container : open)
            RememberContents(Signed(container->objectId), container->name, RowsOf(byContainer[container->objectId]));
    }
}

void GatherContents(Gathering& gathering, int32_t id, const std::string& name, int depth) {
    const uint32_t container = static_cast<uint32_t>(id);
    std::vector<ContentRow> rows;
    if (game::ContainerWindowOpen(container)) {
        rows = RowsOf(game::ContainerItems(container));
        // Live rows are remembered only when the gathering has a root.
        if (gathering.rootId != 0) RememberContents(id, name, rows);
        if (depth == 0) gathering.openNow = true;
    } else {
        const auto found = g_knownContents.find(id);
        // Remembered rows count only when the stored name matches. An unknown closed container
        // adds no rows and is not marked known.
        if (found == g_knownContents.end() || found->second.name != name) return;
        rows = found->second.rows;
        if (depth == 0) {
            gathering.fromMemory = true;
            gathering.seenAt = found->second.seenAt;
        }
    }
    gathering.known.insert(id);
    std::vector<std::pair<int32_t, std::string>> inner;
    for (ContentRow& row : rows) {
        // Rows are tied to the container they were gathered under, whether they came from a live
        // list or from memory.
        row.containerId = id;
        // Only the top container's inner containers are followed. Their own call uses depth 1, so
        // the recursion stops there.
        if (depth == 0 && row.isContainer) inner.emplace_back(row.objectId, row.name);
    }
    gathering.rows.insert(gathering.rows.end(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
    for (const auto& [innerId, innerName] : inner) GatherContents(gathering, innerId, innerName, 1);
}

ContentSummary Summarise(const std::vector<ContentRow>& rows, int32_t id, const std::set<int32_t>& known) {
    ContentSummary summary;
    std::map<int32_t, int32_t> perKind;
    // A container is a line of its own; other rows group by type and name.
    std::map<std::tuple<bool, int32_t, std::string>, size_t> lineOf;
    for (const ContentRow& row : rows) {
        // Counts only rows lying directly in this container, never the container's own row.
        if (row.containerId != id || row.objectId == id) continue;
        ++summary.things;
        ++perKind[row.kind];
        // A container is keyed by its object id, so each one gets its own line. Two stacks of the
        // same type and name, 5 and 3, merge into one line with stacks 2 and total 8.
        const auto key = row.isContainer ? std::make_tuple(true, row.objectId, std::string())
                                         : std::make_tuple(false, row.typeId, row.name);
        auto [at, added] = lineOf.emplace(key, summary.lines.size());
        if (added) {
            SummaryLine line;
            line.name = row.name;
            line.kind = row.kind;
            line.flagBit3 = row.flagBit3;
            line.isContainer = row.isContainer;
            // The count of items inside a container is filled only for containers actually
            // gathered.
            if (row.isContainer && known.count(row.objectId) != 0) {
                line.inside = static_cast<int32_t>(std::count_if(rows.begin(), rows.end(), [&](const ContentRow& r) {
                    return r.containerId == row.objectId && r.objectId != row.objectId;
                }));
            }
            summary.lines.push_back(std::move(line));
        }
        SummaryLine& line = summary.lines[at->second];
        ++line.stacks;
        line.total += row.count;
    }
    summary.perKind.assign(perKind.begin(), perKind.end());
    // Kinds with more things come first; ties go by SortKind.
    std::sort(summary.perKind.begin(), summary.perKind.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return SortKind(a.first) < SortKind(b.first);
    });
    // Lines order by sort kind, then name ignoring case, then larger total. The stable sort keeps
    // first-seen order for full ties.
    std::stable_sort(summary.lines.begin(), summary.lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
        if (SortKind(a.kind) != SortKind(b.kind)) return SortKind(a.kind) < SortKind(b.kind);
        const std::string lowerA = text::Lower(a.name);
        const std::string lowerB = text::Lower(b.name);
        if (lowerA != lowerB) return lowerA < lowerB;
        return a.total > b.total;
    });
    return summary;
}

}  // namespace ashen::data
