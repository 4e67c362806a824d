/*
 * Keeps a cache file of the address values, tied to an executable by its identity line, and one
 * run marker file per session whose leftover shows that an earlier session did not end as it
 * should. Reading turns the raw bytes into the lines a text-mode read would give, then checks the
 * tag, the identity and every name in table order before any value is handed back. Writing builds
 * the whole text with CR LF ends, writes it to a temporary file of this process and moves that
 * over the cache. The marker functions share the file-level path and flags below: MakeRunMarker
 * sets them, DeleteRunMarker and DeleteRunMarkerAtExit remove the file at most once, and
 * KeepRunMarker stops only the removal at exit.
 */
#include "core/game/address_cache.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log/log.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// The cache's first line must be exactly this; a cache with another tag is ignored as a whole.
constexpr const char* kCacheTag = "Tarnwick addresses 1";

// The marker of this session: its path, whether it was made, whether a crash
// keeps it.
std::string g_markerPath;
// Set even when the marker file could not be written, and cleared by whichever delete comes first,
// so that the file is deleted once.
bool g_markerMade = false;
bool g_markerKept = false;

// The file's text as a text-mode read sees it: CR LF becomes LF.
std::string TextModeLines(const std::string& raw) {
    std::string text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only a CR right before an LF is dropped; a lone CR stays. For example "a\r\r\nb" becomes
        // "a\r\nb".
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        text += raw[i];
    }
    return text;
}

// The next line from `at`, without its line feed; false at the end of the text.
bool NextLine(const std::string& text, size_t& at, std::string& line, bool& hadFeed) {
    // An empty text gives no line, and a text ending in a line feed gives no empty last line after
    // it; a last line without a feed sets hadFeed to false and moves `at` to the end.
    if (at >= text.size()) return false;
    const size_t feed = text.find('\n', at);
    hadFeed = feed != std::string::npos;
    const size_t end = hadFeed ? feed : text.size();
    line = text.substr(at, end - at);
    at = hadFeed ? feed + 1 : text.size();
    return true;
}

