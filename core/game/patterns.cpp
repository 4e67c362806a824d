/*
 * Finds addresses in a loaded game image and tests them. Each address name owns a run of pattern
 * rows; ScanAddressPatterns matches every row, by byte patterns in the first code section, by
 * tables of string pointers outside code, or by class method tables reached from type names, then
 * in a second pass resolves call-site rows from the first pass's results. NoteHit keeps the last
 * address found for a name and marks the name when its rows disagree. CheckAddressKinds and
 * CheckAddressLinks then test the chosen values for the section they lie in and for the bytes
 * expected at them, recording each failure by name.
 */
#include "core/game/patterns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ashen::game {

namespace {

constexpr size_t kMaxTokens = 96;
constexpr size_t kMaxNameParts = 16;
constexpr uint32_t kMaxPlaces = 4;
constexpr uint32_t kMaxLocators = 4;
constexpr uint32_t kMaxTablesPerLocator = 2;
constexpr uint32_t kRememberedFunctions = 16;
constexpr uint32_t kNotedCalls = 32;

// value and known run in parallel over the first length tokens; an unknown token's value is 0 and
// is never compared.
struct ParsedPattern {
    uint8_t value[kMaxTokens];
    bool known[kMaxTokens];
    size_t length = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParsePattern(std::string_view text, ParsedPattern& out) {
    out.length = 0;
    bool anyKnown = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || out.length == kMaxTokens) return false;
        const char a = text[i], b = text[i + 1];
        if (a == '?') {
            if (b != '?') return false;
            out.value[out.length] = 0;
            out.known[out.length] = false;
        } else {
            const int hi = HexDigit(a), lo = HexDigit(b);
            if (hi < 0 || lo < 0) return false;
            out.value[out.length] = static_cast<uint8_t>(hi * 16 + lo);
            out.known[out.length] = true;
            anyKnown = true;
        }
        ++out.length;
        i += 2;
    }
    return anyKnown;
}

