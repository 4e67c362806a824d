// The signed description of the newest build that the update site publishes:
// the manifest "latest.json", its signature "latest.json.sig" (ECDSA P-256
// over the SHA-256 of the manifest's bytes, r then s as 128 hex digits), the
// public key built into the library, and the SHA-256 routine that the
// signature check and the downloads share. Nothing here touches the network
// or the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/json/json.h"

namespace ashen::update_logic {

// One file that a build is made of.
struct FileEntry {
    bool m_present = false;  // in the manifest, and every check passed
    std::string m_file;      // its name below the site's download folder
    uint64_t m_size = 0;     // its exact size in bytes
    std::string m_sha256;    // 64 hex digits, as the manifest writes them
    int m_build = 0;         // the loader's build (loader entry only)
    std::string m_code;      // the loader's identity code, as written; may be empty
};

struct Manifest {
    int m_build = 0;  // 1 to 10,000,000
    std::string m_commit;
    std::string m_date;
    FileEntry m_dll;     // required
    FileEntry m_loader;  // required; the only entry with a "build"
    FileEntry m_setup;   // optional; checked, not used
};

inline constexpr size_t kSha256Size = 32;
inline constexpr size_t kPointSize = 64;
inline constexpr size_t kSignatureSize = 64;
// The fixed start of the DER of a P-256 public key with an uncompressed
// point; X and Y follow it.
inline constexpr unsigned char kKeyHeader[27] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48,
                                                 0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                                 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

// SHA-256 of a byte range; false when the system cannot give it.
bool Sha256(const void* data, size_t size, unsigned char out[kSha256Size]);
// The digest as 64 lower-case hex digits; empty when hashing fails.
std::string Sha256Hex(const std::string& data);

// Reads a PEM public-key block of a P-256 key into X followed by Y.
bool ReadPublicKey(const std::string& pemText, unsigned char out[kPointSize]);
// True when the signature text verifies over the manifest's exact bytes with
// the built-in key; otherwise false with a one-line reason.
bool VerifySignature(const std::string& manifestText, const std::string& signatureText, std::string& error);
// Fills the manifest; otherwise false with a one-line reason and the record
// left empty.
bool ParseManifest(const std::string& manifestText, Manifest& manifest, std::string& error);
// Reads the entry under `key` of the root object; true also when the key is
// missing (the entry then stays not present).
bool ReadFileEntry(const json::Json& root, const char* key, bool isLoader, FileEntry& entry, std::string& error);

// The public key that signatures are checked with: the one the library was
// built with, unless a test put its own in place.
std::string PublicKeyText();

namespace detail {
// Checks ECDSA P-256 signatures with the system's provider.
enum class VerifyEnd { kVerified, kNoProvider, kKeyRefused, kMismatch };
struct VerifyOutcome {
    VerifyEnd end = VerifyEnd::kNoProvider;
    uint32_t status = 0;  // the system's status when the key was refused
};
VerifyOutcome VerifyP256(const unsigned char point[kPointSize], const unsigned char hash[kSha256Size],
                         const unsigned char signature[kSignatureSize]);

// Tests check signatures with a key of their own; empty puts the built-in
// key back.
void UseTestKey(const std::string& pemText);
}  // namespace detail

}  // namespace ashen::update_logic
