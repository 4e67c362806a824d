/*
 * Decodes the plain Feats table: the feats with their requirements, then the groups whose entries
 * list feat ids. Decode fills new vectors and moves them into the table only after the last check,
 * so any failure leaves it cleared and not loaded. The feat ids read in the first part are what
 * the group entries are checked against.
 */
#include "core/data/feat_table.h"

#include <algorithm>
#include <utility>

namespace ashen::data {

namespace {

// Fewest bytes per feat (id, two text lengths, four words, requirement count), per requirement,
// per group and per group entry, handed to ReadCount.
constexpr size_t kFeatBytes = 32;
constexpr size_t kRequirementBytes = 8;
constexpr size_t kGroupBytes = 8;
constexpr size_t kGroupEntryBytes = 12;

// A u32 length and that many bytes; the text ends at the first zero.
bool ReadCounted(TableReader& in, std::string& text) {
    uint32_t length = 0;
    if (!in.ReadCount(1, length)) return false;
    text = in.ReadText(length);
    return in.Ok();
}

}  // namespace

bool FeatTable::Load(const std::string& path) { return LoadTable(*this, path); }

void FeatTable::Clear() {
    loaded = false;
    Release(feats);
    Release(groups);
}

bool FeatTable::Decode(std::string_view bytes) {
    Clear();
    TableReader in = TableReader::Plain(bytes);

    uint32_t count = 0;
    if (!in.ReadCount(kFeatBytes, count)) return false;
    std::vector<Feat> newFeats(count);
    std::vector<int32_t> featIds;
    featIds.reserve(count);
    for (Feat& feat : newFeats) {
        feat.id = in.ReadI32();
        // Name, then description, each as a counted text.
        if (!ReadCounted(in, feat.name) || !ReadCounted(in, feat.description)) return false;
        feat.valueA = in.ReadI32();
        feat.maximumPoints = in.ReadI32();
        feat.valueB = in.ReadI32();
        feat.passive = in.ReadU32() != 0;
        // One Ok check covers the five reads above; a negative id rejects the table.
        if (!in.Ok() || feat.id < 0) return false;
        featIds.push_back(feat.id);
        uint32_t requirements = 0;
        if (!in.ReadCount(kRequirementBytes, requirements)) return false;
        feat.requirements.resize(requirements);
        for (FeatRequirement& requirement : feat.requirements) {
            requirement.feat = in.ReadI32();
            requirement.points = in.ReadI32();
        }
        // Requirement ids are not looked up among the feats.
        if (!in.Ok()) return false;
    }
    // Feat ids must be distinct before any group is read.
    if (!AllDistinct(featIds)) return false;

    if (!in.ReadCount(kGroupBytes, count)) return false;
    std::vector<FeatGroup> newGroups(count);
    std::vector<int32_t> keys;
    keys.reserve(count);
    for (FeatGroup& group : newGroups) {
        group.key = in.ReadI32();
        if (!in.Ok() || group.key < 0) return false;
        keys.push_back(group.key);
        uint32_t entries = 0;
        if (!in.ReadCount(kGroupEntryBytes, entries)) return false;
        group.entries.resize(entries);
        for (FeatGroupEntry& entry : group.entries) {
            entry.a = in.ReadI32();
            entry.b = in.ReadI32();
            uint32_t ids = 0;
            if (!in.ReadCount(4, ids)) return false;
            entry.feats.resize(ids);
            for (int32_t& feat : entry.feats) {
                feat = in.ReadI32();
                if (!in.Ok() || !std::binary_search(featIds.begin(), featIds.end(), feat)) return false;
            }
        }
    }
    // Group keys must be distinct, and no bytes may follow the last group.
    if (!AllDistinct(keys) || !in.AtEnd()) return false;

    feats = std::move(newFeats);
    groups = std::move(newGroups);
    loaded = true;
    return true;
}

const FeatTable& Feats() {
    static FeatTable table;
    return Refreshed(table, kFeatsTable);
}

// Linear search in table order, first match returned.
const FeatGroup* FindById(const std::vector<FeatGroup>& groups, int32_t key) {
    for (const FeatGroup& group : groups)
        if (group.key == key) return &group;
    return nullptr;
}

}  // namespace ashen::data
