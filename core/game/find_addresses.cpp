/*
 * Decides where the game's addresses come from and fills the address table. FindAddresses returns
 * at once for the known build at its known base. Otherwise it reads the image and stops after a
 * session that left its run marker. It then tries the address cache and checks it, falling back to
 * a pattern scan. Afterwards it logs the outcome, writes the cache, fills the table and leaves a
 * run marker. On 64-bit builds the image, base and table can come from a PlayedGame record set by
 * PlayGame or exported by the program.
 */
#include "core/game/find_addresses.h"

#include "core/game/address_cache.h"
#include "core/game/image.h"
#include "core/game/played_game.h"
#include "core/log/log.h"
#include "core/patch/patch.h"
#include "core/platform/platform.h"

namespace ashen::game {

namespace {

// The number of packet flush sites the SDK taps; a different count in the image is only logged.
constexpr uint32_t kFlushSites = 8;

// Only a 64-bit build can map the image above 4 GB.
bool Fits32(uint64_t value) { return value <= 0xFFFFFFFFull; }

// Failures with an out-of-range index are ignored.
bool AnyNeeded(const AddressFailures& failures) {
    for (const AddressFailure& f : failures)
        if (f.nameIndex < kAddressCount && kAddressInfo[f.nameIndex].needed) return true;
    return false;
}

// A needed name at 0 in the cache (damaged or edited by hand): the cache is
// not to be trusted.
void NoteNeededZeros(const AddressValues& values, AddressFailures& failures) {
    for (size_t i = 0; i < kAddressCount; ++i)
        if (kAddressInfo[i].needed && values[i] == 0)
            NoteAddressFailure(failures, static_cast<uint32_t>(i), "it is 0 in the kept addresses");
}

}  // namespace

GameProcess RunningGame() {
    GameProcess game;
    game.base = platform::MainImage();
    game.image = reinterpret_cast<const uint8_t*>(game.base);
    game.processId = platform::ProcessId();
    game.executablePath = platform::ExecutablePath();
    return game;
}

#if UINTPTR_MAX > 0xFFFFFFFFu
namespace {
// Set by PlayGame; while it is null, Played looks up the program's export on every call.
const PlayedGame* g_playedGame = nullptr;
}  // namespace

void detail::PlayGame(const PlayedGame* game) { g_playedGame = game; }

const PlayedGame* detail::Played() {
    if (g_playedGame) return g_playedGame;
    return static_cast<const PlayedGame*>(platform::ProgramExport(kPlayedGameExport));
}

void* PatchGameImport(const char* dllName, const char* functionName, void* replacement) {
    const PlayedGame* played = detail::Played();
    // Imports are patched in the PlayedGame's import image when it gives one, otherwise in the
    // main image.
    const uintptr_t image = played && played->imports ? played->imports : platform::MainImage();
    return patch::PatchImportIn(image, dllName, functionName, replacement);
}

bool FindAddresses() {
    const PlayedGame* played = detail::Played();
    if (!played) return FindAddresses(RunningGame());
    GameProcess game = RunningGame();
    game.image = played->image;
    game.base = played->base;
    *game.table = played->addresses;
    return FindAddresses(game);
}
#else
bool FindAddresses() { return FindAddresses(RunningGame()); }

void* PatchGameImport(const char* dllName, const char* functionName, void* replacement) {
    return patch::PatchImport(dllName, functionName, replacement);
}
#endif

bool FindAddresses(const GameProcess& game) {
    // 1. The known build needs nothing more.
    uint32_t stamp = 0, sizeOfImage = 0;
    // A base above 4 GB is never stamped, so such an image fails at step 2 with an error.
    const bool stamped = game.image && Fits32(game.base) && ReadImageStamp(game.image, stamp, sizeOfImage);
    const uint32_t base = static_cast<uint32_t>(game.base);
    // With the known stamp and base, the built-in table is used unchanged: no cache, no scan, no
    // run marker.
    if (stamped && stamp == kKnownStamp && base == kKnownBase) return true;

    // 2. The image's headers and sections.
    GameImage image;
    if (!stamped || !ReadGameImage(game.image, base, sizeOfImage, image)) {
        log::Error("the game's executable cannot be read; the SDK stays inactive");
        return false;
    }

    // 3.
    log::Info("the game is not ae-code-builder 228 (stamp %08X, loaded at %08X): looking for the addresses by their "
              "patterns",
              static_cast<unsigned>(stamp), static_cast<unsigned>(base));
    // This line keys both the cache and the run marker to this stamp and base.
    const std::string identity = AddressStampLine(stamp, base);

    // 4. A session on this executable that did not end properly.
    if (FindLeftoverRunMarker(game.folder, game.processId, game.executablePath, identity)) return false;

    // 5. The cache of an earlier start.
    AddressValues values{};
    AddressFailures failures;
    bool fromCache = ReadAddressCache(game.folder, identity, values);
    if (fromCache) {
        // Zeros, kinds and links are all checked; a single needed failure discards the whole
        // cache.
        NoteNeededZeros(values, failures);
        CheckAddressKinds(image, values, failures);
        CheckAddressLinks(image, values, failures);
        if (AnyNeeded(failures)) {
            log::Info("the addresses kept from an earlier start do not hold up; looking for them again");
            fromCache = false;
            // Values are reset so no cached value survives into the scan.
            values = AddressValues{};
        }
    }

    // 6. to 8. The scan.
    const int64_t frequency = platform::PerfFrequency();
    const int64_t started = platform::PerfCounter();
    if (!fromCache) {
        // Failures from the rejected cache are dropped before the scan notes its own.
        failures.clear();
        CountImageBytes(image);
        ScanResults results;
        ScanAddressPatterns(image, results, game.patterns);
        for (size_t i = 0; i < kAddressCount; ++i) {
            const uint32_t name = static_cast<uint32_t>(i);
            // Disagreement takes precedence over hits: two patterns leading to different places
            // fail the name even though both were found.
            if (results[i].disagree)
                NoteAddressFailure(failures, name, "its patterns lead to different places");
            else if (results[i].hits > 0)
                values[i] = results[i].address;
            else
                NoteAddressFailure(failures, name, "none of its patterns is found once");
        }
        CheckAddressKinds(image, values, failures);
        CheckAddressLinks(image, values, failures);
    }
    const int64_t ended = platform::PerfCounter();
    // Times only the scan or cache path; a zero frequency gives 0 ms.
    const uint64_t elapsedMs =
        frequency > 0 ? static_cast<uint64_t>(ended - started) * 1000u / static_cast<uint64_t>(frequency) : 0;

    // 9. A needed name missing leaves the system inactive, the table as built in.
    if (AnyNeeded(failures)) {
        // Returning here leaves the table unfilled, so it keeps its built-in values.
        log::Error("addresses not found for certain in this game build: %s", MissingAddressNames(failures, true).c_str());
        log::Error("the SDK stays inactive until a Tarnwick for this game build comes");
        return false;
    }

    // 10. Names that are not needed and failed are 0.
    const std::string unused = MissingAddressNames(failures, false);
    if (!unused.empty()) log::Info("not found, and not used by this build: %s", unused.c_str());
    // Failed names that are not needed are zeroed, so a scanned value that failed a check is never
    // used.
    for (const AddressFailure& f : failures)
        if (f.nameIndex < kAddressCount) values[f.nameIndex] = 0;

    // 11. and 12.
    if (!fromCache) WriteAddressCache(game.folder, game.processId, identity, values);
    // Runs after the cache is written, which happens only for a fresh scan.
    FillSlots(*game.table, values);

    // 13. The flush sites the client has, against the ones that are tapped.
    const uint32_t checksum = ValueOf(values, "fnComputeOutChecksum");
    // Counts calls to the checksum function in the image; without that function the count is 0 and
    // the mismatch is logged.
    const uint32_t flushes = checksum != 0 ? CountCallsTo(image, checksum, nullptr, 0) : 0;
    if (flushes != kFlushSites)
        log::Info("this game build flushes packets from %d places; the SDK sees what leaves from %d of them",
                  static_cast<int>(flushes), static_cast<int>(kFlushSites));

    // 14. and 15.
    MakeRunMarker(game.folder, game.processId, identity);
    // The marker is made on every path that returns true past step 3; a leftover marker makes the
    // next start refuse at step 4.
    if (fromCache) {
        log::Info("the %u addresses found at an earlier start with this game build are used",
                  static_cast<unsigned>(kAddressCount));
    } else {
        unsigned found = 0;
        for (uint32_t v : values) found += v != 0 ? 1 : 0;
        log::Info("%u of the %u addresses were found in %u ms, every one the SDK uses", found,
                  static_cast<unsigned>(kAddressCount), static_cast<unsigned>(elapsedMs));
    }
    return true;
}

}  // namespace ashen::game
