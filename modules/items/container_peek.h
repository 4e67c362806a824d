// ContainerPeek: what is inside a bag in an open container window, or a vault
// or crate standing in the world, in a tooltip next to the mouse before it is
// opened. Bags are known from their windows open in this login (remembered
// once a second); world containers from the Vaults store.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/data/contents.h"
#include "learned/vaults.h"

namespace container_peek {

inline constexpr uint64_t kRememberEveryMs = 1000;
inline constexpr uint64_t kRebuildMs = 400;
inline constexpr size_t kMostLines = 40;
// A world container's row older than this may hold something else by now.
inline constexpr int64_t kOldRowSeconds = 604800;

// ---- which container and when

// The world containers that are shown even without a Vaults row.
bool WorldContainerType(int32_t typeId);
// 2 for the vault types 4862 and 8018, 1 for the guild's vaults (6581, 8019,
// 8020), 0 for any other type.
int32_t VaultType(int32_t typeId);

// The hover: which container the mouse rests on, since when, and when the
// tooltip's content was last built.
struct Hover {
    uint32_t id = 0;
    uint64_t since = 0;
    bool built = false;
    uint64_t builtAt = 0;
};
enum class Show { Nothing, Build, Again };
// One frame with the mouse on container `id` (0: none) at `now`: whether the
// tooltip shows nothing, is built afresh, or shows its last content again.
Show StepHover(Hover& hover, uint32_t id, uint64_t now, int32_t delayMs);
// Every thing is listed: with `list` on, once Shift is held or the mouse
// rested the longer of the two waits.
bool ListMode(bool list, bool shift, uint64_t rested, int32_t listMs, int32_t delayMs);

// ---- the content

struct Content {
    std::string title;
    int32_t cells = -1;
    bool known = false;
    std::string age;
    std::string note;
    std::string secondNote;
    int64_t worth = 0;  // as the game lists it, in gold
    ashen::data::ContentSummary summary;
};

// A vault row's things as the rows of one container (-1) holding its
// top-level containers (-2, -3 ... by name), with the ids whose contents are
// known and the listed worth of everything (value times count).
struct VaultRows {
    std::vector<ashen::data::ContentRow> rows;
    std::set<int32_t> known;
    int64_t worth = 0;
};
VaultRows RowsOfVault(const std::vector<vaults::Thing>& things);

// The content of a world container: its name (and label), from its row
// when there is one (`row` may be null).
Content WorldContent(const std::string& name, int32_t typeId, const vaults::Vault* row, const std::string& character,
                     int64_t now);
// "As it was when last open, " and the age of remembered contents.
std::string BagAge(uint64_t ms);
// "Seen 3 days ago by you." and the warning when the row is a week old.
std::string SeenLine(const vaults::Vault& row, const std::string& character, int64_t now);

// "Holds 3 of 20 cells:", "Empty: 20 cells free.", "Holds 1 cell:", "Empty.".
std::string HoldsLine(int32_t things, int32_t cells);
// The second column of a listed line: the count, stacks, or a container's
// "not looked into", "empty", "holds N"; empty for a single thing.
std::string CountText(const ashen::data::SummaryLine& line);

// ---- where it goes

struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};
struct Placement {
    float x = 0;
    float y = 0;
    bool above = false;  // y is the tooltip's bottom
};
// Below the mouse (clear of the client's window in front when it lies
// there), else above it when it would leave the display; held on the display.
Placement PlaceTooltip(float mouseX, float mouseY, float width, float height, float displayWidth,
                       float displayHeight, const Rect* front);

}  // namespace container_peek
