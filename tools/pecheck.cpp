// Checks a shipped DLL: a PE32 DLL for i386 that imports no MinGW runtime DLL
// and exports exactly the undecorated names its .def file lists.
//
//   pecheck <file.dll> <exports.def>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Image {
    std::vector<unsigned char> bytes;
    struct Section {
        uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
    };
    std::vector<Section> sections;

    bool Has(size_t offset, size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
    uint32_t U16(size_t offset) const { return Has(offset, 2) ? bytes[offset] | bytes[offset + 1] << 8 : 0; }
    uint32_t U32(size_t offset) const {
        return Has(offset, 4) ? uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                                    uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24
                              : 0;
    }
    // File offset of a relative virtual address, or SIZE_MAX.
    size_t At(uint32_t rva) const {
        for (const Section& s : sections) {
            const uint32_t span = std::max(s.virtualSize, s.rawSize);
            if (rva >= s.virtualAddress && rva - s.virtualAddress < span && rva - s.virtualAddress < s.rawSize)
                return s.rawOffset + (rva - s.virtualAddress);
        }
        return SIZE_MAX;
    }
    std::string Text(uint32_t rva) const {
        std::string text;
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

std::set<std::string> DefExports(const std::string& path) {
    std::ifstream in(path);
    std::set<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pecheck <file.dll> <exports.def>\n");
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

    const uint32_t pe = image.U32(0x3c);
    if (image.U16(0) != 0x5a4d || image.U32(pe) != 0x4550) {
        std::printf("%s: not a PE file\n", file.c_str());
        return 1;
    }
    const size_t coff = pe + 4;
    const uint32_t machine = image.U16(coff);
    const uint32_t sectionCount = image.U16(coff + 2);
    const uint32_t optionalSize = image.U16(coff + 16);
    const uint32_t characteristics = image.U16(coff + 18);
    const size_t optional = coff + 20;
    if (machine != 0x14c) faults.push_back("machine is not i386");
    if (!(characteristics & 0x2000)) faults.push_back("not a DLL");
    if (image.U16(optional) != 0x10b) faults.push_back("not PE32");

    const size_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const size_t s = sectionTable + i * 40;
        image.sections.push_back({image.U32(s + 12), image.U32(s + 8), image.U32(s + 20), image.U32(s + 16)});
    }
    const size_t directories = optional + 96;  // PE32 layout

    // Imports.
    std::vector<std::string> imports;
    if (const uint32_t importRva = image.U32(directories + 8)) {
        size_t at = image.At(importRva);
        for (int guard = 0; at != SIZE_MAX && image.Has(at, 20) && guard < 1000; ++guard, at += 20) {
            const uint32_t nameRva = image.U32(at + 12);
            if (!nameRva) break;
            imports.push_back(image.Text(nameRva));
        }
    }
    for (const std::string& dll : imports) {
        const std::string name = Lower(dll);
        if (name.rfind("libgcc", 0) == 0 || name.rfind("libstdc++", 0) == 0 || name.rfind("libwinpthread", 0) == 0)
            faults.push_back("imports the MinGW runtime " + dll);
    }

    // Exports.
    std::set<std::string> exported;
    if (const uint32_t exportRva = image.U32(directories)) {
        const size_t at = image.At(exportRva);
        if (at != SIZE_MAX) {
            const uint32_t count = image.U32(at + 24);
            const size_t names = image.At(image.U32(at + 32));
            for (uint32_t i = 0; i < count && i < 100000 && names != SIZE_MAX; ++i)
                exported.insert(image.Text(image.U32(names + 4 * i)));
        }
    }
    const std::set<std::string> expected = DefExports(argv[2]);
    for (const std::string& name : exported) {
        if (!expected.count(name)) faults.push_back("exports " + name + ", which its list does not name");
        if (name.find('@') != std::string::npos || (!name.empty() && name[0] == '_'))
            faults.push_back("exports the decorated name " + name);
    }
    for (const std::string& name : expected)
        if (!exported.count(name)) faults.push_back("does not export " + name);

    std::string importList;
    for (const std::string& dll : imports) importList += (importList.empty() ? "" : ", ") + dll;
    std::printf("%s: PE32 i386 DLL, %zu exports, imports %s\n", file.c_str(), exported.size(), importList.c_str());
    for (const std::string& fault : faults) std::printf("%s: %s\n", file.c_str(), fault.c_str());
    return faults.empty() ? 0 : 1;
}
