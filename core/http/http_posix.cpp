// The host's side of the HTTP client: libcurl in place of WinINet, the
// system's random source in place of bcrypt. Failures carry the numbers that
// WinINet gives for them, so jobs read the same on every build.
#if !defined(_WIN32)

#include <curl/curl.h>
#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "core/http/http.h"
#include "core/text/text.h"

namespace ashen::http::detail {

namespace {

constexpr size_t kLongestHost = 256;
constexpr size_t kLongestUrlPath = 2048;
constexpr size_t kLongestQuery = 2048;

// WinINet's error numbers.
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorTimeout = 12002;
constexpr uint32_t kErrorInternal = 12004;
constexpr uint32_t kErrorInvalidUrl = 12005;
constexpr uint32_t kErrorNameNotResolved = 12007;
constexpr uint32_t kErrorCannotConnect = 12029;
constexpr uint32_t kErrorConnectionAborted = 12030;
constexpr uint32_t kErrorCertificateDate = 12037;
constexpr uint32_t kErrorCertificateName = 12038;
constexpr uint32_t kErrorInvalidAuthority = 12045;
constexpr uint32_t kErrorInvalidResponse = 12152;
constexpr uint32_t kErrorSecureChannel = 12157;

// OpenSSL's certificate check results that WinINet tells apart. curl checks
// the name itself once the chain passed, and then leaves 0 or "unspecified".
constexpr long kChainPassed = 0;
constexpr long kUnspecified = 1;
constexpr long kCertificateNotYetValid = 9;
constexpr long kCertificateExpired = 10;
constexpr long kHostnameMismatch = 62;
constexpr long kAddressMismatch = 64;

std::mutex g_authorityLock;
std::string g_authorityFile;

int DefaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "ftp") return 21;
    if (scheme == "gopher") return 70;
    return 0;
}

// What a transfer read, and when it last moved.
struct Transfer {
    CURL* curl = nullptr;
    std::string body;
    uint32_t timeoutMs = 0;
    curl_off_t moved = -1;
    std::chrono::steady_clock::time_point movedAt = std::chrono::steady_clock::now();
    bool timedOut = false;
    BodySink* sink = nullptr;
    bool began = false;      // the sink heard the status
    bool sinkEnded = false;  // the sink ended the transfer
};

// A redirect's body is held back from the sink: whether the redirect is
// followed is known only once the transfer ended.
bool HeldBack(const Transfer& transfer) {
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    return status >= 300 && status < 400;
}

// Hands the status to the sink once; false when it wants no body.
bool BeginSink(Transfer& transfer) {
    if (transfer.began) return true;
    transfer.began = true;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.sink->Begin(static_cast<int>(status))) return true;
    transfer.sinkEnded = true;
    return false;
}

size_t TakeBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    if (transfer->sink && !HeldBack(*transfer)) {
        // A read of curl's stands for one of WinINet's: the stop is asked
        // before the piece is taken.
        if (!BeginSink(*transfer) || !transfer->sink->GoOn() || !transfer->sink->Take(data, size * count)) {
            transfer->sinkEnded = true;
            return 0;
        }
        return size * count;
    }
    if (transfer->body.size() >= kBodyCap) return 0;
    transfer->body.append(data, size * count);
    return size * count;
}

// WinINet's time-outs are per send and per receive: the transfer ends when
// nothing moved for that long.
int CheckProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<Transfer*>(context);
    // A body that stalls still notices the sink's stop.
    if (transfer->sink && transfer->began && !transfer->sinkEnded && !transfer->sink->GoOn()) {
        transfer->sinkEnded = true;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (received + sent != transfer->moved) {
        transfer->moved = received + sent;
        transfer->movedAt = now;
        return 0;
    }
    if (transfer->timeoutMs == 0 || now - transfer->movedAt < std::chrono::milliseconds(transfer->timeoutMs)) return 0;
    transfer->timedOut = true;
    return 1;
}

uint32_t WinInetError(CURL* curl, CURLcode code, const Transfer& transfer) {
    if (transfer.timedOut) return kErrorTimeout;
    switch (code) {
        case CURLE_OUT_OF_MEMORY: return kErrorNotEnoughMemory;
        case CURLE_URL_MALFORMAT: return kErrorInvalidUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kErrorNameNotResolved;
        case CURLE_COULDNT_CONNECT: return kErrorCannotConnect;
        case CURLE_OPERATION_TIMEDOUT: return kErrorTimeout;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return kErrorConnectionAborted;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY: return kErrorInvalidResponse;
        case CURLE_SSL_CONNECT_ERROR: return kErrorSecureChannel;
        case CURLE_PEER_FAILED_VERIFICATION: {
            long result = 0;
            curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &result);
            if (result == kChainPassed || result == kUnspecified || result == kHostnameMismatch ||
                result == kAddressMismatch)
                return kErrorCertificateName;
            if (result == kCertificateExpired || result == kCertificateNotYetValid) return kErrorCertificateDate;
            return kErrorInvalidAuthority;
        }
        default: return kErrorInternal;
    }
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool Add(const std::string& line) {
        curl_slist* longer = curl_slist_append(list, line.c_str());
        if (!longer) return false;
        list = longer;
        return true;
    }
};

