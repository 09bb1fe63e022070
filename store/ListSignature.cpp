#include "store/ListSignature.h"

#include <sodium.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char kUntrustedPrefix[] = "untrusted comment: ";
constexpr const char kTrustedPrefix[] = "trusted comment: ";
// Both the key and a signature start with the algorithm: "Ed" for the key and the legacy
// signature, "ED" for the prehashed signature.
constexpr uint8_t kEd[2] = {'E', 'd'};
constexpr uint8_t kPrehashed[2] = {'E', 'D'};

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Exactly size bytes from the base64 text; false for anything else.
bool DecodeExactly(const std::string& text, uint8_t* out, size_t size) {
    if (sodium_init() < 0) return false;
    size_t decoded = 0;
    const char* end = nullptr;
    std::vector<uint8_t> buffer(size + 3);
    if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &decoded, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || decoded != size)
        return false;
    std::memcpy(out, buffer.data(), size);
    return true;
}

// The text's lines without their ends (LF or CR LF).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool IsDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2))) return false;
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool Verifies(const uint8_t* signature, const uint8_t* message, size_t length, const MinisignKey& key) {
    return crypto_sign_verify_detached(signature, message, length, key.key.data()) == 0;
}

}  // namespace

bool ParsePublicKey(const std::string& text, MinisignKey& key) {
    std::vector<std::string> lines = Lines(text);
    // A file starts with its untrusted comment; the one-line form is the base64 line alone.
    if (!lines.empty() && StartsWith(lines[0], kUntrustedPrefix)) lines.erase(lines.begin());
    if (lines.empty()) return false;
    uint8_t raw[2 + kKeyIdBytes + kPublicKeyBytes];
    if (!DecodeExactly(lines[0], raw, sizeof raw) || std::memcmp(raw, kEd, 2) != 0) return false;
    std::memcpy(key.id.data(), raw + 2, kKeyIdBytes);
    std::memcpy(key.key.data(), raw + 2 + kKeyIdBytes, kPublicKeyBytes);
    return true;
}

std::string KeyIdText(const std::array<uint8_t, kKeyIdBytes>& id) {
    // minisign reads the id as a little-endian number and prints it without leading zeros.
    uint64_t number = 0;
    for (size_t at = kKeyIdBytes; at-- > 0;) number = number << 8 | id[at];
    char text[2 * kKeyIdBytes + 1];
    std::snprintf(text, sizeof text, "%" PRIX64, number);
    return text;
}

std::string PublicKeyLine(const MinisignKey& key) {
    uint8_t raw[2 + kKeyIdBytes + kPublicKeyBytes];
    std::memcpy(raw, kEd, 2);
    std::memcpy(raw + 2, key.id.data(), kKeyIdBytes);
    std::memcpy(raw + 2 + kKeyIdBytes, key.key.data(), kPublicKeyBytes);
    char line[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(line, sizeof line, raw, sizeof raw, sodium_base64_VARIANT_ORIGINAL);
    return line;
}

bool ParseSignatureFile(const std::string& text, SignatureFile& file) {
    if (text.size() > kSignatureFileMaxBytes) return false;
    const std::vector<std::string> lines = Lines(text);
    if (lines.size() < 4 || !StartsWith(lines[0], kUntrustedPrefix) || !StartsWith(lines[2], kTrustedPrefix))
        return false;
    uint8_t raw[2 + kKeyIdBytes + kSignatureBytes];
    if (!DecodeExactly(lines[1], raw, sizeof raw)) return false;
    std::memcpy(file.algorithm.data(), raw, 2);
    std::memcpy(file.keyId.data(), raw + 2, kKeyIdBytes);
    std::memcpy(file.signature.data(), raw + 2 + kKeyIdBytes, kSignatureBytes);
    file.trustedComment = lines[2].substr(std::strlen(kTrustedPrefix));
    return DecodeExactly(lines[3], file.globalSignature.data(), kSignatureBytes);
}

TrustedComment ParseTrustedComment(const std::string& comment) {
    TrustedComment parsed;
    size_t start = 0;
    while (start < comment.size()) {
        size_t end = comment.find_first_of(" \t", start);
        if (end == std::string::npos) end = comment.size();
        const std::string word = comment.substr(start, end - start);
        start = end + 1;
        if (StartsWith(word, "timestamp:")) {
            const std::string value = word.substr(10);
            // Eighteen digits stay inside int64_t; a longer number is no time of this world.
            if (parsed.hasTimestamp || !AllDigits(value) || value.size() > 18) parsed.valid = false;
            else parsed.timestamp = std::stoll(value);
            parsed.hasTimestamp = true;
        } else if (StartsWith(word, "expires:")) {
            const std::string value = word.substr(8);
            if (parsed.hasExpiry || !IsDate(value)) parsed.valid = false;
            else parsed.expires = value;
            parsed.hasExpiry = true;
        }
    }
    return parsed;
}

ListSignatureResult VerifyListSignature(const std::vector<uint8_t>& list, const std::string& signatureText,
                                        const MinisignKey& key) {
    ListSignatureResult result;
    SignatureFile file;
    if (!ParseSignatureFile(signatureText, file) || sodium_init() < 0) return result;
    result.signer = KeyIdText(file.keyId);
    const bool prehashed = std::memcmp(file.algorithm.data(), kPrehashed, 2) == 0;
    if (!prehashed) {
        result.check = std::memcmp(file.algorithm.data(), kEd, 2) == 0 ? SignatureCheck::Legacy
                                                                       : SignatureCheck::Malformed;
        return result;
    }
    if (file.keyId != key.id) {
        result.check = SignatureCheck::OtherKey;
        return result;
    }
    uint8_t hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, list.data(), list.size(), nullptr, 0);
    if (!Verifies(file.signature.data(), hash, sizeof hash, key)) {
        result.check = SignatureCheck::BadSignature;
        return result;
    }
    std::vector<uint8_t> signedComment(file.signature.begin(), file.signature.end());
    signedComment.insert(signedComment.end(), file.trustedComment.begin(), file.trustedComment.end());
    if (!Verifies(file.globalSignature.data(), signedComment.data(), signedComment.size(), key)) {
        result.check = SignatureCheck::BadComment;
        return result;
    }
    result.comment = ParseTrustedComment(file.trustedComment);
    result.check = result.comment.valid && result.comment.hasTimestamp ? SignatureCheck::Verified
                                                                       : SignatureCheck::CommentUnreadable;
    return result;
}

std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}
