// The byte-pattern search of the game's addresses: the pattern table, the
// matcher of one row, the scan of every name, and the checks of found values.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/game/addresses.h"
#include "core/game/image.h"

namespace ashen::game {

enum class PatternKind : uint16_t {
    Match = 0,            // the match's address + offset
    Absolute = 1,         // the word stored at match + offset
    CallTarget = 2,       // the target of the rel32 at match + offset
    VtableSlot = 3,       // slot `extra` of the method table whose address is at match + offset
    NameTable = 4,        // a table of pointers to the "|"-separated strings, + offset
    ClassVtable = 5,      // the method table of the class with that type-information name
    ClassVtableSlot = 6,  // slot `extra` of that method table
    NthCallSite = 7,      // call number `extra` of the named function, which has `offset` calls
};

struct AddressPattern {
    std::string_view text;
    PatternKind kind = PatternKind::Match;
    int16_t offset = 0;
    uint32_t extra = 0;
};

inline constexpr size_t kPatternCount = 336;

// The rows of every name, at the name's firstPattern. A row with empty text
// has no pattern written yet and never matches.
extern const std::array<AddressPattern, kPatternCount> kAddressPatterns;

enum MatchResult : int { kMatchFound = 0, kMatchNone = 1, kMatchSeveral = 2, kMatchUnusable = 3 };

struct ScanResult {
    uint32_t address = 0;  // the last hit
    uint32_t hits = 0;
    bool disagree = false;
};
using ScanResults = std::array<ScanResult, kAddressCount>;

int MatchPattern(const GameImage& image, const AddressPattern& pattern, uint32_t& address);

// Method tables of the class with that type-information name whose locator
// carries `subObjectOffset`; the first `room` go to `out`. Answers how many.
uint32_t FindClassVtables(const GameImage& image, std::string_view typeName, int32_t subObjectOffset,
                          uint32_t* out, uint32_t room);

// Scans every name with the given pattern table (the rows are found through
// kAddressInfo's firstPattern and patternCount).
void ScanAddressPatterns(const GameImage& image, ScanResults& results,
                         std::span<const AddressPattern> rows = kAddressPatterns);

void CheckAddressKinds(const GameImage& image, const AddressValues& values, AddressFailures& failures);
void CheckAddressLinks(const GameImage& image, const AddressValues& values, AddressFailures& failures);

// Positions in the first code section holding E8 whose displacement leads to
// `function`; the first `room` go to `out`. Answers the count.
uint32_t CountCallsTo(const GameImage& image, uint32_t function, uint32_t* out, uint32_t room);

}  // namespace ashen::game
