/*
 * Reads and writes the settings text format. ParseIni reads a whole file, retrying while it exists
 * but cannot be read, and passes the text to ParseIniText. ParseIniText walks it line by line,
 * tracking the current heading, and fills the sections. The Write functions append the normalised
 * form, dropping NUL bytes so that the reader never rejects what was written.
 */
#include "core/settings/ini.h"

#include <algorithm>

#include <cstring>
#include <string_view>

#include "core/platform/platform.h"

namespace ashen::settings {

namespace {

// Six attempts with a 40 ms sleep after each of the first five failures give the 200 ms that
// ParseIni promises.
constexpr int kOpenAttempts = 6;
constexpr uint32_t kRetryMs = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view part) {
    size_t from = 0, to = part.size();
    while (from < to && IsBlank(part[from])) ++from;
    while (to > from && IsBlank(part[to - 1])) --to;
    return part.substr(from, to - from);
}

// Sets the key, cheaply when keys come in order as written files have them.
void SetKey(KeyValues& keys, std::string_view key, std::string_view value) {
    // Appending with an end hint is cheap only when the key sorts after the last one; otherwise
    // insert_or_assign runs, so for a duplicate key the later line's value wins.
    if (keys.empty() || std::string_view(keys.rbegin()->first) < key) {
        keys.emplace_hint(keys.end(), std::string(key), std::string(value));
        return;
    }
    keys.insert_or_assign(std::string(key), std::string(value));
}

}  // namespace

std::string TrimmedPart(const std::string& text, size_t from, size_t to) {
    if (to > text.size()) to = text.size();
    if (from >= to) return {};
    return std::string(Trimmed(std::string_view(text).substr(from, to - from)));
}

int ParseIniText(const std::string& text, Sections& sections) {
    sections.clear();
    // One NUL byte anywhere rejects the whole text before any line is looked at.
    if (std::memchr(text.data(), '\0', text.size())) return kIniSenseless;

    std::string current;  // the section that key lines go to
    KeyValues* keys = nullptr;
    bool understood = false, unrecognised = false;
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size()) {
        const void* lf = std::memchr(all.data() + start, '\n', all.size() - start);
        const size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - all.data()) : all.size();
        const std::string_view line = Trimmed(all.substr(start, end - start));
        // When no LF is left, end is the size, so start passes it and the loop stops.
        start = end + 1;

        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // "[]" names the section with the empty name.
        if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
            current.assign(line.substr(1, line.size() - 2));
            keys = nullptr;  // the section exists only once a key line follows
            understood = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            unrecognised = true;
            continue;
        }
        // Key lines before any heading go to the section named "".
        if (!keys) keys = &sections[current];
        SetKey(*keys, Trimmed(line.substr(0, equals)), Trimmed(line.substr(equals + 1)));
        understood = true;
    }
    // Only text made entirely of unrecognised lines is senseless. Empty text, or text holding only
    // comments, reads as kIniRead with no sections.
    if (!understood && unrecognised) {
        sections.clear();
        return kIniSenseless;
    }
    return kIniRead;
}

int ParseIni(const std::string& path, Sections& sections, files::SeenFiles* seen) {
    sections.clear();
    files::SeenFile file = seen ? files::Before(path) : files::SeenFile();
    // Every return path goes through saw, so the file is recorded in `seen` whatever the result.
    const auto saw = [seen, &file](int result) {
        if (seen) seen->push_back(std::move(file));
        return result;
    };
    std::string text;
    // One allocation for the whole text (ReadWhole keeps the capacity).
    const uint64_t size = seen ? file.stamp.size : static_cast<uint64_t>(std::max<int64_t>(platform::FileSize(path), 0));
    // Sizes of 2^31 or more are not reserved; the read then grows the string itself.
    if (size > 0 && size < (uint64_t{1} << 31)) text.reserve(static_cast<size_t>(size));
    for (int attempt = 1;; ++attempt) {
        if (platform::ReadWhole(path, text) == platform::kOk) break;
        // A folder at the path counts as existing, so it is retried and ends as kIniUnreadable
        // rather than kIniAbsent.
        const bool exists = platform::FileExists(path) || platform::FolderExists(path);
        if (!exists) {
            files::Missed(file);
            return saw(kIniAbsent);
        }
        if (attempt == kOpenAttempts) return saw(kIniUnreadable);
        platform::SleepMs(kRetryMs);
    }
    if (seen) files::Saw(file, text);
    return saw(ParseIniText(text, sections));
}

namespace {

// A NUL byte would make the whole file senseless to the reader: it is left out.
void AppendWithoutNul(std::string& text, const std::string& part) {
    size_t from = 0;
    // "a\0b" is appended as "ab".
    for (size_t nul; (nul = part.find('\0', from)) != std::string::npos; from = nul + 1) text.append(part, from, nul - from);
    text.append(part, from, std::string::npos);
}

}  // namespace

void WriteHeading(std::string& text, const std::string& name) {
    text += '[';
    AppendWithoutNul(text, name);
    text += "]\r\n";
}

void WriteKeyLine(std::string& text, const std::string& key, const std::string& value) {
    AppendWithoutNul(text, key);
    text += " = ";
    AppendWithoutNul(text, value);
    text += "\r\n";
}

void WriteSection(std::string& text, const std::string& name, const KeyValues& keys) {
    WriteHeading(text, name);
    for (const auto& [key, value] : keys) WriteKeyLine(text, key, value);
    text += kSectionEnd;
}

}  // namespace ashen::settings
