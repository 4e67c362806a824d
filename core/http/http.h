// HTTP and HTTPS requests for modules, each on a thread of its own: Send
// answers a shared job at once and the module polls it once a tick. Beside
// it, opening an address in the user's browser and random hexadecimal text
// from the system's generator. WinINet, shell32 and bcrypt serve it on
// Windows; libcurl and the system's random source on the host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ashen::http {

// One request's shared state; every field under the mutex.
struct Job {
    std::mutex mutex;
    bool done = false;
    int status = 0;    // the reply's status code; 0 when none came
    std::string body;  // the reply's body, or the failure text
};

struct Result {
    int status = 0;
    std::string body;
};

// Starts the request on a thread of its own and answers its job at once.
// `headers` are header lines separated by "\r\n", or empty.
std::shared_ptr<Job> Send(const std::string& method, const std::string& address, const std::string& headers,
                          const std::string& body, unsigned int timeoutMs);
// True once the job has finished, with its status and a copy of its body in
// `result`. A null job answers false.
bool Poll(const std::shared_ptr<Job>& job, Result& result);
// Opens an "https://" or "http://" address in the user's browser.
bool OpenInBrowser(const std::string& address);
// `count` random bytes from the system's generator as 2 x count lower-case
// hexadecimal digits; empty when the generator fails.
std::string RandomHex(int count);

// The body ends once it holds this much before the next piece is read.
inline constexpr size_t kBodyCap = 16000000;
// The size of the pieces the body is read in.
inline constexpr size_t kPieceSize = 4096;

// The failure texts a finished job may hold (the send's ends with its error).
inline constexpr char kNoUrl[] = "the address is no URL";
inline constexpr char kNoConnection[] = "no connection";
inline constexpr char kNotSent[] = "the request did not go out (error ";
inline constexpr char kNoThread[] = "the request could not be started (no thread)";
inline constexpr char kCredentialsNeedHttps[] = "the request carries credentials and goes out only over https";

struct Request {
    std::string method;
    std::string address;
    std::string headers;
    std::string body;
    unsigned int timeoutMs = 0;
    // When set, run on the request's own thread with the status and body
    // before the job finishes with them, so that the poller gets the reply
    // read; it may change or take the body.
    std::function<void(int status, std::string& body)> read = nullptr;
};

// Send of a whole request.
std::shared_ptr<Job> Send(Request request);

// Runs the request to its end on the calling thread and finishes the job.
void Perform(const Request& request, Job& job);
// Finishes the job with a status and a body, once.
void Finish(Job& job, int status, std::string body);
// Whether OpenInBrowser opens the address.
bool IsBrowserAddress(const std::string& address);
// Whether the header lines hold an "Authorization" header.
bool CarriesCredentials(const std::string& headers);
// The header lines without their "Authorization" headers.
std::string WithoutCredentials(const std::string& headers);

// Starts a callable on a thread of its own; drops it when none can be made.
using ThreadStarter = std::function<void(std::function<void()>)>;
// Send with the given thread starter: a request whose callable is dropped
// without running finishes at once with status 0 and kNoThread.
std::shared_ptr<Job> SendWith(const ThreadStarter& start, Request request);

// The system's side.
namespace detail {

enum class Scheme { kHttp, kHttps, kOther };

// An address split as InternetCrackUrlA splits it.
struct AddressParts {
    Scheme scheme = Scheme::kOther;
    std::string host;   // at most 256 characters
    int port = 0;
    std::string path;   // at most 2048 characters
    std::string query;  // with its "?", at most 2048 characters
};
bool SplitAddress(const std::string& address, AddressParts& parts);

// How the exchange with the server ended.
struct Reply {
    // kRedirected: the reply was a redirect that is followed.
    enum class Outcome { kNoConnection, kNotSent, kAnswered, kRedirected };
    Outcome outcome = Outcome::kNoConnection;
    uint32_t error = 0;  // the Windows error number when not sent
    int status = 0;
    std::string body;
};
// How many redirects one request follows at most.
inline constexpr int kMostRedirects = 10;
// The longest "Location" a redirect is followed to.
inline constexpr size_t kLongestLocation = 2048;

// The address that a redirect's "Location" names, resolved against the
// address of the request that got it (`base`) as a relative reference is, and
// without its fragment. Empty when the redirect is not followed: the
// Location is empty or blank, holds nothing but a fragment, is longer than
// kLongestLocation, or holds a space, a control character, a backslash or a
// byte over 126.
std::string RedirectTarget(const std::string& base, const std::string& location);

// The request that a redirect answered with `status` and `location` (its
// "Location" whole, as it came) leads to, made from the request that got it
// (`hop`, with `parts`): false when the reply is the answer. Only https
// targets are followed (RedirectTarget); 303, and 301 or 302 after a POST, go
// on as a GET without a body; the Authorization header goes only to the host
// and port of the first request (`first`, `origin`).
bool FollowRedirect(const Request& first, const AddressParts& origin, int status, const std::string& location,
                    Request& hop, AddressParts& parts);

// Takes a reply's body piece by piece in place of the reply, for transfers
// that watch each read.
class BodySink {
public:
    virtual ~BodySink() = default;
    // Once the reply's status is known: false reads no body.
    virtual bool Begin(int status) = 0;
    // Before each read: false ends the transfer.
    virtual bool GoOn() = 0;
    // A piece that was read: false ends the transfer.
    virtual bool Take(const char* data, size_t size) = 0;
    // A read failed with the system's error number; the transfer ends.
    virtual void BrokeOff(uint32_t error) = 0;
    // The most each read asks for.
    virtual size_t PieceSize() const = 0;
};

// Sends the request and reads the reply, following redirects as
// FollowRedirect says. With a sink the body goes to it and the reply's body
// stays empty.
Reply Exchange(const AddressParts& parts, const Request& request, BodySink* sink = nullptr);
// Asked once the status of a reply is known, with its "Location" whole, as it
// came (empty when it has none, or when it cannot be read whole): true when
// the reply is a redirect to follow.
using FollowsRedirect = std::function<bool(int status, const std::string& location)>;
// One exchange, the system's side: opens the session, connects, sends the
// request and reads the reply. A reply that `follows` takes is not read: the
// exchange ends with kRedirected.
Reply ExchangeOnce(const AddressParts& parts, const Request& request, BodySink* sink, const FollowsRedirect& follows);

bool RandomBytes(unsigned char* into, size_t count);
bool ShellOpen(const std::string& address);

// The host build trusts the certificate authorities of this PEM file in
// place of the system's (empty: the system's). Windows builds use the
// system's root store.
void UseAuthorityFile(const std::string& path);

}  // namespace detail

}  // namespace ashen::http
