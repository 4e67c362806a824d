#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/http/http.h"
#include "core/platform/platform.h"
#include "tests/support/test_server.h"
#include "tests/support/test_support.h"

namespace ashen::http {
namespace {

using test::TestServers;

constexpr unsigned int kTimeoutMs = 20000;

// Waits for a job to finish and for its thread to let go of it. The time
// limit only keeps a broken request from hanging the run.
Result Await(const std::shared_ptr<Job>& job) {
    Result result;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!Poll(job, result)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the request did not finish";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    while (job.use_count() > 1 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(job.use_count(), 1) << "the request's thread still holds its job";
    return result;
}

Result Fetch(const std::string& method, const std::string& address, const std::string& headers = "",
             const std::string& body = "", unsigned int timeoutMs = kTimeoutMs) {
    return Await(Send(method, address, headers, body, timeoutMs));
}

std::string NotSent(unsigned error) { return kNotSent + std::to_string(error) + ")"; }

// ---- requests against the local servers ------------------------------------

using Requests = test::ServerTest;

TEST_F(Requests, RepliesComeBackWithTheirStatusAndBody) {
    for (const std::string& base : {s_servers.Http(""), s_servers.Https("")}) {
        SCOPED_TRACE(base);
        const Result hello = Fetch("GET", base + "/hello");
        EXPECT_EQ(hello.status, 200);
        EXPECT_EQ(hello.body, "hello from the test server");
        const Result missing = Fetch("GET", base + "/missing");
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.body, "nothing here");
    }
}

TEST_F(Requests, APostCarriesItsHeadersAndBody) {
    for (const std::string& base : {s_servers.Http(""), s_servers.Https("")}) {
        SCOPED_TRACE(base);
        const Result echo = Fetch("POST", base + "/echo?page=2", "X-Test: yes\r\nX-Other: two words",
                                  "name=value&other=1");
        EXPECT_EQ(echo.status, 200);
        EXPECT_EQ(echo.body.rfind("POST /echo?page=2\n", 0), 0u) << echo.body;
        EXPECT_NE(echo.body.find("\nX-Test: yes\n"), std::string::npos) << echo.body;
        EXPECT_NE(echo.body.find("\nX-Other: two words\n"), std::string::npos) << echo.body;
        EXPECT_NE(echo.body.find("\nUser-Agent: Tarnwick\n"), std::string::npos) << echo.body;
        const std::string tail = "\n\nname=value&other=1";
        ASSERT_GE(echo.body.size(), tail.size());
        EXPECT_EQ(echo.body.substr(echo.body.size() - tail.size()), tail);
    }
}

TEST_F(Requests, ABodyEndsNearSixteenMillionBytes) {
    const Result big = Fetch("GET", s_servers.Http("/bytes/20000000"));
    EXPECT_EQ(big.status, 200);
    EXPECT_GE(big.body.size(), 16000000u);
    EXPECT_LE(big.body.size(), 16004095u);
    EXPECT_EQ(big.body.find_first_not_of('x'), std::string::npos);
}

TEST_F(Requests, FailuresFinishWithStatusZeroAndWhatHappened) {
    struct Case {
        const char* what;
        std::string address;
        unsigned int timeoutMs;
        std::string body;
    };
    const Case cases[] = {
        {"closed port", TestServers::Url("http", "127.0.0.1", s_servers.closed, "/hello"), kTimeoutMs, NotSent(12029)},

        {"untrusted certificate", TestServers::Url("https", "localhost", s_servers.untrusted, "/hello"), kTimeoutMs,
         NotSent(12045)},
        {"certificate for another name", TestServers::Url("https", "127.0.0.1", s_servers.https, "/hello"),
         kTimeoutMs, NotSent(12038)},
        {"no scheme", "127.0.0.1/hello", kTimeoutMs, kNoUrl},
        {"nothing at all", "", kTimeoutMs, kNoUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = Fetch("GET", c.address, "", "", c.timeoutMs);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.body, c.body);
    }
    // A server that never answers: the request ends after the time-out.
    // (WinINet names it 12002, or under wine as an aborted connection.)
    const Result slow = Fetch("GET", s_servers.Http("/slow"), "", "", 1000);
    EXPECT_EQ(slow.status, 0);
    EXPECT_EQ(slow.body.rfind(kNotSent, 0), 0u) << slow.body;
}

TEST_F(Requests, CredentialsGoOnlyOverHttps) {
    const std::string credentials = "Authorization: Bearer secret";
    // Not over plain HTTP, whatever the header's letter case.
    for (const std::string& headers : {credentials, std::string("X-A: 1\r\nauthorization : Basic eDp5")}) {
        const Result refused = Fetch("GET", s_servers.Http("/echo"), headers);
        EXPECT_EQ(refused.status, 0);
        EXPECT_EQ(refused.body, kCredentialsNeedHttps);
    }
    const Result echo = Fetch("GET", s_servers.Https("/echo"), credentials);
    EXPECT_EQ(echo.status, 200);
    EXPECT_NE(echo.body.find("\nAuthorization: Bearer secret\n"), std::string::npos) << echo.body;
}

// A POST with a key in its body, and one with a key in a header too,
// redirected every way from the https site: only a Location read whole that
// names an https address is followed, and without its fragment; the body
// goes on only with a 307 or 308; the header only to the same host and port.
TEST_F(Requests, RedirectsAreFollowedOnlyToHttps) {
    const std::string body = "key=secret";
    const std::string log = s_servers.siteFolder + "guild-requests";
    const std::string padding(2042, 'x');  // "/echo?" and this: 2,048 bytes
    std::string roundabout = "/";          // over 2,048 bytes, naming "/echo"
    while (roundabout.size() <= 2048) roundabout += "x/../";
    roundabout += "echo";
    struct Target {
        const char* what;
        std::string location;
        bool followed;
        bool credentials;  // the Authorization header reaches it
        std::string reached = "/echo";  // what the followed request asks for
    };
    const Target targets[] = {
        {"plain http", s_servers.Http("/guild/leak"), false, false},
        {"plain http, the same host name", TestServers::Url("http", "localhost", s_servers.http, "/guild/leak"), false,
         false},
        {"another scheme", "ftp://localhost/leak", false, false},
        {"https, another port", s_servers.OtherHttps("/echo"), true, false},
        {"https, the same host and port", s_servers.Https("/echo"), true, true},
        {"https, the same host written otherwise", TestServers::Url("https", "LocalHost", s_servers.https, "/echo"),
         true, true},
        {"https, a path of the same site", "/echo", true, true},
        {"an empty Location", "", false, false},
        {"a blank Location", "   ", false, false},
        {"a fragment alone", "#part", false, false},
        {"a path with a fragment", "/echo#part", true, true},
        {"https, another port, with a fragment", s_servers.OtherHttps("/echo#part"), true, false},
        {"a Location of 2,048 bytes", "/echo?" + padding, true, true, "/echo?" + padding},
        {"a Location of 2,049 bytes", "/echo?" + padding + "x", false, false},
        {"a Location over 2,048 bytes naming a short address", roundabout, false, false},
        // WinINet under wine keeps 4,085 bytes of a header line.
        {"a Location cut by WinINet", "/echo?" + std::string(5000, 'x'), false, false},
    };
    for (const std::string& headers : {std::string("X-Test: yes"), std::string("Authorization: Bearer secret\r\nX-Test: yes")}) {
        const bool keyed = CarriesCredentials(headers);
        for (const int status : {301, 302, 303, 307, 308}) {
            for (const Target& target : targets) {
                SCOPED_TRACE(testing::Message() << status << " to " << target.what << (keyed ? ", keyed" : ""));
                platform::Delete(log);
                ASSERT_EQ(platform::WriteWhole(s_servers.siteFolder + "guild-moved",
                                               std::to_string(status) + " " + target.location + "\nmoved", true),
                          platform::kOk);
                const Result result = Fetch("POST", s_servers.Https("/guild/moved"), headers, body);
                // Nothing but the redirect itself reached the scripted site.
                std::string reached;
                platform::ReadWhole(log, reached);
                EXPECT_EQ(reached, std::string("POST /moved|") + (keyed ? "Bearer secret" : "") + "|" + body + "\n");
                if (!target.followed) {
                    EXPECT_EQ(result.status, status);
                    EXPECT_EQ(result.body, "moved");
                    continue;
                }
                EXPECT_EQ(result.status, 200);
                const bool keepsBody = status == 307 || status == 308;
                const std::string line = (keepsBody ? "POST " : "GET ") + target.reached + "\n";
                EXPECT_EQ(result.body.rfind(line, 0), 0u) << result.body.substr(0, 200);
                EXPECT_EQ(test::Has(result.body, "\nAuthorization: Bearer secret\n"), keyed && target.credentials)
                    << result.body;
                EXPECT_TRUE(test::Has(result.body, "\nX-Test: yes\n")) << result.body;
                const std::string tail = keepsBody ? "\n\n" + body : "\n\n";
                EXPECT_TRUE(result.body.size() >= tail.size() &&
                            result.body.compare(result.body.size() - tail.size(), tail.size(), tail) == 0)
                    << result.body;
            }
        }
    }

    // A request of plain HTTP is not redirected to plain HTTP either.
    const Result plain = Fetch("GET", s_servers.Http("/redirect"));
    EXPECT_EQ(plain.status, 302);
    const Result followed = Fetch("GET", s_servers.Https("/redirect"));
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "hello from the test server");
}

