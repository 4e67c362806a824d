// Signing of update manifests with OpenSSL: P-256 key pairs and ECDSA
// signatures over the SHA-256 of a text, written as r then s in 128 hex
// digits. Used by the sign-update tool and by the host's tests.
#pragma once

#include <string>

namespace ashen::signing {

struct KeyPair {
    std::string privatePem;  // PKCS #8
    std::string publicPem;   // the 178-character public-key block
};

// A new P-256 key pair; false when none could be made.
bool MakeKeyPair(KeyPair& pair);
// The public-key block of a private key; empty when the text is no P-256 key.
std::string PublicHalf(const std::string& privatePem);
// The signature of the text's SHA-256 as 128 lower-case hex digits; empty
// when the private key cannot sign.
std::string Sign(const std::string& privatePem, const std::string& text);

}  // namespace ashen::signing
