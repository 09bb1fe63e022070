#include "tests/support/SupportCodes.h"

#include <stdexcept>
#include <unordered_map>

#include "app/SupportCode.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const int kLetters = sizeof kAlphabet - 1;
const uint32_t kFactor = 65599u;
const int kPrefixesTried = 1000;

}  // namespace

// The digest only multiplies and adds modulo 2^32, so the last three characters add
// a*m^2 + b*m + c to (digest of the rest) * m^3. Meeting in the middle over three free
// characters on each side finds a code for about half the prefixes tried.
std::string CodeWithDigest(uint32_t digest) {
    std::unordered_map<uint32_t, std::string> tails;
    for (int a = 0; a < kLetters; ++a)
        for (int b = 0; b < kLetters; ++b)
            for (int c = 0; c < kLetters; ++c)
                tails.emplace(static_cast<uint32_t>(kAlphabet[a]) * kFactor * kFactor +
                                  static_cast<uint32_t>(kAlphabet[b]) * kFactor + static_cast<uint32_t>(kAlphabet[c]),
                              std::string{kAlphabet[a], kAlphabet[b], kAlphabet[c]});
    const uint32_t cube = kFactor * kFactor * kFactor;
    for (int prefix = 0; prefix < kPrefixesTried; ++prefix) {
        const std::string head = "TEST" + std::to_string(prefix);
        for (int a = 0; a < kLetters; ++a)
            for (int b = 0; b < kLetters; ++b)
                for (int c = 0; c < kLetters; ++c) {
                    const std::string left = head + kAlphabet[a] + kAlphabet[b] + kAlphabet[c];
                    const auto tail = tails.find(digest - SupportCodeDigest(left) * cube);
                    if (tail != tails.end()) return left + tail->second;
                }
    }
    throw std::runtime_error("no code found for the digest");
}
