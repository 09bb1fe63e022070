#pragma once
// Firmware lists signed with minisign: a public key, as minisign writes it (its file or its
// one-line base64 text), and the signature file beside a list, checked as minisign checks
// it. The key id must be the key's; the signature is the prehashed kind ("ED", over the
// BLAKE2b-512 hash of the list's bytes; the legacy "Ed" kind is refused); the global signature
// covers that signature and the trusted comment, so the comment's signing time and expiry
// date cannot be changed either. Nothing here makes text for the user: the caller words each
// result.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kKeyIdBytes = 8;
inline constexpr size_t kPublicKeyBytes = 32;
inline constexpr size_t kSignatureBytes = 64;
// Far more than minisign writes (its comments are short lines); a larger file is no signature.
inline constexpr size_t kSignatureFileMaxBytes = 16u << 10;

struct MinisignKey {
    std::array<uint8_t, kKeyIdBytes> id{};
    std::array<uint8_t, kPublicKeyBytes> key{};
};

// The key of a minisign public key file's text, or of its base64 line alone; false when text
// holds no such key.
bool ParsePublicKey(const std::string& text, MinisignKey& key);
// The key id as minisign prints it: upper-case hex digits, without leading zeros.
std::string KeyIdText(const std::array<uint8_t, kKeyIdBytes>& id);
// The base64 line of a key (what the settings keep and `minisign -P` takes).
std::string PublicKeyLine(const MinisignKey& key);

// The pieces of a signature file, before any of them is checked.
struct SignatureFile {
    std::array<uint8_t, 2> algorithm{};
    std::array<uint8_t, kKeyIdBytes> keyId{};
    std::array<uint8_t, kSignatureBytes> signature{};
    std::string trustedComment;  // after "trusted comment: ", without the line's end
    std::array<uint8_t, kSignatureBytes> globalSignature{};
};
// False when text is not laid out as a minisign signature file.
bool ParseSignatureFile(const std::string& text, SignatureFile& file);

// What a trusted comment says, read as space- or tab-separated "name:value" words. Words of
// other names (minisign's own "file:" and "hashed") are left alone.
struct TrustedComment {
    bool hasTimestamp = false;
    int64_t timestamp = 0;  // seconds since 1970, as minisign writes it
    bool hasExpiry = false;
    std::string expires;    // YYYY-MM-DD
    bool valid = true;      // false when a timestamp or an expiry date is written wrongly
};
TrustedComment ParseTrustedComment(const std::string& comment);

enum class SignatureCheck {
    Verified,
    Malformed,        // not a minisign signature file
    Legacy,           // the "Ed" kind, signed over the bytes themselves
    OtherKey,         // made by another key (signer holds its id)
    BadSignature,     // the list's bytes are not the ones signed
    BadComment,       // the trusted comment is not the one signed
    CommentUnreadable,  // the trusted comment gives no signing time, or a date written wrongly
};

struct ListSignatureResult {
    SignatureCheck check = SignatureCheck::Malformed;
    std::string signer;  // the signature's key id (KeyIdText), when it could be read
    TrustedComment comment;
};

// Checks signatureText against the list's bytes and key, in minisign's order.
ListSignatureResult VerifyListSignature(const std::vector<uint8_t>& list, const std::string& signatureText,
                                        const MinisignKey& key);

// Whether an expiry date (YYYY-MM-DD) lies before today (YYYY-MM-DD, UTC): the list is
// still good on the day itself.
inline bool ExpiredBefore(const std::string& expires, const std::string& today) { return expires < today; }
// Today's date in UTC as YYYY-MM-DD.
std::string TodayUtc();
