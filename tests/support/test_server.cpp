/*
 * Reads the ports and certificate texts that the test-server tool passes through environment
 * variables, builds URLs from them, and trusts the run's certificate authority while a
 * TrustedAuthority lives. ServerTest joins them. SetUpTestSuite reads the servers once per suite
 * and creates one shared TrustedAuthority only when all of them were found. Each test's SetUp
 * fails at once unless both steps succeeded. TearDownTestSuite deletes the authority, and its
 * destructor takes the trust back.
 */
#include "tests/support/test_server.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#include <wincrypt.h>

#include <vector>
#else
#include "core/http/http.h"
#endif

namespace ashen::test {

namespace {

int Port(const char* name) {
    const char* text = std::getenv(name);
    // A missing variable gives 0, as does text that atoi cannot read, and ReadTestServers treats 0
    // as absent.
    return text ? std::atoi(text) : 0;
}

std::string Text(const char* name) {
    const char* text = std::getenv(name);
    return text ? text : "";
}

}  // namespace

std::string TestServers::Url(const char* scheme, const char* host, int port, const std::string& path) {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
}

bool ReadTestServers(TestServers& servers) {
    servers.http = Port("TARNWICK_TEST_HTTP");
    servers.https = Port("TARNWICK_TEST_HTTPS");
    servers.otherHttps = Port("TARNWICK_TEST_OTHER_HTTPS");
    servers.untrusted = Port("TARNWICK_TEST_UNTRUSTED");
    servers.closed = Port("TARNWICK_TEST_CLOSED");
    servers.authorityFile = Text("TARNWICK_TEST_CA");
    servers.authorityDer = Text("TARNWICK_TEST_CA_DER");
    servers.siteFolder = Text("TARNWICK_TEST_SITE");
    if (!servers.siteFolder.empty()) {
#if defined(_WIN32)
        // Under wine the drive Z: is the host's root.
        for (char& c : servers.siteFolder)
            if (c == '/') c = '\\';
        servers.siteFolder = "Z:" + servers.siteFolder + "\\";
#else
        // The folder always ends in a separator, so a file name can be appended directly.
        servers.siteFolder += "/";
#endif
    }
    // Every port must be positive and every text set; one missing value makes the whole run count
    // as not started by the tool.
    return servers.http > 0 && servers.https > 0 && servers.otherHttps > 0 && servers.untrusted > 0 && servers.closed > 0 &&
           !servers.authorityFile.empty() && !servers.authorityDer.empty() && !servers.siteFolder.empty();
}

#if defined(_WIN32)

namespace {

// The root store that WinINet's certificate checks trust; its changes are
// written out at once.
HCERTSTORE OpenRoot() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
}

void Commit(HCERTSTORE store) { CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr); }

}  // namespace

TrustedAuthority::TrustedAuthority(const TestServers& servers) {
    const std::string& text = servers.authorityDer;
    DWORD size = 0;
    // The first call only measures the decoded size; the second call fills the buffer of that
    // size.
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
        return;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, der.data(), &size,
                              nullptr, nullptr))
        return;
    HCERTSTORE root = OpenRoot();
    if (!root) return;
    PCCERT_CONTEXT added = nullptr;
    // Replacing an existing copy lets a certificate already in the store be added again; `added`
    // receives a context for the stored certificate, which is kept so the destructor can remove
    // it.
    if (CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_REPLACE_EXISTING,
                                         &added)) {
        // Committed at once, so the store holds the change when HTTPS requests read it.
        Commit(root);
        m_certificate = added;
        m_trusted = true;
    }
    CertCloseStore(root, 0);
}

TrustedAuthority::~TrustedAuthority() {
    auto added = static_cast<PCCERT_CONTEXT>(m_certificate);
    if (!added) return;
    if (HCERTSTORE root = OpenRoot()) {
        // The stored copy is found again through a newly opened store handle;
        // CertDeleteCertificateFromStore also frees `kept`.
        if (PCCERT_CONTEXT kept = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, added,
                                                             nullptr)) {
            CertDeleteCertificateFromStore(kept);
            Commit(root);
        }
        CertCloseStore(root, 0);
    }
    // Frees the context that the constructor kept, whether or not it was found and deleted.
    CertFreeCertificateContext(added);
}

#else

TrustedAuthority::TrustedAuthority(const TestServers& servers) {
    // An empty authority file makes Trusted() false, so SetUp fails every test.
    http::detail::UseAuthorityFile(servers.authorityFile);
    m_trusted = !servers.authorityFile.empty();
}

TrustedAuthority::~TrustedAuthority() { http::detail::UseAuthorityFile(""); }

#endif

TestServers ServerTest::s_servers;
bool ServerTest::s_ready = false;
TrustedAuthority* ServerTest::s_trust = nullptr;

void ServerTest::SetUpTestSuite() {
    s_ready = ReadTestServers(s_servers);
    // Made on the heap so it lives from the suite's start until TearDownTestSuite and is shared by
    // all of the suite's tests.
    if (s_ready) s_trust = new TrustedAuthority(s_servers);
}

void ServerTest::TearDownTestSuite() {
    delete s_trust;
    s_trust = nullptr;
}

void ServerTest::SetUp() {
    // ASSERT_TRUE ends the test here, so no test body runs without the servers.
    ASSERT_TRUE(s_ready) << "run this program under tools/test-server";
    ASSERT_TRUE(s_trust && s_trust->Trusted()) << "the run's certificate authority is not trusted";
}

}  // namespace ashen::test
