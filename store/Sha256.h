#pragma once
// SHA-256 of a downloaded image, as the manifest writes it: 64 hex digits.

#include <cstdint>
#include <string>
#include <vector>

// Lower-case hex digest.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);
// True when the manifest's hex digest (either case) is the digest of bytes.
bool MatchesSha256(const std::vector<uint8_t>& bytes, const std::string& expectedHex);
