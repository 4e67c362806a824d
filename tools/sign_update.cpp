// Signs update manifests for the self-update, and makes the key pairs they
// are signed with.
//
//   sign-update new-key <private key file> <public key file>
//       Makes a P-256 key pair. The private key file is made readable by its
//       owner only, and never overwrites a file. The public key file is what
//       the build option TARNWICK_UPDATE_KEY_FILE names.
//   sign-update sign <private key file> <latest.json> [<signature file>]
//       Writes the signature of the manifest's exact bytes as 128 hex digits
//       (default file: the manifest's name followed by ".sig").
//   sign-update public <private key file>
//       Prints the public key of a private key.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/update_signing.h"

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& text, bool privateNew) {
    const int flags = O_WRONLY | O_CREAT | (privateNew ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, privateNew ? 0600 : 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: sign-update new-key <private key file> <public key file>\n"
                 "       sign-update sign <private key file> <latest.json> [<signature file>]\n"
                 "       sign-update public <private key file>\n");
    return 2;
}

int NewKey(const std::string& privatePath, const std::string& publicPath) {
    ashen::signing::KeyPair pair;
    if (!ashen::signing::MakeKeyPair(pair)) {
        std::fprintf(stderr, "sign-update: no key pair could be made\n");
        return 1;
    }
    if (!WriteFile(privatePath, pair.privatePem, true)) {
        std::fprintf(stderr, "sign-update: %s could not be made (does it exist already?)\n", privatePath.c_str());
        return 1;
    }
    if (!WriteFile(publicPath, pair.publicPem, false)) {
        std::fprintf(stderr, "sign-update: %s could not be written\n", publicPath.c_str());
        return 1;
    }
    return 0;
}

int SignManifest(const std::string& privatePath, const std::string& manifestPath, const std::string& signaturePath) {
    std::string key;
    std::string manifest;
    if (!ReadFile(privatePath, key)) {
        std::fprintf(stderr, "sign-update: %s cannot be read\n", privatePath.c_str());
        return 1;
    }
    if (!ReadFile(manifestPath, manifest)) {
        std::fprintf(stderr, "sign-update: %s cannot be read\n", manifestPath.c_str());
        return 1;
    }
    const std::string signature = ashen::signing::Sign(key, manifest);
    if (signature.empty()) {
        std::fprintf(stderr, "sign-update: %s is no P-256 private key\n", privatePath.c_str());
        return 1;
    }
    if (!WriteFile(signaturePath, signature + "\n", false)) {
        std::fprintf(stderr, "sign-update: %s could not be written\n", signaturePath.c_str());
        return 1;
    }
    return 0;
}

int PrintPublic(const std::string& privatePath) {
    std::string key;
    if (!ReadFile(privatePath, key)) {
        std::fprintf(stderr, "sign-update: %s cannot be read\n", privatePath.c_str());
        return 1;
    }
    const std::string pem = ashen::signing::PublicHalf(key);
    if (pem.empty()) {
        std::fprintf(stderr, "sign-update: %s is no P-256 private key\n", privatePath.c_str());
        return 1;
    }
    std::fputs(pem.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "new-key" && argc == 4) return NewKey(argv[2], argv[3]);
    if (command == "sign" && (argc == 4 || argc == 5))
        return SignManifest(argv[2], argv[3], argc == 5 ? argv[4] : std::string(argv[3]) + ".sig");
    if (command == "public" && argc == 3) return PrintPublic(argv[2]);
    return Usage();
}
