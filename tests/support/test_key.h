// A P-256 key pair made for one test run, to sign update manifests with: its
// public half goes to the code under test in place of the built-in key.
// OpenSSL makes it on the host, bcrypt in the Windows programs.
#pragma once

#include <string>

namespace ashen::test {

// The 178-character PEM public-key block of a P-256 point (X then Y).
std::string PublicKeyPem(const unsigned char* point);

class TestKey {
public:
    TestKey();
    ~TestKey();
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    bool Made() const { return !m_publicPem.empty(); }
    // The 178-character PEM public-key block.
    const std::string& PublicPem() const { return m_publicPem; }
    // The signature of the text's SHA-256: r then s as 128 lower-case hex
    // digits; empty when signing failed.
    std::string Sign(const std::string& text) const;

private:
    std::string m_publicPem;
    std::string m_privatePem;  // the host's
    void* m_key = nullptr;     // the Windows programs'
};

}  // namespace ashen::test
