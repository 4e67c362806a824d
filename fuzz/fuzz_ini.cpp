// Fuzzes the settings reader: any text reads without fault, and what it reads
// is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ashen::settings;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Sections sections;
    const int result = ParseIniText(text, sections);
    if (result != kIniRead && result != kIniSenseless) __builtin_trap();
    if (result == kIniSenseless && !sections.empty()) __builtin_trap();

    std::string written;
    for (const auto& [name, keys] : sections) WriteSection(written, name, keys);
    Sections back;
    if (ParseIniText(written, back) != kIniRead || back != sections) __builtin_trap();
    return 0;
}
