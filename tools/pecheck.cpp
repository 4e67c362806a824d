// Checks a shipped DLL: a PE32 DLL for i386 that imports no MinGW runtime DLL
// and exports exactly the undecorated names its .def file lists, or exactly
// a list of names each forwarded to another library.
//
//   pecheck <file.dll> <exports.def>
//   pecheck <file.dll> [options]
//     --def <exports.def>              the names of the .def file, no more
//     --forwarders <names> <library>   exactly the names of the list (one a
//                                      line, in ascending byte order), the
//                                      N-th with ordinal N, each a forwarder
//                                      "<library>.<name>"
//     --name <text>                    the export directory's library name
//     --marker <text>                  the text is in the file; "#" stands
//                                      for one lowercase hexadecimal digit
//     --key <public key file>          the file's PEM public-key block is in
//                                      the DLL, and no other such block is
//     --version <key>=<value>          a text of the version resource; the
//                                      keys FileVersion and ProductVersion
//                                      are also checked against the fixed
//                                      version numbers
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The DLL's bytes and its section headers. Reads outside the bytes give 0 instead of failing, so
// damaged headers only produce odd values, which the checks then report.
struct Image {
    std::vector<unsigned char> bytes;
    struct Section {
        uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
    };
    std::vector<Section> sections;

    // Checks offset first and then compares count with size - offset, so offset + count is never
    // computed and cannot overflow.
    bool Has(size_t offset, size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
    // Little-endian, like every PE field; a read past the end gives 0.
    uint32_t U16(size_t offset) const { return Has(offset, 2) ? bytes[offset] | bytes[offset + 1] << 8 : 0; }
    uint32_t U32(size_t offset) const {
        return Has(offset, 4) ? uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                                    uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24
                              : 0;
    }
    // File offset of a relative virtual address, or SIZE_MAX.
    size_t At(uint32_t rva) const {
        for (const Section& s : sections) {
            // An address must lie within the section's span and within its raw data; one in the
            // zero-filled tail past rawSize has no file bytes and gives SIZE_MAX. For example, a
            // section at 0x1000 with raw data at file offset 0x400 maps RVA 0x1010 to 0x410.
            const uint32_t span = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < span && rva - s.virtualAddress < s.rawSize)
                return s.rawOffset + (rva - s.virtualAddress);
        }
        return SIZE_MAX;
    }
    std::string Text(uint32_t rva) const {
        std::string text;
        // Reads a NUL-ended string, stopping at the end of the bytes or after 512 characters; an
        // unmapped address gives empty text.
        for (size_t at = At(rva); at != SIZE_MAX && at < bytes.size() && bytes[at] && text.size() < 512; ++at)
            text += static_cast<char>(bytes[at]);
        return text;
    }
};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Takes the first word of each line after EXPORTS and cuts it at '=', so "Name=Internal" counts as
// Name and "Name @3" as Name; lines starting with ';' and LIBRARY lines are skipped.
std::set<std::string> DefExports(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        // A successful read gives a non-empty word, so word[0] is in range.
        if (!(words >> word) || word[0] == ';') continue;
        if (word == "EXPORTS") {
            inExports = true;
            continue;
        }
        if (word == "LIBRARY" || !inExports) continue;
        names.insert(word.substr(0, word.find('=')));
    }
    return names;
}

std::vector<std::string> ListLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A trailing CR is stripped so that lists with Windows line endings compare equal; empty
        // lines are dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Whether `pattern` ("#": one lowercase hexadecimal digit) occurs in the bytes.
bool HasMarker(const std::vector<unsigned char>& bytes, const std::string& pattern) {
    if (pattern.empty() || bytes.size() < pattern.size()) return false;
    // Tries every start; '#' matches one of 0-9 or a-f and any other character matches itself, so
    // "v#.#" matches "v3.a" but not "v3.A".
    for (size_t at = 0; at + pattern.size() <= bytes.size(); ++at) {
        size_t i = 0;
        for (; i < pattern.size(); ++i) {
            const char c = static_cast<char>(bytes[at + i]);
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            if (pattern[i] == '#' ? !hex : c != pattern[i]) break;
        }
        if (i == pattern.size()) return true;
    }
    return false;
}