struct Easy {
    CURL* curl = curl_easy_init();
    ~Easy() {
        if (curl) curl_easy_cleanup(curl);
    }
};

// The reply's "Location" as it came (the first, should there be more);
// empty when it has none.
std::string Location(CURL* curl) {
    curl_header* header = nullptr;
    if (curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header || !header->value)
        return "";
    return header->value;
}

void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool SplitAddress(const std::string& address, AddressParts& parts) {
    const size_t colon = address.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    const std::string scheme = text::Lower(address.substr(0, colon));
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;

    const size_t start = colon + 3;
    const size_t authorityEnd = std::min(address.find_first_of("/?#", start), address.size());
    std::string authority = address.substr(start, authorityEnd - start);
    // A user name and password in the address are not used.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);

    std::string host = authority;
    int port = DefaultPort(scheme);
    const size_t portColon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        const std::string digits = authority.substr(portColon + 1);
        if (!digits.empty()) {
            const bool decimal =
                std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits.size() > 5 || !decimal) return false;
            port = std::atoi(digits.c_str());
            if (port > 65535) return false;
        }
    }

    const size_t extra = std::min(address.find_first_of("?#", authorityEnd), address.size());
    std::string path = address.substr(authorityEnd, extra - authorityEnd);
    std::string query = address.substr(extra);
    if (host.size() > kLongestHost || path.size() > kLongestUrlPath || query.size() > kLongestQuery) return false;

    parts.scheme = scheme == "https" ? Scheme::kHttps : scheme == "http" ? Scheme::kHttp : Scheme::kOther;
    parts.host = std::move(host);
    parts.port = port;
    parts.path = std::move(path);
    parts.query = std::move(query);
    return true;
}

Reply ExchangeOnce(const AddressParts& parts, const Request& request, BodySink* sink, const FollowsRedirect& follows) {
    Reply reply;
    if (parts.host.empty()) return reply;
    InitialiseOnce();
    Easy easy;
    if (!easy.curl) return reply;
    CURL* curl = easy.curl;

    const bool secure = parts.scheme == Scheme::kHttps;
    const int port = parts.port != 0 ? parts.port : secure ? 443 : 80;
    const bool literalV6 = parts.host.find(':') != std::string::npos && parts.host.front() != '[';
    std::string url = secure ? "https://" : "http://";
    url += literalV6 ? "[" + parts.host + "]" : parts.host;
    url += ':';
    url += std::to_string(port);
    url += parts.path.empty() ? "/" : parts.path;
    url += parts.query;

    HeaderList headers;
    size_t line = 0;
    const std::string& text = request.headers;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        std::string header = text.substr(line, end - line);
        if (!header.empty() && header.back() == '\r') header.pop_back();
        if (!header.empty() && !headers.Add(header)) return reply;
        line = end + 1;
    }
    // No "Expect: 100-continue" before a large body; WinINet sends none.
    if (!headers.Add("Expect:")) return reply;

    Transfer transfer;
    transfer.curl = curl;
    transfer.timeoutMs = request.timeoutMs;
    transfer.sink = sink;
    const std::string method = request.method.empty() ? "GET" : request.method;
    std::string authority;
    {
        std::lock_guard<std::mutex> hold(g_authorityLock);
        authority = g_authorityFile;
    }

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tarnwick");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    }
    // Redirects are followed one exchange at a time (Exchange).
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!authority.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, authority.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(sink ? sink->PieceSize() : kPieceSize));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && follows(static_cast<int>(status), Location(curl))) {
        reply.outcome = Reply::Outcome::kRedirected;
        return reply;
    }
    if (status != 0) {
        // The reply's head came: what went wrong after it only ends the body.
        reply.outcome = Reply::Outcome::kAnswered;
        reply.status = static_cast<int>(status);
        if (!sink) {
            reply.body = std::move(transfer.body);
            return reply;
        }
        // A body held back reaches the sink now; an empty body reaches it
        // here too; a broken one ends it.
        const std::string& held = transfer.body;
        if (BeginSink(transfer) && !transfer.sinkEnded && !held.empty() &&
            (!sink->GoOn() || !sink->Take(held.data(), held.size())))
            transfer.sinkEnded = true;
        if (BeginSink(transfer) && !transfer.sinkEnded && code != CURLE_OK)
            sink->BrokeOff(WinInetError(curl, code, transfer));
        return reply;
    }
    reply.outcome = Reply::Outcome::kNotSent;
    reply.error = WinInetError(curl, code, transfer);
    return reply;
}

bool RandomBytes(unsigned char* into, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(into + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// The host build has no user's browser to open.
bool ShellOpen(const std::string&) { return false; }

void UseAuthorityFile(const std::string& path) {
    std::lock_guard<std::mutex> hold(g_authorityLock);
    g_authorityFile = path;
}

}  // namespace ashen::http::detail

#endif
