#include "store/WebDownloader.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <wx/log.h>

#include "store/CurlLibrary.h"
#include "store/FirmwareStore.h"
#include "store/ImageOrigin.h"
#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/Sha256.h"
#include "store/UrlParts.h"
#include "store/WebTransfer.h"
#include "store/WebUpdateReceiver.h"

namespace {

// The thread's log target for as long as the check runs.
class ThreadLogTarget {
public:
    // wxWidgets keeps this target per thread, so the object must be made and destroyed on the
    // thread that logs.
    explicit ThreadLogTarget(wxLog* target) { wxLog::SetThreadActiveTarget(target); }
    ~ThreadLogTarget() { wxLog::SetThreadActiveTarget(nullptr); }
};

// Text in which no line is a manifest line, blank or a comment: a login page, say.
bool IsForeignText(const std::vector<uint8_t>& body, const ParsedManifest& parsed) {
    if (!parsed.entries.empty() || !parsed.refusals.empty()) return false;
    const std::string text(body.begin(), body.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const size_t first = text.find_first_not_of(" \t", start);
        // On a blank line first lies at end or beyond it, or is npos, so the line is passed over;
        // a body of blank lines and comments alone is therefore accepted as an empty list.
        if (first < end && text[first] != '#') return true;
        start = end + 1;
    }
    return false;
}

void AddOnce(std::vector<std::string>& types, const std::string& type) {
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
}

void AddOnce(std::vector<FailedDownload>& failed, FailedDownload entry) {
    for (const FailedDownload& known : failed)
        if (known.deviceType == entry.deviceType) return;
    failed.push_back(std::move(entry));
}

}  // namespace

WebDownloader::WebDownloader(wxLog* logTarget, WebUpdateReceiver& engine, FirmwareStore& store, Clock& clock)
    : m_logTarget(logTarget), m_engine(engine), m_store(store), m_clock(clock) {}

// Joining is required: destroying a std::thread that is still joinable ends the program. The
// engine, store, clock and log target are used by the thread and must live until then.
WebDownloader::~WebDownloader() {
    Stop();
    Wait();
}

bool WebDownloader::Start() {
    try {
        // An earlier thread must have been joined with Wait, since assigning to a joinable
        // std::thread ends the program.
        m_thread = std::thread(&WebDownloader::Run, this);
    } catch (const std::system_error& error) {
        wxLogError("The web check could not be started: %s", error.what());
        return false;
    }
    return true;
}

void WebDownloader::Stop() {
    {
        // The flag changes under the lock so that Pause cannot test it, miss the notification and
        // then sleep through the stop.
        std::lock_guard<std::mutex> hold(m_pauseLock);
        m_stop = true;
    }
    m_stopped.notify_all();
}

void WebDownloader::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

bool WebDownloader::Pause() {
    std::unique_lock<std::mutex> hold(m_pauseLock);
    // True when the pause ran its full time, false when a stop cut it short; Run then reports
    // nothing more.
    return !m_clock.WaitFor(kWebStatePauseMs, hold, m_stopped, [this] { return m_stop.load(); });
}

void WebDownloader::Run() {
    const ThreadLogTarget logTarget(m_logTarget);
    m_deadline = m_clock.Start(m_limits.check);
    if (!Pause()) return;
    const bool fromFolder = m_source.kind == UpdateSource::Kind::Folder;
    if (fromFolder)
        wxLogMessage("Manifest from mirror folder: %s", LogText(m_source.folder));
    else
        wxLogMessage("Manifest URL: %s", LogText(m_source.url));
    m_signed = !m_source.publicKey.empty();
    if (m_signed && !ParsePublicKey(m_source.publicKey, m_key)) {
        wxLogError("The key set for %s is no minisign public key: nothing is read from it", LogText(m_source.Describe()));
        if (Pause()) m_engine.ListFailed(MANIFEST_KEY_UNUSABLE, 0, Failure(MANIFEST_KEY_UNUSABLE));
        return;
    }
    if (m_signed) m_keyId = KeyIdText(m_key.id);
    ManifestResult manifest = fromFolder ? ReadFolderManifest()
                                         : DownloadManifest(m_source.url, kManifestTimeoutSeconds, kManifestAttempts);
    ManifestChoice choice;
    if (manifest.status != MANIFEST_OK || !Choose(manifest, choice)) {
        wxLogMessage("Failed to download manifest <%d>", manifest.status);
        if (Pause()) m_engine.ListFailed(manifest.status, manifest.httpStatus, manifest.failure);
        return;
    }
    if (m_stop) return;  // a stopped check tells the engine nothing more
    m_engine.ListRead();
    if (!Pause()) return;
    if (m_nothingNew) {
        wxLogMessage("The signed list is the one accepted last: nothing new");
        choice.chosen.clear();
    }
    const bool complete = DownloadFiles(choice.chosen);
    // Kept only once every image it names is stored: a check that fails halfway is tried
    // again, and a mirror made from the store then carries every image of the list.
    if (m_signed && !m_nothingNew && complete && !m_stop) {
        if (m_store.KeepSignedList(m_verified) == STORE_OK) wxLogMessage("Signed list of key %s kept", m_keyId);
    }
    if (Pause()) m_engine.CheckCompleted();
}

