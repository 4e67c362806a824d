/*
 * Makes P-256 key pairs as PEM text and signs a text with ECDSA over its SHA-256, giving r and s
 * as 128 hex digits. Keys travel only as PEM strings, so each public call parses the text again
 * through ReadPrivate, which turns away anything but a prime256v1 key. OpenSSL handles sit in
 * Owned pointers, so every early return frees them. Failure shows as false or an empty string.
 */
#include "tools/update_signing.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace ashen::signing {

namespace {

// One deleter with an overload per handle type, so Owned<T> works for each type listed here.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

// The memory BIO keeps the bytes, so they are copied into the string before the BIO is freed; a
// size of zero or less gives an empty string.
std::string TextOf(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<size_t>(size)) : std::string();
}

// A P-256 private key read from its PEM text, or null.
Owned<EVP_PKEY> ReadPrivate(const std::string& pem) {
    Owned<BIO> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    Owned<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // The bit count alone would also accept other 256-bit curves, so the group name check below
    // holds the key to prime256v1.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_EC || EVP_PKEY_get_bits(key.get()) != 256) return nullptr;
    char group[32] = {};
    size_t length = 0;
    if (EVP_PKEY_get_group_name(key.get(), group, sizeof group, &length) != 1 || std::string(group) != "prime256v1")
        return nullptr;
    return key;
}

std::string PublicPem(EVP_PKEY* key) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return "";
    return TextOf(bio.get());
}

}  // namespace

// The private key is written with no cipher and no passphrase, so the PEM text is plain.
bool MakeKeyPair(KeyPair& pair) {
    Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) return false;
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    pair.privatePem = TextOf(bio.get());
    pair.publicPem = PublicPem(key.get());
    return !pair.privatePem.empty() && !pair.publicPem.empty();
}

std::string PublicHalf(const std::string& privatePem) {
    Owned<EVP_PKEY> key = ReadPrivate(privatePem);
    return key ? PublicPem(key.get()) : "";
}

std::string Sign(const std::string& privatePem, const std::string& text) {
    Owned<EVP_PKEY> key = ReadPrivate(privatePem);
    if (!key) return "";
    unsigned char hash[32];
    unsigned int hashLength = 0;
    if (EVP_Digest(text.data(), text.size(), hash, &hashLength, EVP_sha256(), nullptr) != 1) return "";

    Owned<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t size = 0;
    // With a null buffer, EVP_PKEY_sign reports only the largest DER size; the second call writes
    // the signature and sets size to its real, possibly shorter, length.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_sign(context.get(), nullptr, &size, hash, hashLength) != 1)
        return "";
    std::string der(size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (EVP_PKEY_sign(context.get(), out, &size, hash, hashLength) != 1) return "";

    const unsigned char* read = out;
    Owned<ECDSA_SIG> sig(d2i_ECDSA_SIG(nullptr, &read, static_cast<long>(size)));
    if (!sig) return "";
    // Each of r and s is left-padded to 32 bytes, so a short value still fills its half and the
    // result is always 64 bytes.
    unsigned char rs[64];
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), rs, 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), rs + 32, 32) != 32)
        return "";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // High nibble first: the byte 0xA3 becomes "a3".
    for (unsigned char byte : rs) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

}  // namespace ashen::signing
