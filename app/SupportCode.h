#pragma once
// Support codes unlock the hidden "Factory" menu. A code is judged only by a 32-bit digest
// of its normalised text; the program holds the two accepted digests (settings of the
// build) and remembers an accepted code as its digest, never as the code itself.

#include <cstdint>
#include <string>

// The build's accepted digests: the unlock digest shows the "Factory" menu, the second one
// is accepted and remembered without showing it.
extern const uint32_t kSupportUnlockDigest;
extern const uint32_t kSupportSecondDigest;

enum class SupportCodeVerdict { Invalid, Unlock, Accepted };

struct SupportCodeJudgement {
    SupportCodeVerdict verdict = SupportCodeVerdict::Invalid;
    std::string digestText;  // what the setting keeps once the code is accepted
};

// White space at the end removed (at the start kept), every character in upper case.
std::string NormaliseSupportCode(const std::string& utf8);
// sdbm over the bytes: starting at 0, value * 65599 + byte for each byte, modulo 2^32.
uint32_t SupportCodeDigest(const std::string& bytes);
// Eight lower-case hexadecimal digits: the form kept in the "SupportCode" setting.
std::string SupportCodeDigestText(uint32_t digest);

// Judges a code as the user typed it.
SupportCodeJudgement JudgeSupportCode(const std::string& entered);
// True when the stored setting is the unlock digest's text, or a text (an already
// normalised code) whose own digest is the unlock digest.
bool SupportCodeUnlocks(const std::string& stored);
