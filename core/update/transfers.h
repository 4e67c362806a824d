// Every byte of the self-update comes through here: Fetch, one HTTPS GET into
// memory with a size limit that the update's stop event cuts short, and
// Download, which fetches a file that the signed manifest names, checks its
// size and SHA-256, writes it beside the game under a temporary name, reads it
// back, checks it again and hands it over held open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/platform/platform.h"
#include "core/update/build_watch.h"
#include "core/update/manifest.h"

namespace ashen::update_logic {

// The paths the update job works with.
struct Places {
    std::string m_installed;  // the installed main library
    std::string m_folder;     // the game folder, with its trailing separator
    std::string m_loader;     // m_folder + "steam_api.dll"
    std::string m_stateFile;  // m_folder + "Tarnwick.update.txt"
    std::string m_previous;   // m_folder + "Tarnwick.previous.dll"
};
// The places of an installed main library's path.
Places MakePlaces(const std::string& installed);

// A verified download waiting to be moved into place. When it goes while its
// file is open, the file is deleted unless it was installed.
struct DownloadedFile {
    std::string m_path;         // game folder + local name + ".download"
    platform::NewFile m_handle;  // open on the verified content
    bool m_installed = false;

    DownloadedFile() = default;
    ~DownloadedFile();
    DownloadedFile(const DownloadedFile&) = delete;
    DownloadedFile& operator=(const DownloadedFile&) = delete;
};

// The texts a fetch fails with (a few end with a number and ")").
inline constexpr char kNotHttps[] = "not an https address";
inline constexpr char kNoConnection[] = "no connection";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kTooMuch[] = "more came than was expected";

// One GET of an https address, at most `limit` bytes; on failure the body is
// empty and `reason` says why.
bool Fetch(const std::string& address, uint64_t limit, internal::StopEvent& stop, std::string& body,
           std::string& reason);
// Fetches the entry's file from the download base and leaves it verified in
// the game folder as `localName` + ".download", held open in `file`. Failures
// are logged.
bool Download(const Places& places, const FileEntry& entry, const char* localName, internal::StopEvent& stop,
              DownloadedFile& file);

// The HTTPS address of the site's download folder, ending in "/download/";
// empty when no update site is set.
std::string DownloadBase();

namespace detail {
// Tests use a site of their own; empty puts the built-in one back.
void UseTestSite(const std::string& address);
// Tests hear of every piece a fetch took, with the bytes taken so far.
void UsePieceHook(std::function<void(uint64_t)> hook);
}  // namespace detail

}  // namespace ashen::update_logic
