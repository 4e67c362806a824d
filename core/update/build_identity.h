// What this build is (its number, commit and time) and the build marker that
// carries number and commit inside a library's file, where any build can read
// it out again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ashen::internal {

int BuildNumber();
// The short hash of the source revision.
const char* BuildCommit();
// "YYYY-MM-DD hh:mm".
const char* BuildTime();
// "build %d (%s, %s)": number, commit and time.
std::string BuildText();
// This build's marker: "Tarnwick|build|" + number + "|" + commit + "|".
const char* BuildMarker();
// The marker's first part, "Tarnwick|build|", and its length. The text is
// the marker itself, so the prefix stands nowhere else in the library.
const char* MarkerPrefix();
size_t MarkerPrefixLength();

// Looks for the first marker that begins with the prefix in the file: the
// decimal number and the commit between the bars that follow the prefix,
// within 96 bytes of its start. False when the file cannot be read or holds
// no such marker. The file is read in pieces of about 1 MiB.
bool FindMarker(const std::string& path, int& number, std::string& commit, const char* prefix, size_t length);
// The marker of this name, or else of the former name ("Quillmere|build|").
bool ReadBuildMarker(const std::string& path, int& number, std::string& commit);

namespace detail {
// Tests: the number BuildNumber gives in place of the build's own, until
// called with none.
void UseBuildNumber(std::optional<int> number);
}  // namespace detail

}  // namespace ashen::internal
