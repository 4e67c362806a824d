/*
 * Makes a throw-away P-256 key pair and signs texts with it. On Windows it uses bcrypt: it keeps
 * the key handle and builds the public PEM from the exported point. Elsewhere it uses the signing
 * tool's functions and keeps both PEM blocks. PublicKeyPem puts the fixed key header before the
 * point, encodes the result in base64 and wraps it in PEM lines. A key that could not be made
 * leaves the public PEM empty, so Made() is false.
 */
#include "tests/support/test_key.h"

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include "tools/update_signing.h"
#endif

#include "core/update/manifest.h"

namespace ashen::test {

std::string PublicKeyPem(const unsigned char* point) {
    std::string der(reinterpret_cast<const char*>(update_logic::kKeyHeader), sizeof update_logic::kKeyHeader);
    der.append(reinterpret_cast<const char*>(point), update_logic::kPointSize);
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    // Each 3 bytes become 4 digits; a last group of 1 or 2 bytes is padded with two or one '='.
    for (size_t at = 0; at < der.size(); at += 3) {
        const size_t left = der.size() - at;
        unsigned bits = static_cast<unsigned char>(der[at]) << 16;
        if (left > 1) bits |= static_cast<unsigned char>(der[at + 1]) << 8;
        if (left > 2) bits |= static_cast<unsigned char>(der[at + 2]);
        base64 += kDigits[(bits >> 18) & 63];
        base64 += kDigits[(bits >> 12) & 63];
        base64 += left > 1 ? kDigits[(bits >> 6) & 63] : '=';
        base64 += left > 2 ? kDigits[bits & 63] : '=';
    }
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // PEM lines hold at most 64 base64 characters, the last one possibly fewer.
    for (size_t at = 0; at < base64.size(); at += 64) pem += base64.substr(at, 64) + "\n";
    return pem + "-----END PUBLIC KEY-----\n";
}

}  // namespace ashen::test

#if defined(_WIN32)

namespace ashen::test {

TestKey::TestKey() {
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) return;
    BCRYPT_KEY_HANDLE key = nullptr;
    if (!BCRYPT_SUCCESS(BCryptGenerateKeyPair(provider, &key, 256, 0)) ||
        !BCRYPT_SUCCESS(BCryptFinalizeKeyPair(key, 0))) {
        if (key) BCryptDestroyKey(key);
        BCryptCloseAlgorithmProvider(provider, 0);
        return;
    }
    BCryptCloseAlgorithmProvider(provider, 0);
    m_key = key;
    // The public blob is a BCRYPT_ECCKEY_BLOB header followed by the point, and only the point
    // after the header is passed on; an export of any other size leaves the public PEM empty.
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + update_logic::kPointSize];
    ULONG size = 0;
    if (BCRYPT_SUCCESS(BCryptExportKey(key, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0)) &&
        size == sizeof blob)
        m_publicPem = PublicKeyPem(blob + sizeof(BCRYPT_ECCKEY_BLOB));
}

TestKey::~TestKey() {
    if (m_key) BCryptDestroyKey(static_cast<BCRYPT_KEY_HANDLE>(m_key));
}

std::string TestKey::Sign(const std::string& text) const {
    unsigned char hash[update_logic::kSha256Size];
    // An empty result stands for failure: either no key was made or the hash could not be taken.
    if (!m_key || !update_logic::Sha256(text.data(), text.size(), hash)) return "";
    unsigned char signature[update_logic::kSignatureSize];
    ULONG size = 0;
    // A signature whose size differs from kSignatureSize also counts as a failure.
    if (!BCRYPT_SUCCESS(BCryptSignHash(static_cast<BCRYPT_KEY_HANDLE>(m_key), nullptr, hash, sizeof hash, signature,
                                       sizeof signature, &size, 0)) ||
        size != sizeof signature)
        return "";
    // Each byte gives two lower-case hex digits, high nibble first: 0x3A gives "3a".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : signature) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace ashen::test

#else

namespace ashen::test {

// When making the pair fails, both PEMs stay empty and Made() reports false.
TestKey::TestKey() {
    signing::KeyPair pair;
    if (!signing::MakeKeyPair(pair)) return;
    m_privatePem = pair.privatePem;
    m_publicPem = pair.publicPem;
}

TestKey::~TestKey() = default;

std::string TestKey::Sign(const std::string& text) const { return signing::Sign(m_privatePem, text); }

}  // namespace ashen::test

#endif