// The texts of a version resource (VS_VERSIONINFO), and the fixed file and
// product versions as "FixedFileVersion" and "FixedProductVersion".
class VersionReader {
public:
    // m_end bounds every block by the resource's size; parsing starts at the root block, depth 0.
    VersionReader(const Image& image, size_t start, size_t size) : m_image(image), m_end(start + size) {
        Block(start, 0);
    }
    std::map<std::string, std::string> texts;

private:
    // Rounds up to a multiple of 4, the alignment of the resource's fields: 6 becomes 8, 8 stays
    // 8.
    static size_t Align(size_t at) { return (at + 3) & ~size_t(3); }

    // Reads UTF-16 up to a NUL or `end` and leaves `at` past the NUL; a character above 0x7F
    // becomes '?', since only ASCII texts are compared.
    std::string Wide(size_t& at, size_t end) const {
        std::string text;
        while (at + 1 < end && m_image.Has(at, 2)) {
            const uint32_t c = m_image.U16(at);
            at += 2;
            if (!c) break;
            text += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return text;
    }

    static std::string Version(uint32_t high, uint32_t low) {
        return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) + "." +
               std::to_string(low & 0xFFFF);
    }

    // One block: length, value length, type, key, value, children.
    void Block(size_t at, int depth) {
        // Blocks deeper than 4 are not read, which bounds the recursion whatever the lengths say.
        if (depth > 4 || !m_image.Has(at, 6)) return;
        const size_t length = m_image.U16(at);
        const size_t valueLength = m_image.U16(at + 2);
        const uint32_t type = m_image.U16(at + 4);
        // A block never reaches past the resource's end, whatever its length field says.
        const size_t end = std::min(at + length, m_end);
        if (length < 6 || end <= at) return;
        size_t cursor = at + 6;
        const std::string key = Wide(cursor, end);
        cursor = Align(cursor);
        // In the root, the fixed file info (52 bytes) follows the key and starts with the
        // signature 0xFEEF04BD; the file version words lie at +8 and +12, the product version
        // words at +16 and +20.
        if (depth == 0 && valueLength >= 52 && m_image.U32(cursor) == 0xFEEF04BD) {
            texts["FixedFileVersion"] = Version(m_image.U32(cursor + 8), m_image.U32(cursor + 12));
            texts["FixedProductVersion"] = Version(m_image.U32(cursor + 16), m_image.U32(cursor + 20));
        }
        // A text block at depth 3 (root, string file info, string table, string) is one key and
        // value pair; its value starts right after the aligned key.
        if (depth == 3 && type == 1) {
            size_t value = cursor;
            texts[key] = Wide(value, end);
            return;
        }
        // For text blocks the value length counts 16-bit characters and otherwise bytes, hence the
        // doubling before the children are reached.
        cursor = Align(cursor + (type == 1 ? valueLength * 2 : valueLength));
        while (cursor + 6 <= end) {
            const size_t childLength = m_image.U16(cursor);
            // A child shorter than a block header stops the loop; without this a zero length would
            // never move the cursor.
            if (childLength < 6) break;
            Block(cursor, depth + 1);
            cursor = Align(cursor + childLength);
        }
    }

    const Image& m_image;
    size_t m_end;
};

// The first resource of type `type`: its file offset and size, or false.
bool FindResource(const Image& image, uint32_t resourceRva, uint32_t type, size_t& offset, size_t& size) {
    // The resource tree has three levels of directories (type, name, language), and the last entry
    // points to a data entry that holds an RVA and a size.
    const size_t root = image.At(resourceRva);
    if (root == SIZE_MAX) return false;
    // Level 1: the type; levels 2 and 3: the first name and the first language.
    size_t directory = root;
    for (int level = 0; level < 3; ++level) {
        // Named and numbered entry counts sit at +12 and +14; the entries follow the 16-byte
        // header, 8 bytes each, at most 1000 of them read.
        const uint32_t entries = image.U16(directory + 12) + image.U16(directory + 14);
        bool found = false;
        for (uint32_t i = 0; i < entries && i < 1000; ++i) {
            const size_t entry = directory + 16 + 8 * i;
            // Only the top level is filtered, by the numeric type; the name and language levels
            // take their first entry.
            if (level == 0 && image.U32(entry) != type) continue;
            const uint32_t target = image.U32(entry + 4);
            if (level < 2) {
                // Above the leaf, the high bit marks a subdirectory, whose offset counts from the
                // tree's root and is not an RVA.
                if (!(target & 0x80000000u)) return false;
                directory = root + (target & 0x7FFFFFFFu);
            } else {
                // The leaf's data entry holds a real RVA, which is mapped through the sections,
                // unlike the directory offsets.
                const size_t data = root + target;
                offset = image.At(image.U32(data));
                size = image.U32(data + 4);
                // Succeeds only when the resource's whole data lies inside the file.
                return offset != SIZE_MAX && image.Has(offset, size);
            }
            found = true;
            break;
        }
        if (!found) return false;
    }
    return false;
}

