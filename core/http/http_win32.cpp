// The Windows side of the HTTP client: WinINet with the system's proxy
// settings, ShellExecuteA for the browser, bcrypt for random bytes.
#if defined(_WIN32)

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <wininet.h>

#include <algorithm>
#include <vector>

#include "core/http/http.h"

namespace ashen::http::detail {

namespace {

// One byte over the longest host, path and query that AddressParts allows (256, 2048 and 2048),
// leaving room for the null that InternetCrackUrlA writes after each part.
constexpr DWORD kHostBuffer = 257;
constexpr DWORD kPathBuffer = 2049;
constexpr DWORD kQueryBuffer = 2049;

// Closes a WinINet handle when it goes.
struct Handle {
    HINTERNET handle = nullptr;
    explicit Handle(HINTERNET h) : handle(h) {}
    ~Handle() {
        if (handle) InternetCloseHandle(handle);
    }
    // Copies are deleted so that each WinINet handle is closed exactly once.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

void SetTimeouts(HINTERNET handle, unsigned int ms) {
    // Connect, receive and send all get the same value. The results go unchecked, so a handle that
    // refuses an option keeps WinINet's own value for it.
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT,
                         INTERNET_OPTION_CONTROL_SEND_TIMEOUT}) {
        DWORD value = ms;
        InternetSetOptionA(handle, option, &value, sizeof value);
    }
}

// The reply's "Location" whole; empty when it has none or it cannot be read
// whole. (Wine keeps 4,085 bytes of a longer one: more than a redirect is
// followed to.)
std::string Location(HINTERNET call) {
    // The first try reads into 2,049 bytes. A longer Location fails with ERROR_INSUFFICIENT_BUFFER
    // and the size it needs, and the second try reads into that size plus one. A success that
    // fills the whole buffer counts as unreadable.
    std::string location(kPathBuffer, '\0');
    for (int tries = 0; tries < 2; ++tries) {
        DWORD size = static_cast<DWORD>(location.size());
        if (HttpQueryInfoA(call, HTTP_QUERY_LOCATION, location.data(), &size, nullptr)) {
            if (size >= location.size()) return "";
            location.resize(size);
            return location;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < location.size()) return "";
        location.assign(static_cast<size_t>(size) + 1, '\0');
    }
    return "";
}

}  // namespace

bool SplitAddress(const std::string& address, AddressParts& parts) {
    char host[kHostBuffer];
    char path[kPathBuffer];
    char query[kQueryBuffer];
    URL_COMPONENTSA components = {};
    components.dwStructSize = sizeof components;
    components.lpszHostName = host;
    components.dwHostNameLength = kHostBuffer;
    components.lpszUrlPath = path;
    components.dwUrlPathLength = kPathBuffer;
    components.lpszExtraInfo = query;
    components.dwExtraInfoLength = kQueryBuffer;
    // Flags 0 leave escapes as they stand. On failure, parts is left untouched.
    if (!InternetCrackUrlA(address.c_str(), 0, 0, &components)) return false;
    parts.scheme = components.nScheme == INTERNET_SCHEME_HTTPS  ? Scheme::kHttps
                   : components.nScheme == INTERNET_SCHEME_HTTP ? Scheme::kHttp
                                                                : Scheme::kOther;
    // The lengths are the ones WinINet wrote back, not the buffer sizes.
    parts.host.assign(host, components.dwHostNameLength);
    parts.port = components.nPort;
    parts.path.assign(path, components.dwUrlPathLength);
    parts.query.assign(query, components.dwExtraInfoLength);
    return true;
}

Reply ExchangeOnce(const AddressParts& parts, const Request& request, BodySink* sink, const FollowsRedirect& follows) {
    Reply reply;
    Handle session(InternetOpenA("Tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    // A session, connection or request that cannot be opened returns the reply as it was made:
    // kNoConnection with status 0.
    if (!session.handle) return reply;
    SetTimeouts(session.handle, request.timeoutMs);

    Handle connection(InternetConnectA(session.handle, parts.host.c_str(), static_cast<INTERNET_PORT>(parts.port),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.handle) return reply;
    // Not every WinINet hands the session's time-outs down to its connections.
    SetTimeouts(connection.handle, request.timeoutMs);

    // These flags keep the cache and cookies out of the exchange, and keep WinINet from showing
    // any dialog.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI;
    if (parts.scheme == Scheme::kHttps) flags |= INTERNET_FLAG_SECURE;
    // Redirects are followed one exchange at a time (Exchange).
    flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    const std::string object = parts.path + parts.query;
    // A null method makes HttpOpenRequestA send a GET.
    const char* method = request.method.empty() ? nullptr : request.method.c_str();
    Handle call(HttpOpenRequestA(connection.handle, method, object.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!call.handle) return reply;

    const std::string& headers = request.headers;
    const std::string& body = request.body;
    // The header length is passed outright. The body is not changed; the cast only meets the API's
    // non-const parameter.
    const BOOL sent = HttpSendRequestA(call.handle, headers.empty() ? nullptr : headers.c_str(),
                                       headers.empty() ? 0 : static_cast<DWORD>(headers.size()),
                                       body.empty() ? nullptr : const_cast<char*>(body.data()),
                                       static_cast<DWORD>(body.size()));
    if (!sent) {
        reply.outcome = Reply::Outcome::kNotSent;
        // The error is read straight after the failed send, before any other call can overwrite
        // it.
        reply.error = GetLastError();
        return reply;
    }

    // When the status query fails, the reply is still kAnswered, with status 0.
    reply.outcome = Reply::Outcome::kAnswered;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (HttpQueryInfoA(call.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        reply.status = static_cast<int>(status);
    // follows is asked even with status 0. A redirect it takes leaves the body unread.
    if (follows(reply.status, Location(call.handle))) {
        reply.outcome = Reply::Outcome::kRedirected;
        return reply;
    }
    if (sink) {
        // A sink that refuses the status gets no body, and the reply stays kAnswered.
        if (!sink->Begin(reply.status)) return reply;
        std::vector<char> piece(sink->PieceSize());
        // GoOn is asked before every read. A read of 0 bytes, or a piece that Take refuses, ends
        // the body without calling BrokeOff.
        while (sink->GoOn()) {
            DWORD got = 0;
            if (!InternetReadFile(call.handle, piece.data(), static_cast<DWORD>(piece.size()), &got)) {
                sink->BrokeOff(GetLastError());
                break;
            }
            if (got == 0 || !sink->Take(piece.data(), got)) break;
        }
        return reply;
    }
    char piece[kPieceSize];
    // The cap is checked before each read, so the body can pass it by up to one piece. For
    // example, 15,999,999 bytes plus a 4,096-byte read gives 16,004,095. A failed read ends the
    // body quietly.
    while (reply.body.size() < kBodyCap) {
        DWORD got = 0;
        if (!InternetReadFile(call.handle, piece, sizeof piece, &got) || got == 0) break;
        reply.body.append(piece, got);
    }
    return reply;
}

bool RandomBytes(unsigned char* into, size_t count) {
    while (count > 0) {
        // BCryptGenRandom takes a ULONG count, so larger requests are filled 2^30 bytes at a time.
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(count, 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, into, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        into += chunk;
        count -= chunk;
    }
    return true;
}

bool ShellOpen(const std::string& address) {
    const HINSTANCE result = ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA reports success with a value above 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// Windows builds trust the system's root store, so the path is ignored.
void UseAuthorityFile(const std::string&) {}

}  // namespace ashen::http::detail

#endif
