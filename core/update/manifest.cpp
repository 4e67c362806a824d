/*
 * Checks and reads the signed update manifest. VerifySignature takes the public key (the test key
 * when one is set, else settings::kPublicKey), decodes the hex signature, hashes the manifest text
 * and passes all three to detail::VerifyP256, mapping each outcome to an error line. ParseManifest
 * reads the JSON, requires a whole build number and "dll" and "loader" entries, with "setup"
 * optional, and each entry passes ReadFileEntry's checks on name, size, hash and code. The result
 * reaches the caller only when every check passes.
 */
#include "core/update/manifest.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/text/text.h"
#include "core/update/update_settings.h"

namespace ashen::update_logic {

namespace {

constexpr double kHighestBuild = 10000000;
constexpr double kLargestFile = 1000000000;
constexpr size_t kLongestName = 80;
constexpr size_t kLongestCode = 64;
constexpr size_t kDerSize = 91;

static_assert(sizeof kKeyHeader + kPointSize == kDerSize, "header and point make the key's DER");

std::mutex g_keyLock;
std::string g_testKey;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Anything that is neither a digit nor a lowercase hex letter is read as uppercase; callers
    // pass only text that AllHex has already accepted.
    return c - 'A' + 10;
}

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The first member with the key, or null.
const json::Json* Member(const json::Json& object, const char* key) {
    for (const auto& member : object.members)
        if (member.first == key) return &member.second;
    return nullptr;
}

// A number member that is whole and within [low, high].
bool WholeNumber(const json::Json* value, double low, double high, double& out) {
    if (!value || value->kind != json::Number) return false;
    const double number = value->number;
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too;
    // e.g. 3.5 fails the floor test and 0 fails a low of 1.
    if (!(number >= low && number <= high && number == std::floor(number))) return false;
    out = number;
    return true;
}

bool GoodFileName(const std::string& name) {
    // A leading dot is refused, and with only letters, digits, '-', '.' and '_' allowed, no path
    // separator can appear.
    if (name.empty() || name.size() > kLongestName || name[0] == '.') return false;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '-' || c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

bool AllHex(const std::string& text) {
    for (char c : text)
        if (!text::IsHexDigit(c)) return false;
    return true;
}

std::string EntryError(const char* key, const char* what) {
    // e.g. key "dll" and "is not right" give: the manifest's "dll" is not right.
    return std::string("the manifest's \"") + key + "\" " + what;
}

}  // namespace

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[kSha256Size];
    // An empty string stands for a failed hash.
    if (!Sha256(data.data(), data.size(), digest)) return "";
    return text::HexOf(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool ReadPublicKey(const std::string& pemText, unsigned char out[kPointSize]) {
    if (pemText.empty()) return false;
    std::string joined;
    size_t line = 0;
    // Using <= covers a last line with no newline after it; lines starting with "-----" (the PEM
    // armour) are dropped and the rest are joined.
    while (line <= pemText.size()) {
        size_t end = pemText.find('\n', line);
        if (end == std::string::npos) end = pemText.size();
        const std::string text = pemText.substr(line, end - line);
        if (text.compare(0, 5, "-----") != 0) joined += text;
        line = end + 1;
    }

    std::string der;
    unsigned accumulator = 0;
    int bits = 0;
    int padding = 0;
    for (char c : joined) {
        if (IsBlank(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        // A data character after any '=' is refused, as is any character outside the base64
        // alphabet.
        if (value < 0 || padding > 0) return false;
        accumulator = (accumulator << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Each character adds 6 bits, and a byte is emitted once 8 are held: four characters give
        // 24 bits and three bytes. Only the low bits are used, so older bits shifted out of the
        // accumulator do not matter.
        if (bits >= 8) {
            bits -= 8;
            der += static_cast<char>((accumulator >> bits) & 0xFF);
        }
        // Stops as soon as the decoded key is longer than a P-256 key's DER could be.
        if (der.size() > kDerSize) return false;
    }
    // The DER must be exactly kDerSize bytes and begin with kKeyHeader; the point is the rest.
    if (padding > 2 || der.size() != kDerSize || std::memcmp(der.data(), kKeyHeader, sizeof kKeyHeader) != 0)
        return false;
    std::memcpy(out, der.data() + sizeof kKeyHeader, kPointSize);
    return true;
}

std::string PublicKeyText() {
    std::lock_guard<std::mutex> hold(g_keyLock);
    // An empty test key means the built-in key, so UseTestKey("") goes back to it.
    return g_testKey.empty() ? std::string(settings::kPublicKey) : g_testKey;
}

void detail::UseTestKey(const std::string& pemText) {
    std::lock_guard<std::mutex> hold(g_keyLock);
    g_testKey = pemText;
}

bool VerifySignature(const std::string& manifestText, const std::string& signatureText, std::string& error) {
    unsigned char point[kPointSize];
    if (!ReadPublicKey(PublicKeyText(), point)) {
        error = "the key built into this DLL is no P-256 public key";
        return false;
    }

    std::string digits;
    // Blanks are dropped so line breaks in the .sig file do not matter; exactly 2 * kSignatureSize
    // hex digits must remain.
    for (char c : signatureText)
        if (!IsBlank(c)) digits += c;
    if (digits.size() != 2 * kSignatureSize || !AllHex(digits)) {
        error = "latest.json.sig is not 64 bytes of hex";
        return false;
    }
    unsigned char signature[kSignatureSize];
    for (size_t i = 0; i < kSignatureSize; ++i)
        signature[i] = static_cast<unsigned char>(HexValue(digits[2 * i]) << 4 | HexValue(digits[2 * i + 1]));

    unsigned char hash[kSha256Size];
    if (!Sha256(manifestText.data(), manifestText.size(), hash)) {
        error = "SHA-256 is not to be had from Windows";
        return false;
    }

    const detail::VerifyOutcome outcome = detail::VerifyP256(point, hash, signature);
    switch (outcome.end) {
        case detail::VerifyEnd::kVerified: return true;
        case detail::VerifyEnd::kNoProvider: error = "ECDSA P-256 is not to be had from Windows"; break;
        case detail::VerifyEnd::kKeyRefused:
            error = "Windows would not take the key (status " + std::to_string(outcome.status) + ")";
            break;
        case detail::VerifyEnd::kMismatch: error = "the signature of latest.json does not match it"; break;
    }
    return false;
}

bool ReadFileEntry(const json::Json& root, const char* key, bool isLoader, FileEntry& entry, std::string& error) {
    entry = FileEntry();
    const json::Json* member = Member(root, key);
    // A missing member is not an error: the entry stays empty (not present) and ParseManifest
    // decides whether it was required.
    if (!member) return true;
    const std::string file = member->Text("file");
    const std::string sha256 = member->Text("sha256");

    double size = 0;
    double build = 0;
    const bool right = member->kind == json::Object && GoodFileName(file) &&
                       WholeNumber(Member(*member, "size"), 1, kLargestFile, size) && sha256.size() == 64 &&
                       AllHex(sha256) && (!isLoader || WholeNumber(Member(*member, "build"), 0, kHighestBuild, build));
    if (!right) {
        error = EntryError(key, "is not right");
        return false;
    }
    const std::string code = member->Text("code");
    // The code is optional: an empty one passes both checks, and any given one must be hex of at
    // most kLongestCode characters.
    if (code.size() > kLongestCode || !AllHex(code)) {
        error = EntryError(key, "has a code that is not hex");
        return false;
    }
    entry.m_file = file;
    entry.m_size = static_cast<uint64_t>(size);
    entry.m_sha256 = sha256;
    entry.m_build = static_cast<int>(build);
    entry.m_code = code;
    entry.m_present = true;
    return true;
}

bool ParseManifest(const std::string& manifestText, Manifest& manifest, std::string& error) {
    // Reset first so that on any failure the caller holds an empty Manifest rather than a partly
    // filled one.
    manifest = Manifest();
    json::Json root;
    size_t pos = 0;
    if (!json::Read(manifestText, pos, root, 0) || root.kind != json::Object) {
        error = "the manifest is no JSON object";
        return false;
    }
    double build = 0;
    if (!WholeNumber(Member(root, "build"), 1, kHighestBuild, build)) {
        error = "the manifest has no build number";
        return false;
    }

    Manifest read;
    read.m_build = static_cast<int>(build);
    read.m_commit = root.Text("commit");
    read.m_date = root.Text("date");
    // The first entry that fails stops the parse with that entry's error; "setup" may be absent,
    // but "dll" and "loader" are required just below.
    if (!ReadFileEntry(root, "dll", false, read.m_dll, error) ||
        !ReadFileEntry(root, "loader", true, read.m_loader, error) ||
        !ReadFileEntry(root, "setup", false, read.m_setup, error))
        return false;
    if (!read.m_dll.m_present || !read.m_loader.m_present) {
        error = "the manifest names no DLL or no loader";
        return false;
    }
    manifest = std::move(read);
    return true;
}

}  // namespace ashen::update_logic
