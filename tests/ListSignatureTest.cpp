// Keys and trusted comments as minisign writes them; the signatures themselves are checked
// against the real minisign in SignedListTest.
#include "store/ListSignature.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ListSignatureTest, KeyIdsReadAsMinisignPrintsThem) {
    struct Case {
        std::string text;
        const char* id;  // as minisign's own comment gives it, or "" for no key
    } const cases[] = {
        {"untrusted comment: minisign public key 1EA7855424873CFE\n"
         "RWT+PIckVIWnHhleXnk0EFLOG+dPxG+gPVj/fVJJEDNFjJnQ/6X/IVtc\n",
         "1EA7855424873CFE"},
        // minisign drops a leading zero of the id.
        {"RWTjWpyN/6TrCZZEKGsWN3nUfI8KRvSX/jzZCRuyh0KxV/8ek5Utfy80", "9EBA4FF8D9C5AE3"},
        {"RWTjWpyN/6TrCZZEKGsWN3nUfI8KRvSX/jzZCRuyh0KxV/8ek5Utfy80\r\n", "9EBA4FF8D9C5AE3"},
        {"RWTjWpyN/6TrCZZEKGsWN3nUfI8KRvSX/jzZCRuyh0KxV/8ek5Utfy8", ""},     // one character short
        {"RUTjWpyN/6TrCZZEKGsWN3nUfI8KRvSX/jzZCRuyh0KxV/8ek5Utfy80", ""},    // not the Ed algorithm
        {"untrusted comment: minisign public key 1EA7855424873CFE\n", ""},  // the comment alone
    };
    for (const Case& c : cases) {
        MinisignKey key;
        const bool parsed = ParsePublicKey(c.text, key);
        EXPECT_EQ(parsed, *c.id != '\0') << c.text;
        if (!parsed) continue;
        EXPECT_EQ(KeyIdText(key.id), c.id);
        MinisignKey again;
        ASSERT_TRUE(ParsePublicKey(PublicKeyLine(key), again));
        EXPECT_EQ(again.key, key.key) << "the line kept in the settings is the same key";
    }
}

TEST(ListSignatureTest, TrustedCommentsGiveTheirSigningTimeAndExpiry) {
    struct Case {
        const char* comment;
        bool valid;
        long long timestamp;  // -1: none
        const char* expires;
    } const cases[] = {
        {"timestamp:1799089085\tfile:manifest.txt\thashed", true, 1799089085, ""},
        {"timestamp:100 expires:2027-01-31", true, 100, "2027-01-31"},
        {"made by the school", true, -1, ""},
        {"timestamp:12x", false, -1, ""},
        {"timestamp:", false, -1, ""},
        {"timestamp:1234567890123456789", false, -1, ""},  // past what a signing time can be
        {"timestamp:1 timestamp:2", false, 1, ""},
        {"timestamp:1 expires:2027-13-01", false, 1, ""},
        {"timestamp:1 expires:27-01-01", false, 1, ""},
    };
    for (const Case& c : cases) {
        const TrustedComment parsed = ParseTrustedComment(c.comment);
        EXPECT_EQ(parsed.valid, c.valid) << c.comment;
        if (c.timestamp >= 0) {
            EXPECT_EQ(parsed.timestamp, c.timestamp) << c.comment;
        }
        if (c.valid) {
            EXPECT_EQ(parsed.hasTimestamp, c.timestamp >= 0) << c.comment;
        }
        EXPECT_EQ(parsed.expires, c.expires) << c.comment;
    }
    EXPECT_FALSE(ExpiredBefore("2027-01-04", "2027-01-04")) << "good on the day itself";
    EXPECT_TRUE(ExpiredBefore("2027-01-03", "2027-01-04"));
}

}  // namespace
