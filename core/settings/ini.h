// Settings files: sections headed "[name]" holding "key = value" lines. The
// reader is lenient; the writer makes one normalised form (sorted, " = ",
// CR LF line ends, an empty line after each section, no comments).
#pragma once

#include <map>
#include <string>

#include "core/files/seen.h"

namespace ashen::settings {

// Ordered byte-wise (unsigned bytes, case-sensitive), as std::string orders.
using KeyValues = std::map<std::string, std::string>;
using Sections = std::map<std::string, KeyValues>;

// Results of ParseIni.
inline constexpr int kIniAbsent = 0;
inline constexpr int kIniRead = 1;
inline constexpr int kIniUnreadable = 2;
inline constexpr int kIniSenseless = 3;

// Reads the file at `path` into `sections` (emptied first; empty on any
// result but kIniRead). A file that exists but cannot be read is tried six
// times over 200 ms. With `seen`, the file as the read saw it is added there.
int ParseIni(const std::string& path, Sections& sections, files::SeenFiles* seen = nullptr);
// The reading of a file's text, shared with ParseIni: kIniRead or kIniSenseless.
int ParseIniText(const std::string& text, Sections& sections);
// Appends the text of one section to `text`: its heading, its key lines and
// an empty line. NUL bytes in the name, keys and values are left out, so that
// what is written can always be read.
void WriteSection(std::string& text, const std::string& name, const KeyValues& keys);
// The parts of a section's text: its heading line, one key line, the empty
// line that ends it.
void WriteHeading(std::string& text, const std::string& name);
void WriteKeyLine(std::string& text, const std::string& key, const std::string& value);
inline constexpr char kSectionEnd[] = "\r\n";
// text[from, to) without leading and trailing blanks, tabs, CRs and LFs.
std::string TrimmedPart(const std::string& text, size_t from, size_t to);

}  // namespace ashen::settings