// Cuts at the first CR or LF, so a stray CR left by TextModeLines, or the rest of a marker's text,
// does not reach the comparison.
std::string CutAtLineEnd(const std::string& line) { return line.substr(0, line.find_first_of("\r\n")); }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A word of at most 255 characters, blanks, and a hexadecimal number (as
// "%255s %lx" reads them; the number must fit in 32 bits).
bool ScanNameLine(const std::string& line, std::string& name, uint32_t& value) {
    size_t i = 0;
    while (i < line.size() && IsSpace(line[i])) ++i;
    const size_t wordStart = i;
    while (i < line.size() && !IsSpace(line[i]) && i - wordStart < 255) ++i;
    if (i == wordStart) return false;
    name = line.substr(wordStart, i - wordStart);
    while (i < line.size() && IsSpace(line[i])) ++i;
    // "0x" is skipped only when a hex digit follows, so "name 0x" reads the 0 as the number (value
    // 0) and stops at the x.
    if (i + 1 < line.size() && line[i] == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X') && i + 2 < line.size() &&
        std::isxdigit(static_cast<unsigned char>(line[i + 2])))
        i += 2;
    uint64_t number = 0;
    size_t digits = 0;
    for (; i < line.size() && std::isxdigit(static_cast<unsigned char>(line[i])); ++i, ++digits) {
        const char c = line[i];
        // OR-ing 0x20 turns an upper-case letter into lower case, so 'F' and 'f' both give 15.
        const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        number = number * 16 + static_cast<uint64_t>(d);
        // Checked after each digit, so the sum never overflows: nine significant digits such as
        // "100000000" fail, while leading zeros as in "000000001" pass. Text after the number is
        // ignored.
        if (number > 0xFFFFFFFFull) return false;
    }
    if (digits == 0) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

std::string MarkerName(uint32_t processId) {
    return std::string(kMarkerPrefix) + std::to_string(processId) + kMarkerSuffix;
}

}  // namespace

// For example stamp 0x1A and base 0x400000 give "stamp 0000001A base 00400000 table " followed by
// the fingerprint, so a changed table also changes the identity line.
std::string AddressStampLine(uint32_t stamp, uint32_t base) {
    char line[64];
    std::snprintf(line, sizeof line, "stamp %08X base %08X table %08X", static_cast<unsigned>(stamp),
                  static_cast<unsigned>(base), static_cast<unsigned>(kTableFingerprint));
    return line;
}

bool ReadAddressCache(const std::string& folder, const std::string& identity, AddressValues& values) {
    std::string raw;
    // On a failed read, as on any failed check below, `values` is left as it was.
    if (platform::ReadWhole(folder + kCacheName, raw) != platform::kOk) return false;
    const std::string text = TextModeLines(raw);
    size_t at = 0;
    std::string line;
    bool hadFeed = false;
    // The tag line must end in a line feed; the identity and name lines may lack one.
    if (!NextLine(text, at, line, hadFeed) || !hadFeed || line != kCacheTag) return false;
    if (!NextLine(text, at, line, hadFeed) || CutAtLineEnd(line) != identity) return false;
    // Filled into a local copy so that `values` changes only when all lines pass. Lines after the
    // last name are ignored.
    AddressValues read{};
    for (size_t i = 0; i < kAddressCount; ++i) {
        std::string name;
        if (!NextLine(text, at, line, hadFeed) || !ScanNameLine(line, name, read[i]) || name != kAddressInfo[i].name)
            return false;
    }
    values = read;
    return true;
}

void WriteAddressCache(const std::string& folder, uint32_t processId, const std::string& identity,
                       const AddressValues& values) {
    // Line ends as a text-mode write on Windows makes them.
    std::string text = std::string(kCacheTag) + "\r\n" + identity + "\r\n";
    char line[300];
    for (size_t i = 0; i < kAddressCount; ++i) {
        // Every name in the table has no blank, so the whole name, slash included, reads back as
        // the single word ScanNameLine takes.
        std::snprintf(line, sizeof line, "%s %08X\r\n", kAddressInfo[i].name, static_cast<unsigned>(values[i]));
        text += line;
    }
    // The temporary name ends in ".tmp", not the marker suffix, so the marker listing never takes
    // it for a marker.
    const std::string temporary = folder + kMarkerPrefix + std::to_string(processId) + ".tmp";
    // When either step fails the temporary is deleted and the cache on disk stays as it was.
    if (platform::WriteWhole(temporary, text, false) != platform::kOk ||
        platform::MoveReplace(temporary, folder + kCacheName, false) != platform::kOk)
        platform::Delete(temporary);
}

bool FindLeftoverRunMarker(const std::string& folder, uint32_t processId, const std::string& executablePath,
                           const std::string& identity) {
    const size_t prefix = std::strlen(kMarkerPrefix), suffix = std::strlen(kMarkerSuffix);
    bool leftover = false;
    for (const std::string& name : platform::ListFolder(folder, std::string(kMarkerPrefix) + "*" + kMarkerSuffix)) {
        // A name no longer than prefix plus suffix carries no id and is neither read nor deleted.
        if (name.size() <= prefix + suffix) continue;
        uint64_t id = 0;
        for (size_t i = prefix; i < name.size() - suffix && name[i] >= '0' && name[i] <= '9'; ++i)
            id = id < 0xFFFFFFFFull ? id * 10 + static_cast<uint64_t>(name[i] - '0') : id;
        const std::string path = folder + name;
        // The marker of this very process is not spared here: it is judged by its content like any
        // other.
        if (id != processId && id <= 0xFFFFFFFFull) {
            std::string image;
            if (platform::RunningProcessImage(static_cast<uint32_t>(id), image) &&
                platform::SameName(image, executablePath))
                continue;  // a live game of the same executable
        }
        std::string raw;
        // A failed read leaves `raw` empty. Only the first line, within the first 256 bytes, is
        // compared; a match is kept as a leftover, anything else is deleted.
        platform::ReadWhole(path, raw);
        const std::string first = CutAtLineEnd(raw.substr(0, 256));
        if (first == identity)
            leftover = true;
        else
            platform::Delete(path);
    }
    // One error line, however many leftovers were found.
    if (leftover)
        log::Error(
            "the last session on this game executable with found addresses did not end as it should (it crashed, "
            "froze or was killed); the SDK stays inactive on it. A newer Tarnwick tries again, or remove the files "
            "%s*%s next to the game to try once more",
            kMarkerPrefix, kMarkerSuffix);
    return leftover;
}

void MakeRunMarker(const std::string& folder, uint32_t processId, const std::string& identity) {
    g_markerPath = folder + MarkerName(processId);
    // The identity plus CR LF is what FindLeftoverRunMarker compares a marker's first line with;
    // the write's result is ignored.
    platform::WriteWhole(g_markerPath, identity + "\r\n", false);
    g_markerMade = true;
}

void DeleteRunMarker() {
    if (!g_markerMade) return;
    // Cleared before the delete, so a second call does nothing. This path deletes even after
    // KeepRunMarker.
    g_markerMade = false;
    platform::Delete(g_markerPath);
}

void KeepRunMarker() { g_markerKept = true; }

void DeleteRunMarkerAtExit() {
    // Does nothing once DeleteRunMarker has run, or when a crash was noted.
    if (g_markerKept || !g_markerMade) return;
    g_markerMade = false;
    platform::Delete(g_markerPath);
}

namespace detail {
// A marker file already on disk stays there and is found by the next FindLeftoverRunMarker.
void ForgetRunMarker() {
    g_markerPath.clear();
    g_markerMade = false;
    g_markerKept = false;
}
}  // namespace detail

}  // namespace ashen::game