ListFailure WebDownloader::Failure(int status) const {
    ListFailure failure;
    failure.status = status;
    failure.fromFolder = m_source.kind == UpdateSource::Kind::Folder;
    failure.where = failure.fromFolder ? m_source.folder : ParseUrl(m_source.url).host;
    if (failure.where.empty()) failure.where = m_source.url;
    failure.listName = m_source.manifestName;
    failure.keyId = m_keyId;
    failure.signerKeyId = m_signer;
    failure.keptSignedAt = m_keptSignedAt;
    failure.signedAt = m_verified.signedAt;
    failure.date = m_expires;
    return failure;
}

bool WebDownloader::Choose(ManifestResult& manifest, ManifestChoice& choice) {
    const bool fromFolder = m_source.kind == UpdateSource::Kind::Folder;
    std::vector<ManifestEntry> devices;
    int applicationLines = 0;
    for (ManifestEntry& entry : manifest.entries) {
        if (entry.deviceType != kApplicationManifestType) {
            devices.push_back(std::move(entry));
        } else if (entry.environment == kApplicationManifestPlatform) {
            m_engine.SetApplicationUpdate(entry.url, entry.version);
            ++applicationLines;
        }
    }
    const auto quick = [&](const ManifestEntry& entry) -> std::string {
        if (!m_engine.UsesFirmware(entry.deviceType, entry.environment))
            return "it names a device type or environment this program does not know";
        const std::string unsigned_ = SignedLineRefusal(entry);
        if (!unsigned_.empty()) return unsigned_;
        return fromFolder ? MirrorNameRefusal(MirrorFileOf(entry.url)) : TransferRefusal(entry.url);
    };
    const auto thorough = [&](const ManifestEntry& entry) -> std::string {
        return fromFolder ? MirrorImageRefusal(m_source.folder, MirrorFileOf(entry.url)) : std::string();
    };
    choice = ChooseNewest(devices, quick, thorough);
    for (const ManifestChoice::Refused& refused : choice.refused)
        RefuseLine(refused.line, "cannot download " + LogText(refused.url) + ": " + refused.reason, refused.reason);
    if (m_refusedLines > kLoggedRefusedLines)
        wxLogError("%d more refused manifest lines were not logged", m_refusedLines - kLoggedRefusedLines);
    wxLogMessage("Manifest: %d usable device lines, %d to fetch, %d refused", choice.usableLines,
                 static_cast<int>(choice.chosen.size()), m_refusedLines);
    m_engine.SetRefusedLines(m_shownRefusals, m_refusedLines);
    if (m_refusedLines == 0 || choice.usableLines > 0 || applicationLines > 0) return true;
    manifest.status = MANIFEST_NO_USABLE_LINE;
    manifest.failure = Failure(MANIFEST_NO_USABLE_LINE);
    manifest.failure.refusedLines = m_refusedLines;
    manifest.failure.firstRefusedLine = m_shownRefusals.front().line;
    manifest.failure.reason = m_shownRefusals.front().reason;
    return false;
}

ManifestResult WebDownloader::DownloadManifest(const std::string& url, long timeoutSeconds, int attempts) {
    ManifestResult result;
    WebTransfer transfer(url, timeoutSeconds, kManifestMaxBytes, m_stop, m_limits, m_clock, m_deadline);
    // A server too slow once is not asked again: each attempt would take as long, and so
    // would a list too large or a certificate not trusted.
    for (int attempt = 0; attempt < attempts && result.status != MANIFEST_OK && result.status != MANIFEST_TOO_SLOW &&
                          result.status != MANIFEST_TOO_LARGE && result.status != MANIFEST_CERTIFICATE_NOT_TRUSTED &&
                          !m_stop;
         ++attempt) {
        const int code = transfer.Perform();
        const long httpStatus = transfer.HttpStatus();
        result.httpStatus = httpStatus;
        if (code != CURLE_OK) {
            result.status = transfer.TooSlow()              ? MANIFEST_TOO_SLOW
                            : transfer.TooLarge()           ? MANIFEST_TOO_LARGE
                            : transfer.CertificateRefused() ? MANIFEST_CERTIFICATE_NOT_TRUSTED
                                                            : MANIFEST_CONNECTION_ERROR;
            // The transfer ran, so the library is loaded.
            wxLogError("Could not retrieve manifest file: %d (%s)", code,
                       Curl()->easyStrerror(static_cast<CURLcode>(code)));
        } else if (httpStatus == 200) {
            if (!AcceptManifest(transfer.Body(), url, result)) break;  // asking again brings the same page
        } else if (httpStatus == 404) {
            result.status = MANIFEST_NOT_FOUND;
            wxLogError("Manifest file not found: %s", LogText(url));
        } else {
            result.status = MANIFEST_HTTP_ERROR;
            wxLogError("Could not retrieve manifest, HTTP status code: %d\n", static_cast<int>(httpStatus));
        }
    }
    if (result.status != MANIFEST_OK) {
        result.failure = Failure(result.status);
        result.failure.httpStatus = result.httpStatus;
    }
    return result;
}

