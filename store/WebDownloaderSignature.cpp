// A check of a source with a key: the list's bytes are verified before any of them is
// parsed, and a list older than the last one accepted under the key, or a server's list past
// its expiry date, is refused as a replay of old firmware.
#include <cstdlib>

#include <wx/log.h>

#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/WebDownloader.h"
#include "store/WebUpdateReceiver.h"

namespace {

// The signature's address beside the list's: before a query or a fragment, if it has one.
std::string SignatureUrlOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t tail = url.find_first_of("?#", scheme == std::string::npos ? 0 : scheme + 3);
    if (tail == std::string::npos) return SignatureNameOf(url);
    return SignatureNameOf(url.substr(0, tail)) + url.substr(tail);
}

bool IsDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

bool WebDownloader::RefuseList(ManifestResult& result, int status, const std::string& detail) {
    wxLogError("Firmware list from %s refused: %s", LogText(m_source.Describe()), LogText(detail));
    result.status = status;
    return false;
}

int WebDownloader::FetchSignature(std::string& text) {
    std::vector<uint8_t> bytes;
    int fetched;
    if (m_source.kind == UpdateSource::Kind::Folder) {
        const MirrorRead read =
            ReadMirrorFile(m_source.folder, SignatureNameOf(m_source.manifestName), kSignatureFileMaxBytes, bytes);
        fetched = read.Ok() ? FILE_DOWNLOAD_OK
                  : read.refusal.empty() && read.file.problem == FileProblem::Missing ? FILE_NOT_FOUND
                                                                                       : FILE_DOWNLOAD_FAILED;
    } else {
        fetched = DownloadFile(SignatureUrlOf(m_source.url), kSignatureFileMaxBytes);
        bytes.swap(m_file);
    }
    text.assign(bytes.begin(), bytes.end());
    return fetched;
}

bool WebDownloader::CheckSignature(const std::vector<uint8_t>& body, ManifestResult& result) {
    std::string signature;
    const int fetched = FetchSignature(signature);
    if (fetched == FILE_NOT_FOUND)
        return RefuseList(result, MANIFEST_SIGNATURE_MISSING, "it has no signature beside it");
    if (fetched != FILE_DOWNLOAD_OK)
        return RefuseList(result, MANIFEST_SIGNATURE_UNREADABLE, "its signature could not be read");
    const ListSignatureResult verified = VerifyListSignature(body, signature, m_key);
    m_signer = verified.signer;
    switch (verified.check) {
        case SignatureCheck::Verified: break;
        case SignatureCheck::Malformed:
            return RefuseList(result, MANIFEST_SIGNATURE_UNREADABLE, "its signature is not a minisign signature");
        case SignatureCheck::CommentUnreadable:
            return RefuseList(result, MANIFEST_SIGNATURE_NO_TIME,
                              "its trusted comment gives no signing time, or a date written wrongly");
        case SignatureCheck::Legacy:
            return RefuseList(result, MANIFEST_SIGNATURE_LEGACY, "it carries a legacy signature (not prehashed)");
        case SignatureCheck::OtherKey:
            return RefuseList(result, MANIFEST_SIGNED_BY_OTHER_KEY,
                              "it is signed by key " + m_signer + ", the source's key is " + m_keyId);
        case SignatureCheck::BadSignature:
            return RefuseList(result, MANIFEST_SIGNATURE_BAD, "its bytes are not the ones key " + m_keyId + " signed");
        case SignatureCheck::BadComment:
            return RefuseList(result, MANIFEST_SIGNATURE_BAD,
                              "its trusted comment is not the one key " + m_keyId + " signed");
    }
    if (!CheckFreshness(verified, result)) return false;
    m_verified = {m_keyId, verified.comment.timestamp, body, signature};
    wxLogMessage("Firmware list signed by key %s at %lld verified", m_keyId,
                 static_cast<long long>(verified.comment.timestamp));
    return true;
}

bool WebDownloader::CheckFreshness(const ListSignatureResult& verified, ManifestResult& result) {
    SignedList kept;
    m_keptSignedAt = m_store.ReadSignedList(m_keyId, kept) == STORE_OK ? kept.signedAt : 0;
    const long long signedAt = verified.comment.timestamp;
    m_verified.signedAt = signedAt;
    m_expires = verified.comment.expires;
    if (signedAt < m_keptSignedAt)
        return RefuseList(result, MANIFEST_OLDER,
                          "signed at " + std::to_string(signedAt) + ", older than the list accepted before (signed at " +
                              std::to_string(m_keptSignedAt) + ")");
    m_nothingNew = signedAt == m_keptSignedAt;
    if (verified.comment.hasExpiry && ExpiredBefore(verified.comment.expires, TodayUtc())) {
        if (m_source.kind != UpdateSource::Kind::Folder)
            return RefuseList(result, MANIFEST_EXPIRED, "it expired on " + verified.comment.expires);
        wxLogWarning("The firmware list in %s expired on %s; a folder's list is used all the same",
                     LogText(m_source.folder), verified.comment.expires);
        m_engine.SetExpiredListUsed(verified.comment.expires);
    }
    return true;
}

std::string WebDownloader::SignedLineRefusal(const ManifestEntry& entry) const {
    if (!m_signed || (entry.sha256.size() == 64 && IsDecimal(entry.size) &&
                      std::strtoul(entry.size.c_str(), nullptr, 10) <= kImageMaxBytes))
        return "";
    return "the signed list gives no SHA-256 and size for its image";
}
