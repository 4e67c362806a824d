#include "core/update/build_identity.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "build_identity_values.h"
#include "core/platform/platform.h"

namespace ashen::internal {

namespace {

constexpr size_t kPiece = 1u << 20;
// The longest a marker may be, from its prefix to its closing bar.
constexpr size_t kMarkerSpan = 96;
// What stays in the buffer after a piece: a marker that begins there is
// looked at once the next piece has come in.
constexpr size_t kKept = kMarkerSpan - 1;
constexpr size_t kPrefixLength = sizeof("Tarnwick|build|") - 1;
constexpr char kFormerPrefix[] = "Quillmere|build|";
constexpr int kNoTestNumber = INT_MIN;
std::atomic<int> g_testNumber{kNoTestNumber};

static_assert(sizeof(identity::kMarker) > kPrefixLength, "the marker begins with its prefix");

// atoi's reading, without its overflow.
int DecimalValue(const char* begin, const char* end) {
    std::string text(begin, end);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// The marker that begins with the prefix at `at`, when both of its bars
// stand before `end` and within the marker's span.
bool MarkerAt(const char* at, const char* end, size_t length, int& number, std::string& commit) {
    const char* limit = at + std::min<size_t>(kMarkerSpan, static_cast<size_t>(end - at));
    const char* first = std::find(at + length, limit, '|');
    if (first == limit) return false;
    const char* second = std::find(first + 1, limit, '|');
    if (second == limit) return false;
    number = DecimalValue(at + length, first);
    commit.assign(first + 1, second);
    return true;
}

// Looks at each position in [0, stop) of the `held` bytes of `data`.
bool SearchPositions(const char* data, size_t held, size_t stop, const char* prefix, size_t length, int& number,
                     std::string& commit) {
    const char* end = data + held;
    for (size_t at = 0; at < stop && at + length <= held; ++at) {
        if (data[at] != prefix[0] || std::memcmp(data + at, prefix, length) != 0) continue;
        if (MarkerAt(data + at, end, length, number, commit)) return true;
    }
    return false;
}

}  // namespace

int BuildNumber() {
    const int number = g_testNumber.load();
    return number == kNoTestNumber ? identity::kNumber : number;
}
const char* BuildCommit() { return identity::kCommit; }
const char* BuildTime() { return identity::kTime; }

std::string BuildText() {
    char text[96];
    std::snprintf(text, sizeof text, "build %d (%s, %s)", BuildNumber(), BuildCommit(), BuildTime());
    return text;
}

const char* BuildMarker() { return identity::kMarker; }
const char* MarkerPrefix() { return identity::kMarker; }
size_t MarkerPrefixLength() { return kPrefixLength; }

bool FindMarker(const std::string& path, int& number, std::string& commit, const char* prefix, size_t length) {
    if (!prefix || length == 0 || length >= kMarkerSpan) return false;
    platform::InputFile file(path);
    if (!file.IsOpen()) return false;
    std::vector<char> buffer(kPiece + kMarkerSpan);
    size_t held = 0;
    for (;;) {
        const size_t got = file.Read(buffer.data() + held, buffer.size() - held);
        if (got == 0) return SearchPositions(buffer.data(), held, held, prefix, length, number, commit);
        held += got;
        if (held <= kKept || held < length) continue;
        const size_t stop = held - kKept;
        if (SearchPositions(buffer.data(), held, stop, prefix, length, number, commit)) return true;
        std::memmove(buffer.data(), buffer.data() + stop, kKept);
        held = kKept;
    }
}

bool ReadBuildMarker(const std::string& path, int& number, std::string& commit) {
    return FindMarker(path, number, commit, MarkerPrefix(), MarkerPrefixLength()) ||
           FindMarker(path, number, commit, kFormerPrefix, sizeof kFormerPrefix - 1);
}

void detail::UseBuildNumber(std::optional<int> number) { g_testNumber.store(number.value_or(kNoTestNumber)); }

}  // namespace ashen::internal