ManifestResult WebDownloader::ReadFolderManifest() {
    ManifestResult result;
    std::vector<uint8_t> body;
    const MirrorRead read = ReadMirrorFile(m_source.folder, m_source.manifestName, kManifestMaxBytes, body);
    if (read.Ok()) {
        AcceptManifest(body, m_source.folder + "/" + m_source.manifestName, result);
        if (result.status != MANIFEST_OK) result.failure = Failure(result.status);
        return result;
    }
    const FileProblem problem = read.file.problem;
    // The order matters: a missing folder is asked about first, as otherwise it could pass for a
    // missing file, and a refusal goes before the file problem. In a folder that exists, with no
    // refusal, Missing gives MANIFEST_NOT_FOUND.
    result.status = !MirrorFolderExists(m_source.folder)  ? MANIFEST_FOLDER_MISSING
                    : !read.refusal.empty()               ? MANIFEST_UNREADABLE
                    : problem == FileProblem::Missing     ? MANIFEST_NOT_FOUND
                    : problem == FileProblem::TooLarge    ? MANIFEST_TOO_LARGE
                    : problem == FileProblem::Unreadable || problem == FileProblem::Changed ? MANIFEST_UNREADABLE
                                                                                            : MANIFEST_NOT_A_FILE;
    result.failure = Failure(result.status);
    result.failure.fileProblem = problem;
    result.failure.reason = read.refusal.empty() ? read.file.reason : read.refusal;
    wxLogError("Could not read manifest %s in mirror folder %s: %s", LogText(m_source.manifestName),
               LogText(m_source.folder), MirrorReadProblem(read));
    return result;
}

bool WebDownloader::AcceptManifest(const std::vector<uint8_t>& body, const std::string& from, ManifestResult& result) {
    // Not a byte of a signed source's list is parsed before its signature holds.
    if (m_signed && !CheckSignature(body, result)) return false;
    ParsedManifest parsed = ParseManifest(std::string(body.begin(), body.end()));
    if (IsForeignText(body, parsed)) {
        wxLogError("The answer from %s is not a firmware list", LogText(from));
        result.status = MANIFEST_NOT_FIRMWARE_LIST;
        return false;
    }
    wxLogMessage("Manifest file retrieved");
    m_refusedLines = 0;
    m_shownRefusals.clear();
    for (const ManifestRefusal& refusal : parsed.refusals)
        RefuseLine(refusal.line, refusal.reason, "the line holds a control character");
    result.entries = std::move(parsed.entries);
    result.status = MANIFEST_OK;
    return true;
}

int WebDownloader::DownloadFile(const std::string& url, size_t maxBytes) {
    m_file.clear();
    WebTransfer transfer(url, kFileTimeoutSeconds, maxBytes, m_stop, m_limits, m_clock, m_deadline);
    const int code = transfer.Perform();
    const long httpStatus = transfer.HttpStatus();
    if (code != CURLE_OK) {
        wxLogError("Failed downloading %s: %d", LogText(url), code);
        return transfer.TooLarge() ? FILE_TOO_LARGE : FILE_DOWNLOAD_FAILED;
    }
    if (httpStatus == 200) {
        m_file = std::move(transfer.Body());
        return FILE_DOWNLOAD_OK;
    }
    if (httpStatus == 404) {
        wxLogMessage("Server file not found: %s", LogText(url));
        return FILE_NOT_FOUND;
    }
    wxLogError("Could not retrieve file %s, HTTP status code: %d", LogText(url), static_cast<int>(httpStatus));
    return FILE_DOWNLOAD_FAILED;
}

int WebDownloader::ReadFolderFile(const std::string& name, size_t maxBytes) {
    const MirrorRead read = ReadMirrorFile(m_source.folder, name, maxBytes, m_file);
    if (read.Ok()) return FILE_DOWNLOAD_OK;
    wxLogError("Could not read %s in mirror folder %s: %s", LogText(name), LogText(m_source.folder),
               MirrorReadProblem(read));
    if (!read.refusal.empty()) return FILE_DOWNLOAD_FAILED;
    return read.file.problem == FileProblem::Missing    ? FILE_NOT_FOUND
           : read.file.problem == FileProblem::TooLarge ? FILE_TOO_LARGE
                                                        : FILE_DOWNLOAD_FAILED;
}

