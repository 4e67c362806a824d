/*
 * Brings each update byte in over HTTPS and leaves each downloaded file checked on disk. Fetch
 * checks the address, runs one GET through the http layer and gives it a LimitedBody. That sink
 * keeps the status, stops on the stop event or when the limit would be passed, and keeps the first
 * reason for failing. Download sets the limit to the manifest entry's size. It checks the body in
 * memory, writes it to "<localName>.download", reads it back and checks it again. The file stays
 * open in DownloadedFile, whose destructor removes it unless it was installed. A lock guards the
 * test site and the piece hook.
 */
#include "core/update/transfers.h"

#include <mutex>

#include "core/http/http.h"
#include "core/log/log.h"
#include "core/update/update_settings.h"

namespace ashen::update_logic {

namespace {

// Each request may take up to 60 seconds.
constexpr uint32_t kTimeoutMs = 60000;
constexpr size_t kPiece = 65536;
// Upper bound on path plus query. A longer address is refused with the same text as a non-HTTPS
// one.
constexpr size_t kLongestTransferPath = 1024;

// Guards g_testSite and g_pieceHook, which tests may change while an update thread reads them.
std::mutex g_testLock;
std::string g_testSite;
std::function<void(uint64_t)> g_pieceHook;

// The download folder below a site's address.
std::string BaseOf(std::string site) {
    // An empty site gives an empty base, which callers take to mean that no update site is set.
    if (site.empty()) return "";
    // Adds the slash only when it is missing, so "S" and "S/" both give "S/download/".
    if (site.back() != '/') site += '/';
    return site + "download/";
}

// Collects a body within its limit and ends at the stop.
class LimitedBody : public http::detail::BodySink {
public:
    // Copies the hook under the lock once, so a test that swaps the hook during a fetch does not
    // affect the pieces of that fetch.
    LimitedBody(uint64_t limit, internal::StopEvent& stop, std::string& body) : m_limit(limit), m_stop(stop), m_body(body) {
        std::lock_guard<std::mutex> hold(g_testLock);
        m_hook = g_pieceHook;
    }

    bool Begin(int status) override {
        m_status = status;
        // Any status other than 200 ends the transfer without reading the body. Fetch then reports
        // the status that is kept here.
        return status == 200;
    }
    bool GoOn() override {
        // Checks the stop event without waiting, once for each piece, so a stop takes effect
        // within one piece.
        if (m_stop.Wait(0)) {
            m_reason = kStopped;
            return false;
        }
        return true;
    }
    bool Take(const char* data, size_t size) override {
        // Checked before appending, so the body never goes past the limit. With a limit of 100, a
        // body of 90 and a piece of 20, the sum is 110 and the piece is refused.
        if (m_body.size() + size > m_limit) {
            m_reason = kTooMuch;
            return false;
        }
        m_body.append(data, size);
        if (m_hook) m_hook(m_body.size());
        return true;
    }
    void BrokeOff(uint32_t error) override {
        m_reason = "the download broke off (error " + std::to_string(error) + ")";
    }
    size_t PieceSize() const override { return kPiece; }

