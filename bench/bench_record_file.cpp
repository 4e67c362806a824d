// A 20 MB named-field record file (object types laid out as the client does:
// names, descriptions, integers of each width, reals and lists): reading its
// bytes from disk, parsing bytes already in memory, and both together as a
// table is read. Parsing should cost no more than a few times the read.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/short_work.h"
#include "core/data/record_file.h"
#include "core/platform/platform.h"
#include "tools/record_writer.h"

namespace {

namespace platform = ashen::platform;
using ashen::data::RecordFile;
using ashen::tools::Record;

// 20u << 20 is 20,971,520 bytes; the writer stops after the first record that reaches this size,
// so the file ends a little past it.
constexpr size_t kTargetBytes = 20u << 20;

// Written once per run into the temporary folder, deleted at exit.
const std::string& FilePath() {
    // The process id in the name keeps benchmark runs in parallel from writing to the same file; a
    // function-local static is built once, even with calls from several threads.
    static const std::string path =
        platform::TempFolder() + "tarnwick-bench-Data07-" + std::to_string(platform::ProcessId());
    // The lambda runs only at the first call, so the file is generated and written once per
    // process whichever benchmark asks first.
    static const bool written = [] {
        // Four zero bytes come before the first record; every Parse and Read below passes 4.
        std::string bytes(4, '\0');
        std::vector<double> resistances(15, 0.25);
        // Records are appended until the buffer reaches the target size, so the record count
        // follows from the size of each record rather than being fixed.
        for (int i = 0; bytes.size() < kTargetBytes; ++i) {
            const std::string n = std::to_string(i);
            Record record;
            record.Text("name", "Object " + n)
                .Text("desc", i % 3 ? "" : "A thing of the world, number " + n)
                .Text("ttdesc", "Tooltip of " + n)
                .Int("fam", i % 12)
                .Int("o_purp", i % 21)
                .Int("flags", i)
                .Int("wght", i % 100)
                .Int("cost", i * 3)
                .Int("slots", i % 5)
                .Raw("pal", ashen::tools::Int16Value(static_cast<int16_t>(i)))
                .Raw("anim", ashen::tools::ByteValue(static_cast<uint8_t>(i & 1)))
                .Reals("n_resistances", resistances)
                .Ints("kids", {1, 2, 3, 4});
            bytes += ashen::tools::RecordBytes(record);
        }
        // The handler is registered after path is built, so it runs before path is destroyed at
        // exit.
        std::atexit([] { platform::Delete(path); });
        // Only the result of the write is kept, and nothing reads it.
        return platform::WriteWhole(path, bytes, false) == platform::kOk;
    }();
    (void)written;
    return path;
}

// The file is read back once and cached; every byte count and in-memory parse below uses this
// copy.
const std::string& FileBytes() {
    static const std::string bytes = [] {
        std::string out;
        platform::ReadWhole(FilePath(), out);
        return out;
    }();
    return bytes;
}

void BM_RecordFile_ReadBytes(benchmark::State& state) {
    const std::string& path = FilePath();
    for (auto _ : state) {
        std::string bytes;
        if (platform::ReadWhole(path, bytes) != platform::kOk) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    // Throughput is iterations times the file size, so each benchmark reports bytes per second for
    // the same amount of data.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes().size()));
}
BENCHMARK(BM_RecordFile_ReadBytes)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_RecordFile_Parse(benchmark::State& state) {
    const std::string& bytes = FileBytes();
    for (auto _ : state) {
        // The copy and the empty RecordFile are made with timing paused: Parse takes its buffer by
        // move, and a fresh copy is needed for each iteration.
        state.PauseTiming();
        std::string copy = bytes;
        RecordFile file;
        state.ResumeTiming();
        if (!file.Parse(std::move(copy), 4)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file.RecordCount());
        // Clearing the parsed rows is also kept out of the timing, so only Parse itself is
        // measured.
        state.PauseTiming();
        file.Clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    // A separate, untimed parse after the loop supplies the record count for the counter.
    RecordFile file;
    file.Parse(bytes, 4);
    state.counters["records"] = static_cast<double>(file.RecordCount());
}
BENCHMARK(BM_RecordFile_Parse)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

void BM_RecordFile_ReadAndParse(benchmark::State& state) {
    const std::string& path = FilePath();
    for (auto _ : state) {
        RecordFile file;
        // Read takes the path, so each iteration times the disk read and the parse together.
        if (!file.Read(path, 4)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(file.RecordCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes().size()));
}
BENCHMARK(BM_RecordFile_ReadAndParse)->Unit(benchmark::kMillisecond)->MinTime(ashen::bench::kShortWorkSeconds);

// A field read by name in the middle of the file, as the readers do.
void BM_RecordFile_FieldReads(benchmark::State& state) {
    RecordFile file;
    file.Parse(FileBytes(), 4);
    // This is the index of the middle record, far from both ends of the file.
    const int32_t middle = static_cast<int32_t>(file.RecordCount() / 2);
    for (auto _ : state) {
        // The Row is fetched inside the loop, so the timing includes getting the row as well as
        // the two lookups by name.
        const ashen::data::Row row = file.Row(middle);
        // The 0 is the value returned when the field is absent.
        benchmark::DoNotOptimize(row.Int("slots", 0));
        benchmark::DoNotOptimize(row.Text("name"));
    }
}
BENCHMARK(BM_RecordFile_FieldReads)->MinTime(ashen::bench::kShortWorkSeconds);

}  // namespace
