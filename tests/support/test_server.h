// The local HTTP and HTTPS servers that tools/test-server runs beside a test
// program (a test folder holding a file "test-server" is run that way), and
// the run's throw-away certificate authority.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace ashen::test {

struct TestServers {
    int http = 0;       // plain HTTP
    int https = 0;      // HTTPS, certificate for "localhost" from the run's authority
    int otherHttps = 0;  // a second such server: another origin
    int untrusted = 0;  // HTTPS, a self-signed certificate for "localhost"
    int closed = 0;     // refuses every connection
    std::string authorityFile;  // the authority's certificate, PEM
    std::string authorityDer;   // the same, DER in base64
    // The folder whose files the servers serve below "/download/", as this
    // program names it, with a trailing separator.
    std::string siteFolder;

    // "<scheme>://<host>:<port><path>".
    static std::string Url(const char* scheme, const char* host, int port, const std::string& path);
    std::string Http(const std::string& path) const { return Url("http", "127.0.0.1", http, path); }
    std::string Https(const std::string& path) const { return Url("https", "localhost", https, path); }
    std::string OtherHttps(const std::string& path) const { return Url("https", "localhost", otherHttps, path); }
    // The update site on the HTTPS server, whose download folder is siteFolder.
    std::string Site() const { return Https("/"); }
};

// The servers of this run, from the environment; false when the program was
// not started by tools/test-server.
bool ReadTestServers(TestServers& servers);

// Trusts the run's authority for this process's HTTPS requests while it
// lives: the host's through the HTTP client's authority file, a Windows
// program's through the machine's root store (of the run's private wine
// prefix), from which it takes the certificate out again.
class TrustedAuthority {
public:
    explicit TrustedAuthority(const TestServers& servers);
    ~TrustedAuthority();
    TrustedAuthority(const TrustedAuthority&) = delete;
    TrustedAuthority& operator=(const TrustedAuthority&) = delete;
    bool Trusted() const { return m_trusted; }

private:
    bool m_trusted = false;
    const void* m_certificate = nullptr;
};

// A fixture for tests against the servers: it reads them and trusts the
// run's authority for the whole suite, and every test fails at once when the
// program was not started by tools/test-server.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static TestServers s_servers;
    static bool s_ready;
    static TrustedAuthority* s_trust;
};

}  // namespace ashen::test
