/*
 * Sends HTTP requests on a worker thread and lets the game's thread poll a shared Job for the
 * result. Finish writes a job's status and body under its mutex, and only its first call counts,
 * so later finishes are ignored. Perform checks the address, refuses credentials over anything but
 * https, and hands off to Exchange, which follows redirects up to kMostRedirects times. Each
 * redirect target is resolved against the current address as RFC 3986 resolves a reference, must
 * be https, and loses its Authorization lines when it leaves the first request's host and port.
 * Smaller helpers open browser addresses and make random hex.
 */
#include "core/http/http.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "core/host/guard.h"
#include "core/text/text.h"

namespace ashen::http {

namespace {

// Finishes the job when the request's callable goes without having run: the
// thread starter drops it when it cannot make a thread.
struct Pending {
    // Shared by every copy of the worker's callable; the destructor runs when the last copy goes,
    // so a callable dropped unrun still leaves the job done with kNoThread and a poller does not
    // wait forever.
    std::shared_ptr<Job> job;
    bool ran = false;
    ~Pending() {
        if (!ran && job) Finish(*job, 0, kNoThread);
    }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The done check makes the first result final: a later kNoThread or kNoConnection cannot overwrite
// a real reply.
void Finish(Job& job, int status, std::string body) {
    std::lock_guard<std::mutex> hold(job.mutex);
    if (job.done) return;
    job.status = status;
    job.body = std::move(body);
    job.done = true;
}

std::shared_ptr<Job> SendWith(const ThreadStarter& start, Request request) {
    auto job = std::make_shared<Job>();
    auto pending = std::make_shared<Pending>();
    pending->job = job;
    // The job is returned at once, before the worker has run; the caller learns the outcome only
    // through Poll.
    start([pending, request = std::move(request)] {
        pending->ran = true;
        try {
            // The reply is read here, on this thread, before the job finishes with it.
            Job reply;
            Perform(request, reply);
            if (request.read) request.read(reply.status, reply.body);
            Finish(*pending->job, reply.status, std::move(reply.body));
        } catch (...) {
            // Any exception from Perform or from the read callback ends the job as kNoConnection,
            // since the local reply has not yet been copied into it.
            Finish(*pending->job, 0, kNoConnection);
        }
    });
    return job;
}

std::shared_ptr<Job> Send(Request request) {
    return SendWith([](std::function<void()> job) { internal::RunOnThread(std::move(job)); }, std::move(request));
}

std::shared_ptr<Job> Send(const std::string& method, const std::string& address, const std::string& headers,
                          const std::string& body, unsigned int timeoutMs) {
    return Send(Request{method, address, headers, body, timeoutMs});
}

// False for a null job or one not yet done; once done it may be polled again and copies the body
// each time.
bool Poll(const std::shared_ptr<Job>& job, Result& result) {
    if (!job) return false;
    std::lock_guard<std::mutex> hold(job->mutex);
    if (!job->done) return false;
    result.status = job->status;
    result.body = job->body;
    return true;
}

void Perform(const Request& request, Job& job) {
    detail::AddressParts parts;
    if (!detail::SplitAddress(request.address, parts)) {
        Finish(job, 0, kNoUrl);
        return;
    }
    // Credentials are checked before any connection, so an Authorization header never goes out
    // over plain http.
    const bool credentials = CarriesCredentials(request.headers);
    if (credentials && parts.scheme != detail::Scheme::kHttps) {
        Finish(job, 0, kCredentialsNeedHttps);
        return;
    }
    detail::Reply reply = detail::Exchange(parts, request);
    switch (reply.outcome) {
        case detail::Reply::Outcome::kAnswered: Finish(job, reply.status, std::move(reply.body)); return;
        case detail::Reply::Outcome::kNotSent:
            // The exchange's error number is appended to kNotSent and closed with ")".
            Finish(job, 0, kNotSent + std::to_string(reply.error) + ")");
            return;
        case detail::Reply::Outcome::kNoConnection:
        case detail::Reply::Outcome::kRedirected: break;
    }
    Finish(job, 0, kNoConnection);
}

// Only http and https addresses count, and OpenInBrowser hands nothing else to the shell.
bool IsBrowserAddress(const std::string& address) {
    return StartsWith(address, "https://") || StartsWith(address, "http://");
}

bool OpenInBrowser(const std::string& address) { return IsBrowserAddress(address) && detail::ShellOpen(address); }

// Answers empty for a count of zero or less, or when random bytes cannot be had.
std::string RandomHex(int count) {
    if (count <= 0) return "";
    std::string bytes(static_cast<size_t>(count), '\0');
    if (!detail::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size())) return "";
    return text::HexOf(bytes);
}

namespace {

// Whether the header line from `at` to `end` is an "Authorization" header.
bool IsCredentialsLine(const std::string& headers, size_t at, size_t end) {
    // Skips leading blanks and carriage returns, matches the name case-insensitively, then allows
    // blanks before the colon: "  AUTHORIZATION : x" matches, while "Authorization-Id: x" does
    // not, because '-' is not ':'.
    static constexpr char kName[] = "authorization";
    constexpr size_t kLength = sizeof kName - 1;
    while (at < end && (headers[at] == ' ' || headers[at] == '\t' || headers[at] == '\r')) ++at;
    size_t i = 0;
    while (i < kLength && at + i < end && std::tolower(static_cast<unsigned char>(headers[at + i])) == kName[i]) ++i;
    if (i < kLength) return false;
    size_t colon = at + i;
    while (colon < end && (headers[colon] == ' ' || headers[colon] == '\t')) ++colon;
    return colon < end && headers[colon] == ':';
}

}  // namespace

// Lines split at '\n' and keep their newline, and a last line without one is checked too, so kept
// lines are copied byte for byte.
std::string WithoutCredentials(const std::string& headers) {
    std::string kept;
    size_t line = 0;
    while (line < headers.size()) {
        size_t end = headers.find('\n', line);
        end = end == std::string::npos ? headers.size() : end + 1;
        if (!IsCredentialsLine(headers, line, end)) kept.append(headers, line, end - line);
        line = end;
    }
    return kept;
}

// Any dropped line shortens the text, so a length change means at least one Authorization line.
bool CarriesCredentials(const std::string& headers) { return WithoutCredentials(headers).size() != headers.size(); }

namespace detail {

namespace {

// A URI reference split as RFC 3986 (appendix B) splits one, without its
// fragment.
struct Reference {
    bool hasScheme = false;
    bool hasAuthority = false;
    bool hasQuery = false;
    std::string scheme;
    std::string authority;
    std::string path;
    std::string query;
};

Reference SplitReference(std::string_view text) {
    Reference reference;
    text = text.substr(0, text.find('#'));
    const size_t colon = text.find_first_of(":/?");
    if (colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
        reference.hasScheme = true;
        reference.scheme = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//")) {
        const size_t end = std::min(text.find_first_of("/?", 2), text.size());
        reference.hasAuthority = true;
        reference.authority = text.substr(2, end - 2);
        text.remove_prefix(end);
    }
    const size_t question = std::min(text.find('?'), text.size());
    reference.path = text.substr(0, question);
    if (question < text.size()) {
        reference.hasQuery = true;
        reference.query = text.substr(question + 1);
    }
    return reference;
}

// The path without its "." and ".." segments (RFC 3986, 5.2.4).
std::string RemoveDotSegments(std::string_view in) {
    std::string out;
    const auto dropLastSegment = [&out] {
        const size_t slash = out.rfind('/');
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./") || in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.starts_with("/../") || in == "/..") {
            in = in.size() == 3 ? "/" : in.substr(3);
            dropLastSegment();
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const size_t end = std::min(in.find('/', 1), in.size());
            out.append(in.substr(0, end));
            in.remove_prefix(end);
        }
    }
    return out;
}

// A relative path against the base's (RFC 3986, 5.2.3).
std::string MergePaths(const Reference& base, const std::string& path) {
    if (base.hasAuthority && base.path.empty()) return "/" + path;
    const size_t slash = base.path.rfind('/');
    return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + path;
}

}  // namespace

// An empty answer means the redirect is refused: blank, too long, containing spaces, control or
// non-ASCII bytes or a backslash, or naming only a fragment.
std::string RedirectTarget(const std::string& base, const std::string& location) {
    // The blanks around a header's value are no part of it.
    const size_t first = location.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    const std::string_view text(location.data() + first, location.find_last_not_of(" \t") + 1 - first);
    if (text.size() > kLongestLocation) return "";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 127 || byte == '\\') return "";
    }
    const Reference reference = SplitReference(text);
    // Nothing but a fragment names the request itself.
    if (!reference.hasScheme && !reference.hasAuthority && reference.path.empty() && !reference.hasQuery) return "";

