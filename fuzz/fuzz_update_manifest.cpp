// Fuzzes the update manifest's reader and the signature check. The input's
// first line is a signature file and the rest a manifest (without a line
// feed, the whole input is the manifest): the manifest is read or refused
// with a reason, leaving an empty record when refused, and a read manifest
// holds only values within their bounds; the signature never verifies against
// the built-in key and always gives a reason. The whole input is also read as
// a public key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/update/manifest.h"

namespace {

using ashen::update_logic::FileEntry;

void CheckEntry(const FileEntry& entry, bool isLoader) {
    if (!entry.m_present) return;
    if (entry.m_file.empty() || entry.m_file.size() > 80 || entry.m_file[0] == '.') std::abort();
    if (entry.m_size < 1 || entry.m_size > 1000000000) std::abort();
    if (entry.m_sha256.size() != 64 || entry.m_code.size() > 64) std::abort();
    if (entry.m_build < 0 || entry.m_build > 10000000 || (!isLoader && entry.m_build != 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t line = input.find('\n');
    const std::string signature = line == std::string::npos ? "" : input.substr(0, line);
    const std::string text = line == std::string::npos ? input : input.substr(line + 1);

    ashen::update_logic::Manifest manifest;
    std::string error;
    if (ashen::update_logic::ParseManifest(text, manifest, error)) {
        if (manifest.m_build < 1 || manifest.m_build > 10000000) std::abort();
        if (!manifest.m_dll.m_present || !manifest.m_loader.m_present) std::abort();
        CheckEntry(manifest.m_dll, false);
        CheckEntry(manifest.m_loader, true);
        CheckEntry(manifest.m_setup, false);
    } else if (error.empty() || manifest.m_build != 0 || manifest.m_dll.m_present || manifest.m_loader.m_present) {
        std::abort();
    }

    error.clear();
    if (ashen::update_logic::VerifySignature(text, signature, error) || error.empty()) std::abort();

    unsigned char point[ashen::update_logic::kPointSize];
    ashen::update_logic::ReadPublicKey(input, point);
    return 0;
}