bool WebDownloader::DownloadFiles(const std::vector<ManifestEntry>& chosen) {
    const int total = static_cast<int>(chosen.size());
    std::vector<std::string> updated;
    std::vector<FailedDownload> failed;
    m_notAsSigned.clear();
    bool complete = true;
    int done = 0;
    for (const ManifestEntry& entry : chosen) {
        if (m_stop) return false;
        // One type stored for two environments is still one device told about.
        if (StoredVersionOf(entry) != entry.version) {
            if (DownloadAndStore(entry, failed)) AddOnce(updated, entry.deviceType);
            else complete = false;
        }
        ++done;
        // Never 100 before the end: a progress dialog that hides itself at 100 would go too early.
        if (!m_stop) m_engine.CheckProgress(done * 100 / (total + 1));
    }
    m_engine.SetFailedDownloads(failed);
    m_engine.SetImagesNotAsSigned(m_notAsSigned);
    m_engine.SetUpdatedDeviceTypes(updated);
    return complete;
}

std::string WebDownloader::StoredVersionOf(const ManifestEntry& entry) {
    std::string stored;
    std::string signedBy;
    // Under a key, an image stored from an unsigned list (or another key's) is as good as none:
    // the device would not be given it. Fetched again, the same bytes take the key.
    if (m_store.GetLatestVersion(entry.deviceType, entry.environment, stored, m_signed ? &signedBy : nullptr) != 0 ||
        (m_signed && signedBy != m_keyId))
        stored.clear();
    return stored;
}

void WebDownloader::RefuseLine(int line, const wxString& logText, const std::string& reason) {
    // Counts first, so the total stays right past the limit, where nothing more is logged or kept.
    if (++m_refusedLines > kLoggedRefusedLines) return;
    m_shownRefusals.push_back({line, reason});
    wxLogError("Manifest line %d refused: %s", line, logText);
}

bool WebDownloader::DownloadAndStore(const ManifestEntry& entry, std::vector<FailedDownload>& failed) {
    // A signed list's size bounds the transfer: a longer image is cut off there, not read whole.
    const size_t limit = m_signed ? std::strtoul(entry.size.c_str(), nullptr, 10) : kImageMaxBytes;
    const int result = m_source.kind == UpdateSource::Kind::Folder ? ReadFolderFile(MirrorFileOf(entry.url), limit)
                                                                   : DownloadFile(entry.url, limit);
    if (result == FILE_TOO_LARGE && m_signed) {
        wxLogError("Not storing %s: longer than the %s bytes the signed list gives", LogText(entry.url),
                   LogText(entry.size));
        AddOnce(m_notAsSigned, entry.deviceType);
        return false;
    }
    if (result != FILE_DOWNLOAD_OK) {
        wxLogError("File download failed: %d", result);
        AddOnce(failed, {entry.deviceType, entry.version, Error()});
        return false;
    }
    bool stored = false;
    if (!ImageAsListed(entry)) {
        if (m_signed) AddOnce(m_notAsSigned, entry.deviceType);
    } else {
        wxLogMessage("Saving available version <%s> for <%s,%s>", LogText(entry.version), LogText(entry.deviceType),
                     LogText(entry.environment));
        // A type counts as updated only when its image really is in the store; one that is
        // not is a failure of the check, with the store's reason.
        const Error refusal = m_store.StoreFirmware(entry.deviceType, entry.version, entry.environment, m_file.data(),
                                                    m_file.size(), m_keyId, ImageOriginOf(m_source));
        stored = refusal.Ok();
        if (!stored) {
            wxLogError("Version <%s> for <%s,%s> could not be stored: %s", LogText(entry.version),
                       LogText(entry.deviceType), LogText(entry.environment), refusal.Text());
            AddOnce(failed, {entry.deviceType, entry.version, refusal});
        }
    }
    m_file.clear();
    m_file.shrink_to_fit();
    return stored;
}

bool WebDownloader::ImageAsListed(const ManifestEntry& entry) {
    if (m_signed && std::strtoul(entry.size.c_str(), nullptr, 10) != m_file.size()) {
        wxLogError("Not storing %s: it is %zu bytes long, the signed list says %s", LogText(entry.url), m_file.size(),
                   LogText(entry.size));
        return false;
    }
    if (!entry.sha256.empty() && !MatchesSha256(m_file, entry.sha256)) {
        wxLogError("Not storing %s: its SHA-256 is %s, the manifest says %s", LogText(entry.url), Sha256Hex(m_file),
                   LogText(entry.sha256));
        return false;
    }
    return true;
}
