// The settings reader and writer over a world file of 20 MB (200,000 rows in
// 40 sections), beside the same file read raw (the reader's time over this
// one is what its parsing costs) and the inih library reading it.
#include <benchmark/benchmark.h>
#include <ini.h>

#include <cstdio>
#include <string>

#include "bench/short_work.h"
#include "core/platform/platform.h"
#include "core/settings/ini.h"

namespace {

using ashen::settings::Sections;

// 40 sections of 5,000 rows give the 200,000 rows that the checks below expect.
constexpr int kSections = 40;
constexpr int kRowsPerSection = 5000;

// Made once: the file's path.
const std::string& WorldFile() {
    // The string is allocated with new and never freed. It therefore still exists when the exit
    // handler calls WorldFile(), after static destructors may have started running.
    static const std::string* path = new std::string([] {
        const std::string file = ashen::platform::TempFolder() + "tarnwick-bench-world-" +
                                 std::to_string(ashen::platform::ProcessId()) + ".ini";
        std::string text;
        // snprintf cuts any line longer than 255 characters. At these row numbers the formatted
        // lines stay shorter than that.
        char line[256];
        for (int s = 0; s < kSections; ++s) {
            // A map is built with one section at a time, so that each WriteSection call appends
            // just that section's text to the file.
            Sections one;
            auto& keys = one["Store number " + std::to_string(s)];
            for (int r = 0; r < kRowsPerSection; ++r) {
                // In the source, each \\s becomes a backslash followed by s in the value. The
                // fields change with r and s, so the rows are all different.
                std::snprintf(line, sizeof line, "%d|Ashen\\sCaverns|%d|%d|%016llx|Cave\\sbear|%d|%d|loot:%d|%d|seen\\sby\\sTarnwick", r,
                              r % 300, r % 977, 0x5f00000000ull + static_cast<unsigned long long>(r) * 7919, s, r * 13,
                              r % 17, r * 31);
                keys["row" + std::to_string(r)] = line;
            }
            for (const auto& [name, k] : one) ashen::settings::WriteSection(text, name, k);
        }
        ashen::platform::WriteWhole(file, text, false);
        return file;
    }());
    // The bool is true when registration succeeded. It is only there so that registration happens
    // once.
    static const bool removedAtExit = std::atexit([] { ashen::platform::Delete(WorldFile()); }) == 0;
    (void)removedAtExit;
    return *path;
}

void BM_ParseIni(benchmark::State& state) {
    const std::string& path = WorldFile();
    for (auto _ : state) {
        Sections sections;
        benchmark::DoNotOptimize(ashen::settings::ParseIni(path, sections));
        // Only the section count and the first section's row count are checked. This is enough to
        // catch a read that stops early in the first section.
        if (sections.size() != kSections || sections.begin()->second.size() != kRowsPerSection)
            state.SkipWithError("the file was not read whole");
    }
    // The file size is read after the loop, so it is not part of the timed work.
    state.SetBytesProcessed(state.iterations() * ashen::platform::FileSize(path));
}
BENCHMARK(BM_ParseIni)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// The file's bytes alone, read as ParseIni reads them: one allocation, one read.
void BM_ReadRaw(benchmark::State& state) {
    const std::string& path = WorldFile();
    const int64_t size = ashen::platform::FileSize(path);
    for (auto _ : state) {
        std::string text;
        // Reserving the full size first means the read makes a single allocation.
        text.reserve(static_cast<size_t>(size));
        if (ashen::platform::ReadWhole(path, text) != ashen::platform::kOk || static_cast<int64_t>(text.size()) != size)
            state.SkipWithError("the file was not read whole");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// inih reading the same file into the same ordered maps.
void BM_InihIntoSections(benchmark::State& state) {
    const std::string& path = WorldFile();
    for (auto _ : state) {
        Sections sections;
        const int result = ini_parse(
            path.c_str(),
            [](void* user, const char* section, const char* name, const char* value) -> int {
                (*static_cast<Sections*>(user))[section][name] = value;
                // A nonzero return tells inih to keep parsing.
                return 1;
            },
            &sections);
        // ini_parse returns 0 only when the file opened and every line parsed; any other value
        // skips the run.
        if (result != 0 || sections.size() != kSections || sections.begin()->second.size() != kRowsPerSection)
            state.SkipWithError("inih did not read the file whole");
    }
    state.SetBytesProcessed(state.iterations() * ashen::platform::FileSize(path));
}
BENCHMARK(BM_InihIntoSections)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// inih reading the file and keeping nothing: its parsing alone.
void BM_InihParseOnly(benchmark::State& state) {
    const std::string& path = WorldFile();
    for (auto _ : state) {
        size_t lines = 0;
        ini_parse(
            path.c_str(),
            [](void* user, const char*, const char*, const char*) -> int {
                // This counts one call for each name and value pair, so the parse cannot be
                // optimised away while nothing is stored.
                ++*static_cast<size_t*>(user);
                return 1;
            },
            &lines);
        // The result of ini_parse is not checked here; only the count is kept alive.
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * ashen::platform::FileSize(path));
}
BENCHMARK(BM_InihParseOnly)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_WriteSection(benchmark::State& state) {
    Sections sections;
    // The world file is parsed once, before the loop, so the loop times only the writing of the
    // sections.
    ashen::settings::ParseIni(WorldFile(), sections);
    for (auto _ : state) {
        std::string text;
        // Each iteration starts from an empty string and appends every section in the map's order.
        for (const auto& [name, keys] : sections) ashen::settings::WriteSection(text, name, keys);
        benchmark::DoNotOptimize(text.data());
    }
    // The file's size stands in for the bytes written, since the output comes from the same
    // sections.
    state.SetBytesProcessed(state.iterations() * ashen::platform::FileSize(WorldFile()));
}
BENCHMARK(BM_WriteSection)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
