#include "core/http/http.h"

#include <cctype>
#include <utility>
#include <vector>

#include "core/host/guard.h"
#include "core/text/text.h"

namespace ashen::http {

namespace {

// Finishes the job when the request's callable goes without having run: the
// thread starter drops it when it cannot make a thread.
struct Pending {
    std::shared_ptr<Job> job;
    bool ran = false;
    ~Pending() {
        if (!ran && job) Finish(*job, 0, kNoThread);
    }
};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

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
    start([pending, request = std::move(request)] {
        pending->ran = true;
        try {
            // The reply is read here, on this thread, before the job finishes with it.
            Job reply;
            Perform(request, reply);
            if (request.read) request.read(reply.status, reply.body);
            Finish(*pending->job, reply.status, std::move(reply.body));
        } catch (...) {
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
    const bool credentials = CarriesCredentials(request.headers);
    if (credentials && parts.scheme != detail::Scheme::kHttps) {
        Finish(job, 0, kCredentialsNeedHttps);
        return;
    }
    detail::Reply reply = detail::Exchange(parts, request);
    switch (reply.outcome) {
        case detail::Reply::Outcome::kAnswered: Finish(job, reply.status, std::move(reply.body)); return;
        case detail::Reply::Outcome::kNotSent:
            Finish(job, 0, kNotSent + std::to_string(reply.error) + ")");
            return;
        case detail::Reply::Outcome::kNoConnection:
        case detail::Reply::Outcome::kRedirected: break;
    }
    Finish(job, 0, kNoConnection);
}

bool IsBrowserAddress(const std::string& address) {
    return StartsWith(address, "https://") || StartsWith(address, "http://");
}

bool OpenInBrowser(const std::string& address) { return IsBrowserAddress(address) && detail::ShellOpen(address); }

std::string RandomHex(int count) {
    if (count <= 0) return "";
    std::string bytes(static_cast<size_t>(count), '\0');
    if (!detail::RandomBytes(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size())) return "";
    return text::HexOf(bytes);
}

namespace {

// Whether the header line from `at` to `end` is an "Authorization" header.
bool IsCredentialsLine(const std::string& headers, size_t at, size_t end) {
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

bool CarriesCredentials(const std::string& headers) { return WithoutCredentials(headers).size() != headers.size(); }

namespace detail {

bool FollowRedirect(const Request& first, const AddressParts& origin, int status, const std::string& target,
                    Request& hop, AddressParts& parts) {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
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

Reply Exchange(const AddressParts& parts, const Request& request, BodySink* sink) {
    Request hop = request;
    AddressParts at = parts;
    for (int redirects = 0;; ++redirects) {
        // Made apart: the exchange still uses the request it sent.
        Request next;
        AddressParts nextParts;
        const auto follows = [&](int status, const std::string& target) {
            next = hop;
            return redirects < kMostRedirects && FollowRedirect(request, parts, status, target, next, nextParts);
        };
        Reply reply = ExchangeOnce(at, hop, sink, follows);
        if (reply.outcome != Reply::Outcome::kRedirected) return reply;
        hop = std::move(next);
        at = std::move(nextParts);
    }
}

}  // namespace detail

}  // namespace ashen::http
