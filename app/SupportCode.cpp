/*
 * Reduces a support code to a digest and compares it with the two digests set at build time. A
 * typed code is normalised first; a stored text is compared as it stands.
 */
#include "app/SupportCode.h"

#include <cstdio>

#include <wx/string.h>

const uint32_t kSupportUnlockDigest = OKTU_SUPPORT_UNLOCK_DIGEST;
const uint32_t kSupportSecondDigest = OKTU_SUPPORT_SECOND_DIGEST;

std::string NormaliseSupportCode(const std::string& utf8) {
    wxString code = wxString::FromUTF8(utf8);
    code.Trim(true);
    return code.Upper().utf8_string();
}

uint32_t SupportCodeDigest(const std::string& bytes) {
    uint32_t value = 0;
    // "AB" gives 65 * 65599 + 66 = 4264001, shown as "00411041". The cast keeps bytes from 0x80 up
    // from counting as negative where char is signed.
    for (const char byte : bytes) value = value * 65599u + static_cast<unsigned char>(byte);
    return value;
}

std::string SupportCodeDigestText(uint32_t digest) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(digest));
    return text;
}

SupportCodeJudgement JudgeSupportCode(const std::string& entered) {
    const uint32_t digest = SupportCodeDigest(NormaliseSupportCode(entered));
    SupportCodeJudgement judgement;
    judgement.digestText = SupportCodeDigestText(digest);
    // Tested first, so unlocking wins if both digests are equal.
    if (digest == kSupportUnlockDigest) judgement.verdict = SupportCodeVerdict::Unlock;
    else if (digest == kSupportSecondDigest) judgement.verdict = SupportCodeVerdict::Accepted;
    return judgement;
}

bool SupportCodeUnlocks(const std::string& stored) {
    return stored == SupportCodeDigestText(kSupportUnlockDigest) || SupportCodeDigest(stored) == kSupportUnlockDigest;
}