TEST_F(Requests, ARequestFollowsTenRedirectsAtMost) {
    for (const int redirects : {10, 11}) {
        SCOPED_TRACE(redirects);
        std::string address = s_servers.OtherHttps("/hello");
        for (int i = 0; i < redirects; ++i) address = s_servers.Https("/redirect/307?" + address);
        const Result result = Fetch("GET", address);
        EXPECT_EQ(result.status, redirects == 10 ? 200 : 307);
    }
}

// ---- jobs --------------------------------------------------------------------

TEST(Jobs, AJobIsDoneOnlyOnceItsRequestFinished) {
    std::function<void()> held;
    const auto job = SendWith([&](std::function<void()> run) { held = std::move(run); },
                              Request{"GET", "no address", "", "", 1000});
    Result result;
    result.status = 7;
    EXPECT_FALSE(Poll(job, result));
    EXPECT_EQ(result.status, 7);
    held();
    ASSERT_TRUE(Poll(job, result));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, kNoUrl);
    // Polling again gives the same result.
    Result again;
    ASSERT_TRUE(Poll(job, again));
    EXPECT_EQ(again.body, kNoUrl);
    held = nullptr;
}

TEST(Jobs, ARequestWithoutAThreadFinishesAtOnce) {
    const auto job = SendWith([](std::function<void()>) {}, Request{"GET", "http://127.0.0.1:9/", "", "", 1000});
    Result result;
    ASSERT_TRUE(Poll(job, result));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, kNoThread);
}