int MatchBytes(const GameImage& image, const AddressPattern& pattern, uint32_t& address) {
    ParsedPattern p;
    if (!ParsePattern(pattern.text, p)) return kMatchUnusable;

    // The longest run of known bytes; its rarest byte (or its first) anchors the search.
    size_t runStart = 0, runLength = 0;
    for (size_t i = 0; i < p.length;) {
        if (!p.known[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < p.length && p.known[j]) ++j;
        if (j - i > runLength) {
            runStart = i;
            runLength = j - i;
        }
        i = j;
    }
    size_t anchor = runStart;
    // With a 256-entry byte histogram of the image, the anchor moves to the run's least frequent
    // byte so that memchr stops at fewer candidates; ties keep the earlier byte. Without a
    // histogram, or with a run of one, the run's first byte anchors.
    if (image.byteCounts.size() == 256 && runLength > 1) {
        for (size_t i = runStart + 1; i < runStart + runLength; ++i)
            if (image.byteCounts[p.value[i]] < image.byteCounts[p.value[anchor]]) anchor = i;
    }

    const ImageSection* code = image.FirstCode();
    if (!code) return kMatchUnusable;
    const uint32_t sectionLength = code->end - code->start;
    // A pattern longer than the section cannot match anywhere in it.
    if (p.length > sectionLength) return kMatchNone;

    const uint8_t* section = image.bytes + (code->start - image.base);
    // Places where the pattern may start: 0 .. sectionLength - length.
    const size_t lastStart = sectionLength - p.length;
    const uint8_t anchorByte = p.value[anchor];
    uint32_t match = 0;
    bool found = false;
    const uint8_t* from = section + anchor;
    // Seeking the anchor byte only from section + anchor up to section + anchor + lastStart keeps
    // every candidate start inside the section. With a 100-byte section, a 10-token pattern and
    // anchor 3, anchor bytes are sought at offsets 3 to 93, giving starts 0 to 90.
    const uint8_t* limit = section + anchor + lastStart + 1;
    while (from < limit) {
        const void* hit = std::memchr(from, anchorByte, static_cast<size_t>(limit - from));
        if (!hit) break;
        const uint8_t* at = static_cast<const uint8_t*>(hit);
        const uint8_t* start = at - anchor;
        // The whole run is compared in one memcmp before the per-byte check of the other known
        // tokens.
        bool same = std::memcmp(start + runStart, p.value + runStart, runLength) == 0;
        for (size_t i = 0; same && i < p.length; ++i)
            if (p.known[i] && start[i] != p.value[i]) same = false;
        if (same) {
            // The search never stops at the first match: a second one returns kMatchSeveral at
            // once.
            if (found) return kMatchSeveral;
            found = true;
            match = code->start + static_cast<uint32_t>(start - section);
        }
        from = at + 1;
    }
    if (!found) return kMatchNone;

    // The offset is sign-extended before the add, so a negative offset reaches back before the
    // match.
    const uint32_t u = match + static_cast<uint32_t>(static_cast<int32_t>(pattern.offset));
    uint32_t word = 0;
    switch (pattern.kind) {
        case PatternKind::Match: address = u; return kMatchFound;
        case PatternKind::Absolute:
            if (!image.Read32(u, word)) return kMatchUnusable;
            address = word;
            return kMatchFound;
        // u holds a relative displacement measured from its own end: displacement 0x10 at 0x401001
        // gives 0x401001 + 4 + 0x10 = 0x401015.
        case PatternKind::CallTarget:
            if (!image.Read32(u, word)) return kMatchUnusable;
            address = u + 4 + word;
            return kMatchFound;
        // The word at u is a table's address; the result is its word number extra.
        case PatternKind::VtableSlot: {
            uint32_t slot = 0;
            if (!image.Read32(u, word) || !image.Read32(word + 4 * pattern.extra, slot)) return kMatchUnusable;
            address = slot;
            return kMatchFound;
        }
        default: return kMatchUnusable;
    }
}

// Whether a zero-terminated copy of `text` stands at `address`.
bool TextAt(const GameImage& image, uint32_t address, std::string_view text) {
    // Keeps the + 1 below from wrapping a 32-bit length.
    if (text.size() >= 0xFFFFFFFFu) return false;
    const uint32_t length = static_cast<uint32_t>(text.size()) + 1;
    if (!image.Readable(address, length)) return false;
    const uint8_t* p = image.bytes + (address - image.base);
    // The terminating zero is required, so a longer string that merely begins with text does not
    // match.
    return std::memcmp(p, text.data(), text.size()) == 0 && p[text.size()] == 0;
}

// The text is split on '|' into at most 16 names; parts past the sixteenth are ignored. A match is
// a 4-aligned run of words in a non-code section, one per name in order, each pointing at that
// exact zero-terminated name; "a|b" needs two adjacent pointers. Empty text never matches.
int MatchNameTable(const GameImage& image, const AddressPattern& pattern, uint32_t& address) {
    std::vector<std::string_view> parts;
    if (pattern.text.empty()) return kMatchNone;
    size_t from = 0;
    while (parts.size() < kMaxNameParts) {
        const size_t bar = pattern.text.find('|', from);
        parts.push_back(pattern.text.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    const uint64_t span = 4ull * parts.size();
    bool found = false;
    uint32_t table = 0;
    for (uint32_t s = 0; s < image.sectionCount; ++s) {
        const ImageSection& section = image.sections[s];
        if (section.code) continue;
        // The start is rounded up to a multiple of 4 (0x1002 becomes 0x1004); 64-bit arithmetic
        // keeps p + span from wrapping near the top of the 32-bit space.
        for (uint64_t p = (static_cast<uint64_t>(section.start) + 3) & ~3ull; p + span <= section.end; p += 4) {
            bool all = true;
            for (size_t i = 0; all && i < parts.size(); ++i) {
                uint32_t target = 0;
                all = image.Read32(static_cast<uint32_t>(p + 4 * i), target) && TextAt(image, target, parts[i]);
            }
            if (!all) continue;
            // Two tables found anywhere in the image give kMatchSeveral.
            if (found) return kMatchSeveral;
            found = true;
            table = static_cast<uint32_t>(p);
        }
    }
    if (!found) return kMatchNone;
    address = table + static_cast<uint32_t>(static_cast<int32_t>(pattern.offset));
    return kMatchFound;
}

// Calls `visit` with each 4-aligned address of the read-only data sections
// and the word there, until it answers false.
template <typename Visit>
void WalkReadOnlyWords(const GameImage& image, Visit visit) {
    for (uint32_t s = 0; s < image.sectionCount; ++s) {
        const ImageSection& section = image.sections[s];
        if (section.code || section.writable) continue;
        for (uint64_t q = (static_cast<uint64_t>(section.start) + 3) & ~3ull; q + 4 <= section.end; q += 4) {
            uint32_t word = 0;
            // A failed read ends only this section's walk; later sections are still visited.
            if (!image.Read32(static_cast<uint32_t>(q), word)) break;
            if (!visit(static_cast<uint32_t>(q), word)) return;
        }
    }
}

// One function's call sites as counted by CountCallsTo; count may exceed the 32 sites stored.
struct CallList {
    uint32_t function = 0;
    uint32_t count = 0;
    uint32_t calls[kNotedCalls] = {};
};

}  // namespace

// Every E8 byte of the first code section is tried, not only instruction starts, reading the next
// four bytes as a displacement. The return is the full count, which may exceed room; only the
// first room sites are stored.
uint32_t CountCallsTo(const GameImage& image, uint32_t function, uint32_t* out, uint32_t room) {
    const ImageSection* code = image.FirstCode();
    if (!code || code->end - code->start < 5) return 0;
    const uint8_t* section = image.bytes + (code->start - image.base);
    // end stops four bytes short, so the displacement read at at + 1 stays inside the section.
    const uint8_t* end = section + (code->end - code->start) - 4;
    uint32_t count = 0;
    for (const uint8_t* from = section; from < end;) {
        const void* hit = std::memchr(from, 0xE8, static_cast<size_t>(end - from));
        if (!hit) break;
        const uint8_t* at = static_cast<const uint8_t*>(hit);
        uint32_t displacement;
        std::memcpy(&displacement, at + 1, 4);
        const uint32_t position = code->start + static_cast<uint32_t>(at - section);
        // Unsigned wrap handles backward calls: at 0x401000 a displacement of 0xFFFFFFF0 leads to
        // 0x401005 - 0x10 = 0x400FF5.
        if (position + 5 + displacement == function) {
            if (count < room) out[count] = position;
            ++count;
        }
        from = at + 1;
    }
    return count;
}

// Three steps: up to four places where the name stands zero-terminated outside code; for each, up
// to four locators in read-only data that name the descriptor 8 bytes before it, with signature 0
// and the given subobject offset; for each locator, up to two words pointing at it, the table
// starting 4 bytes after each. The return may exceed room; only the first room tables are stored.
uint32_t FindClassVtables(const GameImage& image, std::string_view typeName, int32_t subObjectOffset,
                          uint32_t* out, uint32_t room) {
    if (typeName.empty()) return 0;
    // 1. Where the name stands, zero-terminated, outside code.
    uint32_t places[kMaxPlaces];
    uint32_t placeCount = 0;
    for (uint32_t s = 0; s < image.sectionCount && placeCount < kMaxPlaces; ++s) {
        const ImageSection& section = image.sections[s];
        if (section.code) continue;
        const uint8_t* begin = image.bytes + (section.start - image.base);
        const uint8_t* end = image.bytes + (section.end - image.base);
        for (const uint8_t* from = begin; from < end && placeCount < kMaxPlaces;) {
            const void* hit = std::memchr(from, typeName[0], static_cast<size_t>(end - from));
            if (!hit) break;
            const uint8_t* at = static_cast<const uint8_t*>(hit);
            const uint32_t address = section.start + static_cast<uint32_t>(at - begin);
            // The length test leaves room for the terminator before TextAt is asked.
            if (static_cast<size_t>(end - at) > typeName.size() && TextAt(image, address, typeName))
                places[placeCount++] = address;
            from = at + 1;
        }
    }

    uint32_t count = 0;
    for (uint32_t i = 0; i < placeCount; ++i) {
        // 2. Complete-object locators that name the type descriptor.
        const uint32_t descriptor = places[i] - 8;
        uint32_t locators[kMaxLocators];
        uint32_t locatorCount = 0;
        WalkReadOnlyWords(image, [&](uint32_t q, uint32_t word) {
            uint32_t signature = 1, offset = 0;
            // Word q is the locator's descriptor field, 12 bytes into it; the locator's first word
            // must be 0 and its second the subobject offset, compared as uint32_t so a negative
            // offset matches its two's-complement form.
            if (word == descriptor && image.Read32(q - 12, signature) && signature == 0 &&
                image.Read32(q - 8, offset) && offset == static_cast<uint32_t>(subObjectOffset))
                locators[locatorCount++] = q - 12;
            // Stopping at four locators also keeps locators from overflowing.
            return locatorCount < kMaxLocators;
        });
        // 3. Method tables: the word before each one points to its locator.
        for (uint32_t l = 0; l < locatorCount; ++l) {
            uint32_t taken = 0;
            WalkReadOnlyWords(image, [&](uint32_t q, uint32_t word) {
                if (word == locators[l]) {
                    if (count < room) out[count] = q + 4;
                    ++count;
                    ++taken;
                }
                // Each locator's walk ends after two tables.
                return taken < kMaxTablesPerLocator;
            });
        }
    }
    return count;
}

int MatchPattern(const GameImage& image, const AddressPattern& pattern, uint32_t& address) {
    switch (pattern.kind) {
        case PatternKind::Match:
        case PatternKind::Absolute:
        case PatternKind::CallTarget:
        case PatternKind::VtableSlot: return MatchBytes(image, pattern, address);
        case PatternKind::NameTable: return MatchNameTable(image, pattern, address);
        case PatternKind::ClassVtable:
        case PatternKind::ClassVtableSlot: {
            uint32_t tables[2];
            // Room for two tables is enough to tell one from several; pattern.offset is the
            // subobject offset here.
            const uint32_t n = FindClassVtables(image, pattern.text, pattern.offset, tables, 2);
            if (n == 0) return kMatchNone;
            if (n > 1) return kMatchSeveral;
            if (pattern.kind == PatternKind::ClassVtable) {
                address = tables[0];
                return kMatchFound;
            }
            uint32_t slot = 0;
            // The slot is word number extra of the single table.
            if (!image.Read32(tables[0] + 4 * pattern.extra, slot)) return kMatchUnusable;
            address = slot;
            return kMatchFound;
        }
        default: return kMatchUnusable;
    }
}

namespace {

// The latest address is kept; disagree is set once any two hits differ and is never cleared within
// a scan.
void NoteHit(ScanResult& result, uint32_t address) {
    if (result.hits > 0 && result.address != address) result.disagree = true;
    result.address = address;
    ++result.hits;
}

}  // namespace

// Results are cleared first. rowsOf gives a name's rows from kAddressInfo, clipped to the rows
// passed in, and empty when its first row lies beyond them.
void ScanAddressPatterns(const GameImage& image, ScanResults& results, std::span<const AddressPattern> rows) {
    results = ScanResults{};
    auto rowsOf = [&](size_t name) {
        const AddressInfo& info = kAddressInfo[name];
        const size_t first = info.firstPattern;
        if (first >= rows.size()) return std::span<const AddressPattern>{};
        return rows.subspan(first, std::min<size_t>(info.patternCount, rows.size() - first));
    };

    for (size_t name = 0; name < kAddressCount; ++name) {
        for (const AddressPattern& row : rowsOf(name)) {
            uint32_t address = 0;
            if (MatchPattern(image, row, address) == kMatchFound) NoteHit(results[name], address);
        }
    }

    // NthCallSite rows find no match in the first pass; they read another name's first-pass
    // result, named by their text, so they run after it, skipping names with no hit or with
    // disagreeing hits.
    const ScanResults first = results;
    std::vector<CallList> remembered;
    for (size_t name = 0; name < kAddressCount; ++name) {
        for (const AddressPattern& row : rowsOf(name)) {
            if (row.kind != PatternKind::NthCallSite) continue;
            const int function = AddressIndex(std::string(row.text));
            if (function < 0 || first[function].hits == 0 || first[function].disagree) continue;
            const uint32_t target = first[function].address;
            const CallList* calls = nullptr;
            // Call lists are counted once per target and kept; after 16 targets, rows needing a
            // new one are skipped.
            for (const CallList& list : remembered)
                if (list.function == target) calls = &list;
            if (!calls) {
                if (remembered.size() == kRememberedFunctions) continue;
                CallList list;
                list.function = target;
                list.count = CountCallsTo(image, target, list.calls, kNotedCalls);
                remembered.push_back(list);
                calls = &remembered.back();
            }
            // A row matches only when the target is called exactly offset times and extra indexes
            // a stored site: offset 3 and extra 1 pick the second of exactly three calls.
            if (row.offset >= 0 && calls->count == static_cast<uint32_t>(row.offset) && row.extra < kNotedCalls &&
                row.extra < calls->count)
                NoteHit(results[name], calls->calls[row.extra]);
        }
    }
}

void CheckAddressKinds(const GameImage& image, const AddressValues& values, AddressFailures& failures) {
    for (size_t name = 0; name < kAddressCount; ++name) {
        const uint32_t v = values[name];
        // A zero value is not checked.
        if (v == 0) continue;
        const ImageSection* section = image.SectionOf(v);
        bool ok = section != nullptr && image.Readable(v, 4);
        if (ok) {
            switch (kAddressInfo[name].kind) {
                case AddressKind::Function: {
                    // An unreadable byte counts as 0, which matches none of the three accepted
                    // bytes.
                    const uint8_t before = image.Readable(v - 1, 1) ? image.ByteAt(v - 1) : 0;
                    // A function must lie in code and either be 16-aligned or follow a 0xCC, 0x90
                    // or 0xC3 byte.
                    ok = section->code && (v % 16 == 0 || before == 0xCC || before == 0x90 || before == 0xC3);
                    break;
                }
                case AddressKind::Site: ok = section->code; break;
                case AddressKind::Pointer: ok = !section->code && section->writable; break;
                case AddressKind::Table: ok = !section->code; break;
            }
        }
        if (!ok) NoteAddressFailure(failures, static_cast<uint32_t>(name), "it is not in the part of the game where it belongs");
    }
}

namespace {

// True only for an E8 byte at site whose displacement, measured from site + 5, leads to target.
bool CallsTo(const GameImage& image, uint32_t site, uint32_t target) {
    uint32_t displacement = 0;
    if (!image.Readable(site, 5) || image.ByteAt(site) != 0xE8 || !image.Read32(site + 1, displacement)) return false;
    return site + 5 + displacement == target;
}

bool BytesAt(const GameImage& image, uint32_t address, const uint8_t* bytes, uint32_t length) {
    return image.Readable(address, length) && std::memcmp(image.bytes + (address - image.base), bytes, length) == 0;
}

void CheckCall(const GameImage& image, const AddressValues& values, const char* site, const char* target,
               AddressFailures& failures) {
    const uint32_t s = ValueOf(values, site), t = ValueOf(values, target);
    // A pair with either value unknown is not checked.
    if (s == 0 || t == 0) return;
    if (!CallsTo(image, s, t))
        NoteAddressFailure(failures, static_cast<uint32_t>(AddressIndex(site)), "it is not a call to what it is said to call");
}

}  // namespace

void CheckAddressLinks(const GameImage& image, const AddressValues& values, AddressFailures& failures) {
    CheckCall(image, values, "callClientUpdate", "fnClientUpdate", failures);
    CheckCall(image, values, "callHandlePacket", "fnHandlePacket", failures);
    CheckCall(image, values, "callModalPump", "fnModalPump", failures);
    // Each of callsFlush[0] to callsFlush[7] must call fnComputeOutChecksum.
    for (int i = 0; i < 8; ++i) {
        char site[32];
        std::snprintf(site, sizeof site, "callsFlush[%d]", i);
        CheckCall(image, values, site, "fnComputeOutChecksum", failures);
    }

    static const uint8_t kMessageStore[6] = {0x89, 0xB2, 0xDC, 0x00, 0x04, 0x00};
    const uint32_t mid = ValueOf(values, "midMessageBegin");
    // The six bytes must stand unchanged at midMessageBegin.
    if (mid != 0 && !BytesAt(image, mid, kMessageStore, 6))
        NoteAddressFailure(failures, static_cast<uint32_t>(AddressIndex("midMessageBegin")),
                           "it does not hold the instruction the hook copies");

    const uint32_t move = ValueOf(values, "midSendMove"), client = ValueOf(values, "pClient");
    if (move != 0 && client != 0) {
        // The expected six bytes are 8B 35 followed by pClient's value in the host's byte order.
        uint8_t read[6] = {0x8B, 0x35};
        std::memcpy(read + 2, &client, 4);
        if (!BytesAt(image, move, read, 6))
            NoteAddressFailure(failures, static_cast<uint32_t>(AddressIndex("midSendMove")), "it does not read the client");
    }
}

}  // namespace ashen::game
