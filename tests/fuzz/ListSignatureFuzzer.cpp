// A list's signature file comes from the same stick or server as the list: whatever it holds,
// it is taken apart without harm, and only the real signature of the key over the list counts
// as verified.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/ListSignature.h"

namespace {

// The seed signed-with-expiry.minisig is this key's signature over this list.
const char kKey[] = "RWT+PIckVIWnHhleXnk0EFLOG+dPxG+gPVj/fVJJEDNFjJnQ/6X/IVtc";
const char kList[] = "BRAIN,brain.bin,1.0\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    MinisignKey key;
    if (!ParsePublicKey(kKey, key)) std::abort();
    const std::vector<uint8_t> list(kList, kList + sizeof kList - 1);
    const ListSignatureResult result = VerifyListSignature(list, text, key);
    if (result.check == SignatureCheck::Verified) {
        if (!result.comment.valid || !result.comment.hasTimestamp || result.comment.timestamp < 0) std::abort();
        if (result.signer != KeyIdText(key.id)) std::abort();
    }
    SignatureFile file;
    if (ParseSignatureFile(text, file)) {
        const TrustedComment comment = ParseTrustedComment(file.trustedComment);
        // The comment is one line: a CR inside it is signed text like any other byte.
        if (file.trustedComment.find('\n') != std::string::npos) std::abort();
        if (comment.valid && comment.hasExpiry &&
            (comment.expires.size() != 10 || !IsDigit(comment.expires[0]) || comment.expires[4] != '-'))
            std::abort();
    }
    // The key parser sees the same bytes: a key found in them has the id it printed.
    MinisignKey other;
    if (ParsePublicKey(text, other) && (KeyIdText(other.id).empty() || KeyIdText(other.id).size() > 2 * kKeyIdBytes))
        std::abort();
    return 0;
}
