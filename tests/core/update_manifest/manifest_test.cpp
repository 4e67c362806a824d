/*
 * Tests the update manifest reader, the SHA-256 hex helper, the public key reader and the
 * signature check. ParseManifest is driven by a table of cases. Each case is the good manifest
 * with one piece replaced, and each failure must give its exact error text and leave an empty
 * record. The signature tests sign the good manifest with a generated test key. The Signature
 * fixture installs that key through detail::UseTestKey before each test and removes it afterwards,
 * so VerifySignature checks against that key in place of the built-in one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/update/manifest.h"
#include "tests/support/test_key.h"

namespace ashen::update_logic {
namespace {

// Lower-case digest used for the dll and setup hashes, so a case can find the dll's hash by the
// text that follows it.
const std::string kDigestA(64, 'a');
// A 64-digit digest in mixed case, which lets a test check that the parsed hash keeps its case as
// written.
const std::string kDigestB = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123";

// A manifest that passes every check; cases change one piece of it.
std::string GoodManifest() {
    // The loader entry is the only one with its own "build" and a "code", so cases can aim at it
    // with text that occurs nowhere else.
    return R"({"build": 26, "commit": "abc1234", "date": "2026-12-01",
 "dll": {"file": "Tarnwick-26.dll", "size": 1000, "sha256": ")" +
           kDigestA + R"("},
 "loader": {"file": "steam_api-26.dll", "size": 2000, "sha256": ")" + kDigestB +
           R"(", "build": 26, "code": "0123456789ABCDEF"},
 "setup": {"file": "Tarnwick_setup.exe", "size": 3000, "sha256": ")" +
           kDigestA + R"("}})";
}

// Only the first match is replaced. In the good manifest that is the dll entry for every pattern
// the dll and setup entries share, such as the size or the hash followed by "\"}".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A pattern that is missing fails the test, so a typo cannot quietly turn a case into a second
    // run of the good manifest.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

constexpr char kNoBuild[] = "the manifest has no build number";
constexpr char kNoObject[] = "the manifest is no JSON object";
constexpr char kNoEntry[] = "the manifest names no DLL or no loader";
constexpr char kDll[] = "the manifest's \"dll\" is not right";
constexpr char kLoader[] = "the manifest's \"loader\" is not right";
constexpr char kSetup[] = "the manifest's \"setup\" is not right";
constexpr char kDllCode[] = "the manifest's \"dll\" has a code that is not hex";
constexpr char kLoaderCode[] = "the manifest's \"loader\" has a code that is not hex";

// The error field is a C string, and "" marks a case that must parse. The loop tests this by its
// first character.
struct ManifestCase {
    const char* what;
    std::string text;
    const char* error;  // empty: accepted
};

TEST(Manifest, EveryCheckWithItsText) {
    const std::string good = GoodManifest();
    // 6 characters plus 74 gives exactly 80, the longest name accepted. The case with one more "y"
    // gives 81, which is refused.
    const std::string name80 = "a-b.c_" + std::string(74, 'x');
    const std::vector<ManifestCase> cases = {
        {"the good manifest", good, ""},
        // build bounds
        {"build 0", Replace(good, "\"build\": 26,", "\"build\": 0,"), kNoBuild},
        {"build 10000001", Replace(good, "\"build\": 26,", "\"build\": 10000001,"), kNoBuild},
        {"build 10000000", Replace(good, "\"build\": 26,", "\"build\": 10000000,"), ""},
        {"build 25.5", Replace(good, "\"build\": 26,", "\"build\": 25.5,"), kNoBuild},
        {"build -3", Replace(good, "\"build\": 26,", "\"build\": -3,"), kNoBuild},
        {"build as a string", Replace(good, "\"build\": 26,", "\"build\": \"25\","), kNoBuild},
        {"no build", Replace(good, "\"build\": 26,", ""), kNoBuild},
        // duplicate keys: the first decides
        {"a bad build before a good one", Replace(good, "\"build\": 26,", "\"build\": 0, \"build\": 26,"), kNoBuild},
        {"a good build before a bad one", Replace(good, "\"build\": 26,", "\"build\": 26, \"build\": 0,"), ""},
        {"a bad dll before a good one",
         Replace(good, "\"dll\": {", "\"dll\": 5, \"dll\": {"), kDll},
        // the root
        {"an array", "[" + good + "]", kNoObject},
        {"no JSON", "build=26", kNoObject},
        {"empty", "", kNoObject},
        // file names
        {"a name that begins with a dot", Replace(good, "Tarnwick-26.dll", ".Tarnwick.dll"), kDll},
        {"a name of 81 characters", Replace(good, "Tarnwick-26.dll", name80 + "y"), kDll},
        {"a name of 80 characters", Replace(good, "Tarnwick-26.dll", name80), ""},
        {"a name with a blank", Replace(good, "Tarnwick-26.dll", "Tarnwick 26.dll"), kDll},
        {"a name with a slash", Replace(good, "Tarnwick-26.dll", "d/Tarnwick.dll"), kDll},
        {"an empty name", Replace(good, "Tarnwick-26.dll", ""), kDll},
        {"a name that is a number", Replace(good, "\"Tarnwick-26.dll\"", "26"), kDll},
        // sizes
        {"size 0", Replace(good, "\"size\": 1000,", "\"size\": 0,"), kDll},
        {"size 1000000000", Replace(good, "\"size\": 1000,", "\"size\": 1000000000,"), ""},
        {"size 1000000001", Replace(good, "\"size\": 1000,", "\"size\": 1000000001,"), kDll},
        {"size 10.5", Replace(good, "\"size\": 1000,", "\"size\": 10.5,"), kDll},
        {"size as a string", Replace(good, "\"size\": 1000,", "\"size\": \"1000\","), kDll},
        // hash forms
        {"63 digits", Replace(good, kDigestA + "\"}", kDigestA.substr(1) + "\"}"), kDll},
        {"65 digits", Replace(good, kDigestA + "\"}", kDigestA + "a\"}"), kDll},
        {"a digit g", Replace(good, kDigestA + "\"}", "g" + kDigestA.substr(1) + "\"}"), kDll},
        {"upper-case digits", Replace(good, kDigestA + "\"}", std::string(64, 'F') + "\"}"), ""},
        // the loader's build
        {"a loader without build", Replace(good, "\"build\": 26, \"code\"", "\"code\""), kLoader},
        {"a loader of build 0", Replace(good, "\"build\": 26, \"code\"", "\"build\": 0, \"code\""), ""},
        {"a loader of build 10000001",
         Replace(good, "\"build\": 26, \"code\"", "\"build\": 10000001, \"code\""), kLoader},
        // codes
        {"a code of 65 digits", Replace(good, "0123456789ABCDEF", std::string(65, 'a')), kLoaderCode},
        {"a code of 64 digits", Replace(good, "0123456789ABCDEF", std::string(64, 'a')), ""},
        {"a code with g", Replace(good, "0123456789ABCDEF", "0123456789ABCDEg"), kLoaderCode},
        {"no code", Replace(good, ", \"code\": \"0123456789ABCDEF\"", ""), ""},
        {"a code that is a number", Replace(good, "\"0123456789ABCDEF\"", "1234"), ""},
        {"a code in the dll entry", Replace(good, kDigestA + "\"},\n \"loader\"", kDigestA + "\", \"code\": \"x\"},\n \"loader\""),
         kDllCode},
        // entries
        {"a dll that is a number", Replace(good, "\"dll\": {", "\"dll\": 7, \"other\": {"), kDll},
        {"no dll", Replace(good, "\"dll\": {", "\"other\": {"), kNoEntry},
        {"no loader", Replace(good, "\"loader\": {", "\"other\": {"), kNoEntry},
        {"no setup", Replace(good, "\"setup\": {", "\"other\": {"), ""},
        {"a broken setup", Replace(good, "Tarnwick_setup.exe", "set up.exe"), kSetup},
    };
    // The cases run in sequence through one loop, and each gets a fresh Manifest, so no case
    // depends on another.
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.what);
        Manifest manifest;
        // A nonzero build is set before parsing so that the reset checked below is shown to come
        // from ParseManifest and not from the constructor.
        manifest.m_build = 99;
        std::string error;
        const bool read = ParseManifest(c.text, manifest, error);
        // The outcome must agree with the table in both directions: a case with an error text must
        // fail, and an empty one must succeed.
        EXPECT_EQ(read, *c.error == '\0');
        if (read) continue;
        EXPECT_EQ(error, c.error);
        // A failed parse leaves an empty record.
        EXPECT_EQ(manifest.m_build, 0);
        EXPECT_FALSE(manifest.m_dll.m_present);
        EXPECT_FALSE(manifest.m_loader.m_present);
    }
}

// Checks the fields of one good parse, then reuses the same record for later parses to show that a
// parse replaces its old contents.
TEST(Manifest, TheRecordHoldsWhatTheTextSays) {
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifest(GoodManifest(), manifest, error)) << error;
    EXPECT_EQ(manifest.m_build, 26);
    EXPECT_EQ(manifest.m_commit, "abc1234");
    EXPECT_EQ(manifest.m_date, "2026-12-01");
    EXPECT_TRUE(manifest.m_dll.m_present);
    EXPECT_EQ(manifest.m_dll.m_file, "Tarnwick-26.dll");
    EXPECT_EQ(manifest.m_dll.m_size, 1000u);
    // The dll entry carries no build in the text, so its build stays 0.
    EXPECT_EQ(manifest.m_dll.m_build, 0);
    // The mixed-case digest comes back unchanged, so any case-blind compare of hashes has to
    // happen where they are used.
    EXPECT_EQ(manifest.m_loader.m_sha256, kDigestB);  // as written
    EXPECT_EQ(manifest.m_loader.m_build, 26);
    EXPECT_EQ(manifest.m_loader.m_code, "0123456789ABCDEF");
    EXPECT_TRUE(manifest.m_setup.m_present);
    EXPECT_EQ(manifest.m_setup.m_size, 3000u);

    // Texts of another kind are empty.
    std::string text = Replace(GoodManifest(), "\"abc1234\"", "7");
    ASSERT_TRUE(ParseManifest(text, manifest, error));
    EXPECT_EQ(manifest.m_commit, "");
    // The record still holds the code from the earlier parse, so an empty code here shows that
    // each parse clears the fields it does not find.
    text = Replace(GoodManifest(), ", \"code\": \"0123456789ABCDEF\"", "");
    ASSERT_TRUE(ParseManifest(text, manifest, error));
    EXPECT_EQ(manifest.m_loader.m_code, "");
    text = Replace(GoodManifest(), "\"setup\": {", "\"other\": {");
    ASSERT_TRUE(ParseManifest(text, manifest, error));
    EXPECT_FALSE(manifest.m_setup.m_present);
}

// The three inputs are an empty string, a short string and a million bytes. Together they cover a
// message that fits one block and one that spans many blocks.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// ---- the public key --------------------------------------------------------

TEST(PublicKey, TheBuiltInKeyReads) {
    unsigned char point[kPointSize];
    EXPECT_TRUE(ReadPublicKey(PublicKeyText(), point));
    // The built-in key text has the same length as a test key's PEM, 178 characters.
    EXPECT_EQ(PublicKeyText().size(), 178u);
}

TEST(PublicKey, FormsOfTheBlock) {
    test::TestKey key;
    ASSERT_TRUE(key.Made());
    const std::string pem = key.PublicPem();
    ASSERT_EQ(pem.size(), 178u);
    // 27 skips "-----BEGIN PUBLIC KEY-----" and its newline. The body is a line of 64 Base64
    // characters, a newline and a line of 60. 27 + 125 + 1 newline + 24 for the END line + 1
    // newline gives 178.
    const std::string body = pem.substr(27, 64 + 1 + 60);  // the two Base64 lines
    unsigned char expected[kPointSize];
    // The point read from the unchanged PEM is the reference. Every readable variant below must
    // yield the same bytes.
    ASSERT_TRUE(ReadPublicKey(pem, expected));

    std::string crlf;
    // Turns every line feed into a carriage return and line feed, to show that line endings of
    // either form are skipped.
    for (char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Dropping the "==" leaves unpadded Base64, which must still decode to the same point.
    const std::string noPadding = Replace(pem, "==\n-----END", "\n-----END");
    struct Case {
        const char* what;
        std::string text;
        bool read;
    };
    // Some cases must read: markers removed, white space added, padding missing. The rest must be
    // refused: three pad characters, data after padding, a non-Base64 character, a length cut by
    // four characters (three bytes), and one changed character in the fixed key header.
    const std::vector<Case> cases = {
        {"as made", pem, true},
        {"with carriage returns", crlf, true},
        {"without marker lines", body, true},
        {"with blanks and tabs", Replace(pem, "\n-----END", " \t\n-----END"), true},
        {"without padding", noPadding, true},
        {"empty", "", false},
        {"three padding characters", Replace(pem, "==\n-----END", "===\n-----END"), false},
        {"data after the padding", Replace(pem, "==\n-----END", "=A=\n-----END"), false},
        {"a character outside Base64", Replace(pem, "\n-----END", "*\n-----END"), false},
        {"three bytes short", Replace(pem, "==\n-----END", "\n-----END").erase(100, 4), false},
        {"another curve's header", Replace(pem, "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE", "MFrsPeDTEaOOzh1DGJEHEbKJip7XRChEUdTU"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Zero-filled so that a failed read leaves a known buffer, though only successful reads
        // are compared.
        unsigned char point[kPointSize] = {};
        ASSERT_EQ(ReadPublicKey(c.text, point), c.read);
        if (c.read) {
            EXPECT_EQ(std::string(point, point + kPointSize), std::string(expected, expected + kPointSize));
        }
    }
}

// ---- signatures ------------------------------------------------------------

class Signature : public ::testing::Test {
protected:
    // The fixture signs the exact bytes of the good manifest. Each test then changes either the
    // signature text or the manifest.
    void SetUp() override {
        ASSERT_TRUE(m_key.Made());
        detail::UseTestKey(m_key.PublicPem());
        m_text = GoodManifest();
        m_signature = m_key.Sign(m_text);
        // A signature is 64 bytes written as 128 hex digits, the form VerifySignature expects.
        ASSERT_EQ(m_signature.size(), 128u);
    }
    // Passing an empty text puts the built-in key back, so no test leaves the test key in place
    // for the next.
    void TearDown() override { detail::UseTestKey(""); }

    // Folds success and failure into one string, so a case can compare against either "verified"
    // or an exact error text.
    std::string Verify(const std::string& text, const std::string& signature) {
        std::string error;
        return VerifySignature(text, signature, error) ? "verified" : error;
    }

    test::TestKey m_key;
    std::string m_text;
    std::string m_signature;
};

constexpr char kNotHex[] = "latest.json.sig is not 64 bytes of hex";
constexpr char kMismatch[] = "the signature of latest.json does not match it";

TEST_F(Signature, FormsOfTheSignatureFile) {
    std::string lines;
    // Splits the 128 digits into four 32-digit pieces, each followed by a carriage return, line
    // feed, tab and blank. Spacing between digits must be skipped.
    for (size_t at = 0; at < m_signature.size(); at += 32) lines += m_signature.substr(at, 32) + "\r\n\t ";
    std::string upper = m_signature;
    for (char& c : upper)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    std::string comma = m_signature;
    // The comma sits in the middle of the digits. A character other than hex or white space must
    // refuse the whole file, not just cut it short.
    comma.insert(64, ",");
    std::string otherByte = m_signature;
    // Changes one digit, so the signature still has the right form but no longer matches. That
    // gives the mismatch error, not the format error.
    otherByte[10] = otherByte[10] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string signature;
        const char* outcome;
    };
    // 126 and 130 digits are one byte short or over. Both are format errors, like the empty file.
    const std::vector<Case> cases = {
        {"as made", m_signature, "verified"},
        {"with a line feed at its end", m_signature + "\n", "verified"},
        {"split over lines", lines, "verified"},
        {"upper case", upper, "verified"},
        {"126 digits", m_signature.substr(0, 126), kNotHex},
        {"130 digits", m_signature + "00", kNotHex},
        {"a comma", comma, kNotHex},
        {"empty", "", kNotHex},
        {"another signature", otherByte, kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Verify(m_text, c.signature), c.outcome);
    }
}

// The check is on the exact bytes. A trailing newline, a build changed from 26 to 76, and a
// missing last byte each count as a different manifest.
TEST_F(Signature, AManifestThatDiffersByOneByteIsRefused) {
    std::string changed = m_text;
    // The first "26" in the text is the top-level build, so this changes the build to 76 and
    // leaves the JSON well formed.
    changed[changed.find("26")] = '7';
    EXPECT_EQ(Verify(m_text + "\n", m_signature), kMismatch);
    EXPECT_EQ(Verify(changed, m_signature), kMismatch);
    EXPECT_EQ(Verify(m_text.substr(0, m_text.size() - 1), m_signature), kMismatch);
}

TEST_F(Signature, OnlyTheKeyInUseCounts) {
    test::TestKey other;
    ASSERT_TRUE(other.Made());
    // A valid signature made by another key is refused with the same text as a changed manifest.
    EXPECT_EQ(Verify(m_text, other.Sign(m_text)), kMismatch);
    // The built-in key did not make the test's signature.
    detail::UseTestKey("");
    EXPECT_EQ(Verify(m_text, m_signature), kMismatch);
}

TEST_F(Signature, AKeyThatIsNoP256KeyIsNamed) {
    // The marker lines are well formed but the body decodes to far too few bytes. That is reported
    // as a bad key, not as a mismatch.
    detail::UseTestKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n");
    EXPECT_EQ(Verify(m_text, m_signature), "the key built into this DLL is no P-256 public key");
}

TEST_F(Signature, APointOffTheCurveNeverVerifies) {
    const unsigned char zeros[kPointSize] = {};
    // Builds a PEM around a point made only of zero bytes, which test::PublicKeyPem wraps in the
    // usual header.
    detail::UseTestKey(test::PublicKeyPem(zeros));
    const std::string outcome = Verify(m_text, m_signature);
    EXPECT_NE(outcome, "verified");
    // Either outcome is accepted: Windows may refuse to import the key, or it may import it and
    // then fail the check. Only success fails the test.
    EXPECT_TRUE(outcome.rfind("Windows would not take the key (status ", 0) == 0 || outcome == kMismatch) << outcome;
}

}  // namespace
}  // namespace ashen::update_logic