    // RFC 3986, 5.2.2, without the fragment.
    const Reference from = SplitReference(base);
    Reference to = reference;
    to.path = RemoveDotSegments(reference.path);
    if (!reference.hasScheme) {
        to.hasScheme = from.hasScheme;
        to.scheme = from.scheme;
        if (!reference.hasAuthority) {
            to.hasAuthority = from.hasAuthority;
            to.authority = from.authority;
            if (reference.path.empty()) {
                to.path = from.path;
            } else if (reference.path.front() != '/') {
                to.path = RemoveDotSegments(MergePaths(from, reference.path));
            }
        }
    }
    std::string target;
    if (to.hasScheme) target += to.scheme + ":";
    if (to.hasAuthority) target += "//" + to.authority;
    target += to.path;
    if (to.hasQuery) target += "?" + to.query;
    return target;
}

bool FollowRedirect(const Request& first, const AddressParts& origin, int status, const std::string& location,
                    Request& hop, AddressParts& parts) {
    // 303 turns anything but HEAD into a GET without a body, and 301 and 302 do so only for POST.
    // Headers always come from the first request, kept whole only when host (in any case) and port
    // match the first origin, so a hop back to that origin gets its credentials again.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
    const std::string target = RedirectTarget(hop.address, location);
    AddressParts to;
    if (!SplitAddress(target, to) || to.scheme != Scheme::kHttps || to.host.empty()) return false;
    if ((status == 303 && hop.method != "HEAD") || ((status == 301 || status == 302) && hop.method == "POST")) {
        hop.method = "GET";
        hop.body.clear();
    }
    hop.address = target;
    const bool sameOrigin = text::Lower(to.host) == text::Lower(origin.host) && to.port == origin.port;
    hop.headers = sameOrigin ? first.headers : WithoutCredentials(first.headers);
    parts = std::move(to);
    return true;
}

// Each hop's lambda copies the current hop into next before FollowRedirect edits it, and once
// redirects reaches kMostRedirects it answers false; the loop goes on only while the exchange
// reports a redirect it followed.
Reply Exchange(const AddressParts& parts, const Request& request, BodySink* sink) {
    Request hop = request;
    AddressParts at = parts;
    for (int redirects = 0;; ++redirects) {
        // Made apart: the exchange still uses the request it sent.
        Request next;
        AddressParts nextParts;
        const auto follows = [&](int status, const std::string& location) {
            next = hop;
            return redirects < kMostRedirects && FollowRedirect(request, parts, status, location, next, nextParts);
        };
        Reply reply = ExchangeOnce(at, hop, sink, follows);
        if (reply.outcome != Reply::Outcome::kRedirected) return reply;
        hop = std::move(next);
        at = std::move(nextParts);
    }
}

}  // namespace detail

}  // namespace ashen::http
