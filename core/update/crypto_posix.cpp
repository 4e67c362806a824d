// The host's SHA-256 and ECDSA P-256 checks: OpenSSL's libcrypto in place of
// bcrypt. A key that bcrypt would refuse (a point off the curve) is refused
// here with the status bcrypt gives for it.
#if !defined(_WIN32)

#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>

#include "core/update/manifest.h"

namespace ashen::update_logic {

namespace {

// bcrypt's STATUS_INVALID_PARAMETER.
constexpr uint32_t kStatusInvalidParameter = 0xC000000D;


}  // namespace

bool Sha256(const void* data, size_t size, unsigned char out[kSha256Size]) {
    unsigned int length = 0;
    return EVP_Digest(data, size, out, &length, EVP_sha256(), nullptr) == 1 && length == kSha256Size;
}

detail::VerifyOutcome detail::VerifyP256(const unsigned char point[kPointSize], const unsigned char hash[kSha256Size],
                                         const unsigned char signature[kSignatureSize]) {
    VerifyOutcome outcome;
    unsigned char der[sizeof kKeyHeader + kPointSize];
    std::memcpy(der, kKeyHeader, sizeof kKeyHeader);
    std::memcpy(der + sizeof kKeyHeader, point, kPointSize);
    const unsigned char* read = der;
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &read, sizeof der);
    if (!key) {
        outcome.end = VerifyEnd::kKeyRefused;
        outcome.status = kStatusInvalidParameter;
        return outcome;
    }

    outcome.end = VerifyEnd::kMismatch;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    BIGNUM* r = BN_bin2bn(signature, kSignatureSize / 2, nullptr);
    BIGNUM* s = BN_bin2bn(signature + kSignatureSize / 2, kSignatureSize / 2, nullptr);
    if (sig && r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
        r = s = nullptr;  // the signature owns them now
        unsigned char* encoded = nullptr;
        const int encodedSize = i2d_ECDSA_SIG(sig, &encoded);
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
        if (encodedSize > 0 && context && EVP_PKEY_verify_init(context) == 1 &&
            EVP_PKEY_verify(context, encoded, static_cast<size_t>(encodedSize), hash, kSha256Size) == 1)
            outcome.end = VerifyEnd::kVerified;
        EVP_PKEY_CTX_free(context);
        OPENSSL_free(encoded);
    }
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    EVP_PKEY_free(key);
    return outcome;
}

}  // namespace ashen::update_logic

#endif