TEST(Jobs, ARequestsReaderRunsOnItsThreadBeforeTheJobIsDone) {
    std::shared_ptr<Job> job;
    std::thread::id readOn;
    bool doneWhenRead = true;
    Request request{"GET", "no address", "", "", 1000};
    request.read = [&](int status, std::string& body) {
        readOn = std::this_thread::get_id();
        Result early;
        doneWhenRead = Poll(job, early);
        body = "read " + std::to_string(status) + ": " + body;
    };
    std::function<void()> held;
    job = SendWith([&](std::function<void()> run) { held = std::move(run); }, request);
    std::thread thread(held);
    const std::thread::id threadId = thread.get_id();
    thread.join();
    Result result;
    ASSERT_TRUE(Poll(job, result));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, std::string("read 0: ") + kNoUrl);
    EXPECT_EQ(readOn, threadId);
    EXPECT_FALSE(doneWhenRead);

    // A reader that throws: the job still finishes, with no answer.
    request.read = [](int, std::string&) { throw std::runtime_error("unreadable"); };
    job = SendWith([](std::function<void()> run) { run(); }, request);
    ASSERT_TRUE(Poll(job, result));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, kNoConnection);
}

TEST(Jobs, ANullJobIsNeverDone) {
    Result result;
    EXPECT_FALSE(Poll(nullptr, result));
}

// ---- addresses, header lines, the browser and random text ----------------------

TEST(Addresses, SplitWithTheirLimits) {
    struct Case {
        std::string address;
        bool splits;
        detail::Scheme scheme;
        std::string host;
        int port;
        std::string path;
        std::string query;
    };
    using detail::Scheme;
    const std::string host256(256, 'h'), path2047(2047, 'p'), query2047(2047, 'q');
    const Case cases[] = {
        {"http://localhost:8080/a/b?x=1&y=2", true, Scheme::kHttp, "localhost", 8080, "/a/b", "?x=1&y=2"},
        {"https://example.com", true, Scheme::kHttps, "example.com", 443, "", ""},
        {"HTTPS://Example.com/x", true, Scheme::kHttps, "Example.com", 443, "/x", ""},
        {"http://example.com/", true, Scheme::kHttp, "example.com", 80, "/", ""},
        {"http://user:password@example.com/p", true, Scheme::kHttp, "example.com", 80, "/p", ""},
        {"ftp://example.com/file", true, Scheme::kOther, "example.com", 21, "/file", ""},
        {"http://" + host256 + "/", true, Scheme::kHttp, host256, 80, "/", ""},
        {"http://" + host256 + "h/", false, {}, "", 0, "", ""},
        {"http://a/" + path2047, true, Scheme::kHttp, "a", 80, "/" + path2047, ""},
        {"http://a/" + path2047 + "p", false, {}, "", 0, "", ""},
        {"http://a/?" + query2047, true, Scheme::kHttp, "a", 80, "/", "?" + query2047},
        {"http://a/?" + query2047 + "q", false, {}, "", 0, "", ""},
        {"example.com/path", false, {}, "", 0, "", ""},
        {"", false, {}, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.substr(0, 60));
        detail::AddressParts parts;
        ASSERT_EQ(detail::SplitAddress(c.address, parts), c.splits);
        if (!c.splits) continue;
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
    }
}

