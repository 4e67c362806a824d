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
    detail::Reply reply = detail::Exchange(parts, request, credentials);
    switch (reply.outcome) {
        case detail::Reply::Outcome::kAnswered: Finish(job, reply.status, std::move(reply.body)); return;
        case detail::Reply::Outcome::kNotSent:
            Finish(job, 0, kNotSent + std::to_string(reply.error) + ")");
            return;
        case detail::Reply::Outcome::kNoConnection: break;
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

bool CarriesCredentials(const std::string& headers) {
    static constexpr char kName[] = "authorization";
    constexpr size_t kLength = sizeof kName - 1;
    size_t line = 0;
    while (line < headers.size()) {
        size_t end = headers.find('\n', line);
        if (end == std::string::npos) end = headers.size();
        size_t at = line;
        while (at < end && (headers[at] == ' ' || headers[at] == '\t' || headers[at] == '\r')) ++at;
        size_t i = 0;
        while (i < kLength && at + i < end &&
               std::tolower(static_cast<unsigned char>(headers[at + i])) == kName[i])
            ++i;
        if (i == kLength) {
            size_t colon = at + i;
            while (colon < end && (headers[colon] == ' ' || headers[colon] == '\t')) ++colon;
            if (colon < end && headers[colon] == ':') return true;
        }
        line = end + 1;
    }
    return false;
}

}  // namespace ashen::http
