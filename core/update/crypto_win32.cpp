// SHA-256 and ECDSA P-256 checks through the system's cryptography (bcrypt).
#if defined(_WIN32)

#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "core/update/manifest.h"

namespace ashen::update_logic {

namespace {

// Closes a provider when it goes.
struct Provider {
    BCRYPT_ALG_HANDLE handle = nullptr;
    // Closes the provider on every return path. Where a hash or key is made, it is destroyed
    // earlier in the function, before this runs.
    ~Provider() {
        if (handle) BCryptCloseAlgorithmProvider(handle, 0);
    }
};

}  // namespace

bool Sha256(const void* data, size_t size, unsigned char out[kSha256Size]) {
    // BCryptHashData takes a ULONG length, so data above 32 bits of size cannot be hashed in one
    // call and is refused.
    if (size > 0xFFFFFFFFu) return false;
    Provider provider;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider.handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return false;
    // The provider reports how large a hash object it needs; the caller allocates it (object) and
    // must keep it alive until the hash is destroyed.
    DWORD objectLength = 0;
    ULONG got = 0;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(provider.handle, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                                          sizeof objectLength, &got, 0)))
        return false;
    std::vector<UCHAR> object(objectLength, 0);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(provider.handle, &hash, object.data(), objectLength, nullptr, 0, 0)))
        return false;
    const bool done =
        BCRYPT_SUCCESS(BCryptHashData(hash, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, out, kSha256Size, 0));
    BCryptDestroyHash(hash);
    return done;
}

detail::VerifyOutcome detail::VerifyP256(const unsigned char point[kPointSize], const unsigned char hash[kSha256Size],
                                         const unsigned char signature[kSignatureSize]) {
    VerifyOutcome outcome;
    // The system's public-key blob: its header, then X and Y.
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + kPointSize];
    BCRYPT_ECCKEY_BLOB header;
    header.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
    // cbKey is the length of one coordinate: the point holds X followed by Y, each half of
    // kPointSize.
    header.cbKey = kPointSize / 2;
    std::memcpy(blob, &header, sizeof header);
    std::memcpy(blob + sizeof header, point, kPointSize);

    Provider provider;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider.handle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) {
        outcome.end = VerifyEnd::kNoProvider;
        return outcome;
    }
    BCRYPT_KEY_HANDLE key = nullptr;
    const NTSTATUS imported =
        BCryptImportKeyPair(provider.handle, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob, sizeof blob, 0);
    if (!BCRYPT_SUCCESS(imported)) {
        outcome.end = VerifyEnd::kKeyRefused;
        // The system's status is kept so VerifySignature can print it in its error line.
        outcome.status = static_cast<uint32_t>(imported);
        return outcome;
    }
    const NTSTATUS verified = BCryptVerifySignature(key, nullptr, const_cast<PUCHAR>(hash), kSha256Size,
                                                    const_cast<PUCHAR>(signature), kSignatureSize, 0);
    BCryptDestroyKey(key);
    // Zero is success; every other status, whether a bad signature or any other failure, counts as
    // a mismatch.
    outcome.end = verified == 0 ? VerifyEnd::kVerified : VerifyEnd::kMismatch;
    return outcome;
}

}  // namespace ashen::update_logic

#endif