// A Location is resolved against the address of the request that got it as
// a relative reference is, without its fragment; a redirect whose Location
// cannot name an address whole is not followed (empty).
TEST(Redirects, ALocationNamesAnAddressWholeOrNone) {
    const std::string base = "https://a/b/c/d;p?q#f";
    const std::string longest = "/" + std::string(detail::kLongestLocation - 1, 'x');
    struct Case {
        std::string location;
        std::string target;
    };
    const Case cases[] = {
        {"g", "https://a/b/c/g"},
        {"./g", "https://a/b/c/g"},
        {"g/", "https://a/b/c/g/"},
        {"/g", "https://a/g"},
        {"//g", "https://g"},
        {"?y", "https://a/b/c/d;p?y"},
        {"g?y", "https://a/b/c/g?y"},
        {";x", "https://a/b/c/;x"},
        {".", "https://a/b/c/"},
        {"./", "https://a/b/c/"},
        {"..", "https://a/b/"},
        {"../g", "https://a/b/g"},
        {"../..", "https://a/"},
        {"../../../g", "https://a/g"},
        {"/./g", "https://a/g"},
        {"/../g", "https://a/g"},
        {"g.", "https://a/b/c/g."},
        {"..g", "https://a/b/c/..g"},
        {"./g/.", "https://a/b/c/g/"},
        {"g/../h", "https://a/b/c/h"},
        {"g?y/./x", "https://a/b/c/g?y/./x"},
        {"HTTPS://Other:8443/x/../y?z", "HTTPS://Other:8443/y?z"},
        {"http://other", "http://other"},
        // The fragment is left off.
        {"g#s", "https://a/b/c/g"},
        {"g?y#s", "https://a/b/c/g?y"},
        {"g#s/../x", "https://a/b/c/g"},
        {"https://other/x#s", "https://other/x"},
        // Blanks around the header's value are no part of it.
        {" \t/g ", "https://a/g"},
        {longest, "https://a" + longest},
        // Not followed.
        {"", ""},
        {"   ", ""},
        {"\t", ""},
        {"#s", ""},
        {longest + "x", ""},
        {"/" + std::string(5000, 'x'), ""},
        {"/g h", ""},
        {"/g\x01", ""},
        {"/g\x7f", ""},
        {"/caf\xc3\xa9", ""},
        {"https:\\\\other\\x", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::RedirectTarget(base, c.location), c.target) << c.location.substr(0, 60);
    }
}

TEST(Headers, CredentialsAreAnAuthorizationHeader) {
    struct Case {
        const char* headers;
        bool credentials;
        const char* without;  // the headers without credentials
    };
    const Case cases[] = {
        {"", false, ""},
        {"Authorization: Bearer x", true, ""},
        {"X-One: 1\r\nAUTHORIZATION:Basic eDp5\r\n", true, "X-One: 1\r\n"},
        {"X-One: 1\nauthorization  : x", true, "X-One: 1\n"},
        {"Content-Type: a\r\nAuthorization: Bearer x\r\nX-Two: 2\r\n", true, "Content-Type: a\r\nX-Two: 2\r\n"},
        {"X-Authorization: x", false, "X-Authorization: x"},
        {"Proxy-Authorization: x", false, "Proxy-Authorization: x"},
        {"X-Note: Authorization: x", false, "X-Note: Authorization: x"},
        {"Authorizations: x", false, "Authorizations: x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CarriesCredentials(c.headers), c.credentials) << c.headers;
        EXPECT_EQ(WithoutCredentials(c.headers), c.without) << c.headers;
    }
}

TEST(Browser, OnlyWebAddressesInLowerCaseOpen) {
    struct Case {
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.com/page", true}, {"http://example.com", true},   {"HTTPS://example.com", false},
        {"Http://example.com", false},      {"ftp://example.com", false},   {"file:///c:/windows/notepad.exe", false},
        {"javascript:alert(1)", false},     {"example.com", false},         {"", false},
        {" https://example.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBrowserAddress(c.address), c.opens) << c.address;
        if (!c.opens) {
            EXPECT_FALSE(OpenInBrowser(c.address)) << c.address;
        }
    }
}

TEST(RandomText, HexDigitsFromTheSystemsGenerator) {
    const std::string first = RandomHex(16);
    const std::string second = RandomHex(16);
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, second);
    EXPECT_EQ(RandomHex(0), "");
    EXPECT_EQ(RandomHex(-4), "");
    EXPECT_EQ(RandomHex(1000).size(), 2000u);
}

}  // namespace
}  // namespace ashen::http