    int Status() const { return m_status; }
    // Empty while nothing went wrong.
    const std::string& Reason() const { return m_reason; }

private:
    uint64_t m_limit;
    internal::StopEvent& m_stop;
    std::string& m_body;
    std::function<void(uint64_t)> m_hook;
    int m_status = 0;
    std::string m_reason;
};

// The body is the file the entry names: its exact size and its digest.
bool IsEntryFile(const FileEntry& entry, const std::string& body) {
    // An entry that is not present never matches, even when size and digest happen to agree.
    return entry.m_present && static_cast<uint64_t>(body.size()) == entry.m_size && Sha256Hex(body) == entry.m_sha256;
}

}  // namespace

Places MakePlaces(const std::string& installed) {
    Places places;
    places.m_installed = installed;
    // Takes either separator. For "C:\g\Tarnwick.dll" the folder is "C:\g\". A path with no
    // separator gives an empty folder, so every derived path is a bare file name.
    const size_t slash = installed.find_last_of("\\/");
    places.m_folder = slash == std::string::npos ? "" : installed.substr(0, slash + 1);
    places.m_loader = places.m_folder + "steam_api.dll";
    places.m_stateFile = places.m_folder + "Tarnwick.update.txt";
    places.m_previous = places.m_folder + "Tarnwick.previous.dll";
    return places;
}

DownloadedFile::~DownloadedFile() {
    // A handle that was never opened, or is already closed, means there is nothing to delete.
    if (!m_handle.IsOpen()) return;
    // The file goes once the handle is closed.
    if (!m_installed) platform::Delete(m_path);
    m_handle.Close();
}

std::string DownloadBase() {
    std::lock_guard<std::mutex> hold(g_testLock);
    return BaseOf(g_testSite.empty() ? std::string(settings::kUpdateSite) : g_testSite);
}

void detail::UseTestSite(const std::string& address) {
    std::lock_guard<std::mutex> hold(g_testLock);
    g_testSite = address;
}

void detail::UsePieceHook(std::function<void(uint64_t)> hook) {
    std::lock_guard<std::mutex> hold(g_testLock);
    g_pieceHook = std::move(hook);
}

bool Fetch(const std::string& address, uint64_t limit, internal::StopEvent& stop, std::string& body,
           std::string& reason) {
    body.clear();
    http::detail::AddressParts parts;
    if (!http::detail::SplitAddress(address, parts) || parts.scheme != http::detail::Scheme::kHttps ||
        parts.host.empty() || parts.path.size() + parts.query.size() > kLongestTransferPath) {
        reason = kNotHttps;
        return false;
    }
    http::Request request;
    request.method = "GET";
    request.address = address;
    request.timeoutMs = kTimeoutMs;
    LimitedBody sink(limit, stop, body);
    const http::detail::Reply reply = http::detail::Exchange(parts, request, &sink);
    switch (reply.outcome) {
        case http::detail::Reply::Outcome::kNoConnection:
        // A redirect is not followed and is reported as no connection.
        case http::detail::Reply::Outcome::kRedirected: reason = kNoConnection; break;
        case http::detail::Reply::Outcome::kNotSent:
            reason = "the request did not go out (error " + std::to_string(reply.error) + ")";
            break;
        case http::detail::Reply::Outcome::kAnswered:
            if (sink.Status() != 200)
                reason = "the site answered " + std::to_string(sink.Status());
            else if (!sink.Reason().empty())
                reason = sink.Reason();
            else
                return true;
            break;
    }
    // Every failing branch ends here, so on failure the caller never sees a partial body.
    body.clear();
    return false;
}

bool Download(const Places& places, const FileEntry& entry, const char* localName, internal::StopEvent& stop,
              DownloadedFile& file) {
    std::string body;
    std::string reason;
    // The entry's size is the limit, so a longer body stops with kTooMuch before it is hashed.
    if (!Fetch(DownloadBase() + entry.m_file, entry.m_size, stop, body, reason)) {
        log::Info("update: %s was not downloaded: %s", entry.m_file.c_str(), reason.c_str());
        return false;
    }
    if (!IsEntryFile(entry, body)) {
        log::Error("update: %s is not the file the signed manifest names (%zu bytes); it is not used",
                   entry.m_file.c_str(), body.size());
        return false;
    }

    file.m_path = places.m_folder + localName + ".download";
    // A leftover file from an earlier try may already use this path.
    if (const uint32_t error = file.m_handle.Create(file.m_path, true); error != platform::kOk) {
        log::Info("update: %s.download could not be made in the game's folder (error %lu)", localName,
                  static_cast<unsigned long>(error));
        return false;
    }
    std::string back;
    uint32_t error = file.m_handle.Write(body);
    if (error == platform::kOk) error = file.m_handle.Flush();
    if (error == platform::kOk) error = file.m_handle.ReadBack(back);
    // The bytes read back from disk must again match the size and digest. A mismatch is reported
    // as a read fault. On every failure below, the still-open file is removed by DownloadedFile's
    // destructor.
    if (error == platform::kOk && !IsEntryFile(entry, back)) error = platform::kErrorReadFault;
    if (error != platform::kOk) {
        log::Info("update: %s.download could not be written in the game's folder (error %lu)", localName,
                  static_cast<unsigned long>(error));
        return false;
    }
    return true;
}

}  // namespace ashen::update_logic