struct Options {
    std::string def;
    std::string forwarderList, forwardTo;
    std::string name;
    std::vector<std::string> markers;
    std::vector<std::string> versions;
    std::string key;
};

bool ReadOptions(int argc, char** argv, Options& options) {
    // The two-argument form: a second argument that does not start with "--" names the .def file.
    if (argc == 3 && std::string(argv[2]).rfind("--", 0) != 0) {
        options.def = argv[2];
        return true;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // `left` counts the arguments after this option, so an option short of its values, or an
        // unknown word, falls through to the usage error.
        const int left = argc - i - 1;
        if (option == "--def" && left >= 1) {
            options.def = argv[++i];
        } else if (option == "--forwarders" && left >= 2) {
            options.forwarderList = argv[++i];
            options.forwardTo = argv[++i];
        } else if (option == "--name" && left >= 1) {
            options.name = argv[++i];
        } else if (option == "--marker" && left >= 1) {
            options.markers.push_back(argv[++i]);
        } else if (option == "--key" && left >= 1) {
            options.key = argv[++i];
        } else if (option == "--version" && left >= 1) {
            options.versions.push_back(argv[++i]);
        } else {
            return false;
        }
    }
    return argc > 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Exit 2 means usage, 1 an unreadable or faulty DLL, and 0 that every check passed.
    if (argc < 3 || !ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: pecheck <file.dll> <exports.def> | pecheck <file.dll> [options], see its source\n");
        return 2;
    }
    const std::string file = argv[1];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::printf("%s: cannot be read\n", file.c_str());
        return 1;
    }
    Image image;
    image.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::vector<std::string> faults;

    // The dword at 0x3C gives the offset of the "PE\0\0" signature; the file must also open with
    // "MZ".
    const uint32_t pe = image.U32(0x3c);
    if (image.U16(0) != 0x5a4d || image.U32(pe) != 0x4550) {
        std::printf("%s: not a PE file\n", file.c_str());
        return 1;
    }
    // COFF header fields: machine at +0, section count at +2, optional header size at +16 and
    // characteristics at +18. 0x14c is i386, bit 0x2000 marks a DLL and 0x10b opens a PE32
    // optional header.
    const size_t coff = pe + 4;
    const uint32_t machine = image.U16(coff);
    const uint32_t sectionCount = image.U16(coff + 2);
    const uint32_t optionalSize = image.U16(coff + 16);
    const uint32_t characteristics = image.U16(coff + 18);
    const size_t optional = coff + 20;
    // Collected as faults instead of ending the run, so one run reports every problem.
    if (machine != 0x14c) faults.push_back("machine is not i386");
    if (!(characteristics & 0x2000)) faults.push_back("not a DLL");
    if (image.U16(optional) != 0x10b) faults.push_back("not PE32");

    // Section headers follow the optional header, 40 bytes each: virtual size at +8, address at
    // +12, raw size at +16 and raw offset at +20.
    const size_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t s = sectionTable + i * 40;
        image.sections.push_back({image.U32(s + 12), image.U32(s + 8), image.U32(s + 20), image.U32(s + 16)});
    }
    // The data directories are 8 bytes each: exports at +0, imports at +8 and resources at +16.
    const size_t directories = optional + 96;  // PE32 layout

    // Imports.
    std::vector<std::string> imports;
    if (const uint32_t importRva = image.U32(directories + 8)) {
        size_t at = image.At(importRva);
        // Import descriptors are 20 bytes with the DLL name's RVA at +12; a descriptor without a
        // name ends the table, and the guard bounds a table that lacks such an end.
        for (int guard = 0; at != SIZE_MAX && image.Has(at, 20) && guard < 1000; ++guard, at += 20) {
            const uint32_t nameRva = image.U32(at + 12);
            if (!nameRva) break;
            imports.push_back(image.Text(nameRva));
        }
    }
    for (const std::string& dll : imports) {
        const std::string name = Lower(dll);
        // Lower makes the check case-blind, and prefix tests catch any suffixed name of these
        // runtimes.
        if (name.rfind("libgcc", 0) == 0 || name.rfind("libstdc++", 0) == 0 || name.rfind("libwinpthread", 0) == 0)
            faults.push_back("imports the MinGW runtime " + dll);
    }

    // Exports.
    std::set<std::string> exported;
    std::vector<std::string> names;        // in the order of the name table
    std::vector<uint32_t> ordinals;        // of each name
    std::vector<std::string> forwards;     // each name's forwarder text, or "" for code or data of its own
    std::string directoryName;
    uint32_t functionCount = 0;
    const uint32_t exportRva = image.U32(directories);
    const uint32_t exportSize = image.U32(directories + 4);
    if (exportRva) {
        const size_t at = image.At(exportRva);
        if (at != SIZE_MAX) {
            // Export directory fields: name RVA at +12, ordinal base at +16, function count at
            // +20, name count at +24, then the RVAs of the function, name and ordinal tables at
            // +28, +32 and +36.
            directoryName = image.Text(image.U32(at + 12));
            const uint32_t base = image.U32(at + 16);
            functionCount = image.U32(at + 20);
            const uint32_t count = image.U32(at + 24);
            const size_t functions = image.At(image.U32(at + 28));
            const size_t nameTable = image.At(image.U32(at + 32));
            const size_t ordinalTable = image.At(image.U32(at + 36));
            for (uint32_t i = 0; i < count && i < 100000 && nameTable != SIZE_MAX; ++i) {
                const std::string name = image.Text(image.U32(nameTable + 4 * i));
                exported.insert(name);
                names.push_back(name);
                // The ordinal table gives each name's index into the function table, and the
                // exported ordinal is the base plus that index; base 1 and index 0 give ordinal 1.
                const uint32_t index = ordinalTable == SIZE_MAX ? UINT32_MAX : image.U16(ordinalTable + 2 * i);
                ordinals.push_back(index == UINT32_MAX ? 0 : base + index);
                const uint32_t function = functions == SIZE_MAX ? 0 : image.U32(functions + 4 * index);
                // A function RVA that falls inside the export directory's own range points to a
                // "library.name" text, which is how PE marks a forwarder.
                const bool forwarder = function >= exportRva && function - exportRva < exportSize;
                forwards.push_back(forwarder ? image.Text(function) : "");
            }
        }
    }
    if (!options.def.empty()) {
        const std::set<std::string> expected = DefExports(options.def);
        for (const std::string& name : exported) {
            if (!expected.count(name)) faults.push_back("exports " + name + ", which its list does not name");
            // Any '@' or a leading '_' counts as a decorated name.
            if (name.find('@') != std::string::npos || (!name.empty() && name[0] == '_'))
                faults.push_back("exports the decorated name " + name);
        }
        for (const std::string& name : expected)
            if (!exported.count(name)) faults.push_back("does not export " + name);
    }
    if (!options.forwarderList.empty()) {
        const std::vector<std::string> expected = ListLines(options.forwarderList);
        if (expected.empty()) faults.push_back("the list " + options.forwarderList + " is empty");
        // std::string compares bytes, which is also the order a PE export name table must keep for
        // lookups by binary search.
        if (!std::is_sorted(expected.begin(), expected.end()))
            faults.push_back("the list " + options.forwarderList + " is not in ascending byte order");
        // Compared as sequences, so both the order and the count of names must match.
        if (names != expected)
            faults.push_back("its " + std::to_string(names.size()) + " export names are not the " +
                             std::to_string(expected.size()) + " names of the list, in its order");
        // functionCount counts function table slots, so gaps or extra unnamed exports are caught
        // even when the names match.
        if (functionCount != expected.size())
            faults.push_back("has " + std::to_string(functionCount) + " exports in all, not " +
                             std::to_string(expected.size()));
        size_t wrong = 0;
        for (size_t i = 0; i < names.size() && i < expected.size(); ++i) {
            const std::string text = options.forwardTo + "." + expected[i];
            // The i-th name must be ordinal i + 1 and forward to "<library>.<name>"; with base 1
            // this means index i in the function table.
            if (ordinals[i] == i + 1 && forwards[i] == text) continue;
            // Only the first five mismatches are spelled out; the rest are counted in one line.
            if (++wrong <= 5)
                faults.push_back("exports " + names[i] + " as ordinal " + std::to_string(ordinals[i]) + " to \"" +
                                 forwards[i] + "\", not as ordinal " + std::to_string(i + 1) + " to \"" + text + "\"");
        }
        if (wrong > 5) faults.push_back(std::to_string(wrong - 5) + " more exports are wrong");
    }
    if (!options.name.empty() && directoryName != options.name)
        faults.push_back("names itself \"" + directoryName + "\" in its exports, not \"" + options.name + "\"");
    for (const std::string& marker : options.markers)
        if (!HasMarker(image.bytes, marker)) faults.push_back("lacks the marker \"" + marker + "\"");
    if (!options.key.empty()) {
        std::ifstream keyFile(options.key, std::ios::binary);
        // A key file that cannot be opened reads as empty and fails the BEGIN check below.
        const std::string key{std::istreambuf_iterator<char>(keyFile), std::istreambuf_iterator<char>()};
        const std::string begin = "-----BEGIN PUBLIC KEY-----";
        const std::string bytes(image.bytes.begin(), image.bytes.end());
        size_t blocks = 0;
        // Counts every BEGIN line in the DLL, so the given key must be the only public key it
        // carries.
        for (size_t at = bytes.find(begin); at != std::string::npos; at = bytes.find(begin, at + 1)) ++blocks;
        if (key.rfind(begin, 0) != 0)
            faults.push_back("is checked against " + options.key + ", which holds no public key");
        else if (bytes.find(key) == std::string::npos)
            faults.push_back("lacks the public key of " + options.key);
        else if (blocks != 1)
            faults.push_back("carries " + std::to_string(blocks) + " public keys, not only the one of " + options.key);
    }
    if (!options.versions.empty()) {
        size_t offset = 0, size = 0;
        std::map<std::string, std::string> texts;
        // Directory entry 2 (+16) is the resource tree, and type 16 is the version resource.
        if (FindResource(image, image.U32(directories + 16), 16, offset, size))
            texts = VersionReader(image, offset, size).texts;
        else
            faults.push_back("has no version resource");
        for (const std::string& entry : options.versions) {
            const std::string key = entry.substr(0, entry.find('='));
            // An entry without '=' expects an empty value.
            const std::string value = entry.find('=') == std::string::npos ? "" : entry.substr(entry.find('=') + 1);
            std::vector<std::string> keys = {key};
            if (key == "FileVersion" || key == "ProductVersion") keys.push_back("Fixed" + key);
            for (const std::string& k : keys) {
                const auto found = texts.find(k);
                // Quoting the actual text tells a missing key, shown as (none), apart from an
                // empty one.
                const std::string actual = found == texts.end() ? "(none)" : "\"" + found->second + "\"";
                if (actual != "\"" + value + "\"")
                    faults.push_back("has the version text " + k + " " + actual + ", not \"" + value + "\"");
            }
        }
    }

    std::string importList;
    for (const std::string& dll : imports) importList += (importList.empty() ? "" : ", ") + dll;
    // The summary line is printed in every case, and each fault follows on its own line.
    std::printf("%s: PE32 i386 DLL, %zu exports, imports %s\n", file.c_str(), exported.size(), importList.c_str());
    for (const std::string& fault : faults) std::printf("%s: %s\n", file.c_str(), fault.c_str());
    return faults.empty() ? 0 : 1;
}
