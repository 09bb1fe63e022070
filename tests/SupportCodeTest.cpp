// Support codes: normalisation, the digest, and what the build's two digests accept.
#include "app/SupportCode.h"

#include <gtest/gtest.h>

#include "tests/support/SupportCodes.h"

namespace {

// The digest starts at 0 and takes each byte as digest * 65599 + byte modulo 2^32, so an empty
// text gives 0 and a single byte gives its own value.
TEST(SupportCodeTest, DigestIsSdbmOverUnsignedBytesWrappingAt32Bits) {
    struct Case { const char* bytes; uint32_t digest; };
    const Case cases[] = {
        {"", 0u},
        {"AB", 0x00411041u},         // 65 * 65599 + 66 = 4,264,001
        {"\xff", 0x000000ffu},       // a byte above 127 counts as 255, not -1
        {"OKTU KIP", 0xdb26e2afu},   // long enough to wrap
        {"\xc3\x89T\xc3\x89", 0xcd525ad4u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(SupportCodeDigest(c.bytes), c.digest);
    }
    // The text form is padded with zeros to eight digits and uses lower-case letters.
    EXPECT_EQ(SupportCodeDigestText(0x00411041u), "00411041");
    EXPECT_EQ(SupportCodeDigestText(0xDB26E2AFu), "db26e2af");
}

TEST(SupportCodeTest, NormalisingDropsTrailingSpaceKeepsLeadingAndRaisesCase) {
    EXPECT_EQ(NormaliseSupportCode("ab12cd"), "AB12CD");
    EXPECT_EQ(NormaliseSupportCode("ab12cd \t\r\n"), "AB12CD");
    // Spaces in front or inside stay and so take part in the digest, which is why the unlock code
    // with a leading space is judged Invalid in the next test.
    EXPECT_EQ(NormaliseSupportCode("  ab 12"), "  AB 12");
    EXPECT_EQ(NormaliseSupportCode("   "), "");
}

TEST(SupportCodeTest, CodesAreJudgedByTheDigestOfTheirNormalisedText) {
    const std::string unlock = CodeWithDigest(kSupportUnlockDigest);
    const std::string second = CodeWithDigest(kSupportSecondDigest);
    // The rows below rest on the helper's code having the wanted digest and being in normalised
    // form already, so both are settled before JudgeSupportCode is tried.
    ASSERT_EQ(SupportCodeDigest(unlock), kSupportUnlockDigest);
    ASSERT_EQ(NormaliseSupportCode(unlock), unlock);
    std::string lower = unlock;
    // tolower is defined only for unsigned char values and EOF, hence the cast for a char that may
    // be negative.
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    struct Case { std::string entered; SupportCodeVerdict verdict; uint32_t digest; };
    // The expected digest is that of the normalised text, and it is reported for Invalid codes
    // too: an empty entry gives digest 0 and so the text "00000000".
    const Case cases[] = {
        {unlock, SupportCodeVerdict::Unlock, kSupportUnlockDigest},
        {lower, SupportCodeVerdict::Unlock, kSupportUnlockDigest},
        {unlock + "  \t", SupportCodeVerdict::Unlock, kSupportUnlockDigest},
        {" " + unlock, SupportCodeVerdict::Invalid, SupportCodeDigest(" " + unlock)},
        {second, SupportCodeVerdict::Accepted, kSupportSecondDigest},
        {"WRONG", SupportCodeVerdict::Invalid, SupportCodeDigest("WRONG")},
        {"", SupportCodeVerdict::Invalid, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.entered + "\"");
        const SupportCodeJudgement judgement = JudgeSupportCode(c.entered);
        EXPECT_EQ(judgement.verdict, c.verdict);
        EXPECT_EQ(judgement.digestText, SupportCodeDigestText(c.digest));
    }
}

TEST(SupportCodeTest, StoredDigestOrAlreadyNormalisedCodeUnlocks) {
    const std::string unlock = CodeWithDigest(kSupportUnlockDigest);
    const std::string unlockText = SupportCodeDigestText(kSupportUnlockDigest);
    std::string upperText = unlockText;
    for (char& c : upperText) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string lower = unlock;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));

    struct Case { std::string stored; bool unlocks; };
    // The lower-case row needs a code with at least one letter, or it would equal unlock. The
    // upper-case digest text unlocks only if the digest has no letters a to f, so its expectation
    // is computed.
    const Case cases[] = {
        {unlockText, true},
        {unlock, true},
        {lower, false},  // a stored text is not normalised again
        {upperText, upperText == unlockText},
        {SupportCodeDigestText(kSupportSecondDigest), false},
        {CodeWithDigest(kSupportSecondDigest), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.stored + "\"");
        EXPECT_EQ(SupportCodeUnlocks(c.stored), c.unlocks);
    }
}

}  // namespace
