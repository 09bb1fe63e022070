#include "store/Sha256.h"

#include <openssl/evp.h>

#include "store/UrlParts.h"

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

bool MatchesSha256(const std::vector<uint8_t>& bytes, const std::string& expectedHex) {
    const std::string actual = Sha256Hex(bytes);
    return !actual.empty() && LowerCase(expectedHex) == actual;
}
