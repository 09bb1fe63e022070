#pragma once
// One check for new versions on a thread of its own: fetch the manifest (from the web or a
// mirror folder), take its highest version per device type and environment, download each
// one whose version differs from the latest one in the firmware store, store it, note
// an application update, and report all of it to the engine through WebUpdateReceiver: the
// results first, then the end of the check. The object owns its thread: destroying it stops
// the check and waits for the thread, so nothing the thread uses can go away under it.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/string.h>

#include "lib/clock/Clock.h"
#include "store/FirmwareStore.h"
#include "store/ListFailure.h"
#include "store/ListSignature.h"
#include "store/ManifestChoice.h"
#include "store/ManifestLocation.h"
#include "store/ManifestParser.h"
#include "store/WebTransfer.h"
#include "store/WebUpdateReceiver.h"

class FirmwareStore;
class wxLog;

struct ManifestResult {
    int status = MANIFEST_CONNECTION_ERROR;  // of the last attempt
    long httpStatus = 0;                     // of the last attempt
    ListFailure failure;                     // what a message about a failure needs
    std::vector<ManifestEntry> entries;
};

enum FileDownloadResult : int {
    FILE_DOWNLOAD_OK = 0,
    FILE_DOWNLOAD_FAILED = 2,  // transfer or read error, or an HTTP status other than 200 and 404
    FILE_NOT_FOUND = 4,        // 404, or a file a mirror folder lacks
    FILE_TOO_LARGE = 5,        // longer than the bytes allowed: the transfer was cut off there
};

// Timings and bounds of a check.
inline constexpr Deadline kWebStatePauseMs{"kWebStatePauseMs", 500};
inline constexpr long kManifestTimeoutSeconds = 10;
inline constexpr int kManifestAttempts = 3;
inline constexpr long kFileTimeoutSeconds = 30;
inline constexpr size_t kManifestMaxBytes = 1u << 20;
inline constexpr size_t kImageMaxBytes = 16u << 20;
// Refused manifest lines logged one by one; the rest of a manifest's are only counted.
inline constexpr int kLoggedRefusedLines = 20;

class WebDownloader {
public:
    // None of the arguments is owned. logTarget becomes the thread's log target, so its
    // records are written at once. The pauses between the check's steps run on clock.
    WebDownloader(wxLog* logTarget, WebUpdateReceiver& engine, FirmwareStore& store, Clock& clock = SystemClock());
    // Stops the check and waits for its thread.
    ~WebDownloader();
    WebDownloader(const WebDownloader&) = delete;
    WebDownloader& operator=(const WebDownloader&) = delete;

    // Where the manifest is read; called before Start. Without one the check fails at once.
    void SetSource(const UpdateSource& source) { m_source = source; }
    // Replaces the network limits; called before Start (tests use short ones).
    void SetLimits(const TransferLimits& limits) { m_limits = limits; }
    // Starts the check; false when its thread could not be started.
    bool Start();
    // Asks the check to stop: a pause ends at once, a transfer within about a second, and
    // nothing more is handed to the engine.
    void Stop();
    // Waits until the thread has ended; returns at once when it never started.
    void Wait();

    ManifestResult DownloadManifest(const std::string& url, long timeoutSeconds, int attempts);
    // The manifest of the source's mirror folder, read once.
    ManifestResult ReadFolderManifest();
    // A FileDownloadResult; on success the bytes (at most maxBytes) are in File() until the
    // caller clears it.
    int DownloadFile(const std::string& url, size_t maxBytes = kImageMaxBytes);
    // The same for an image named by its path in the source's mirror folder.
    int ReadFolderFile(const std::string& name, size_t maxBytes = kImageMaxBytes);
    std::vector<uint8_t>& File() { return m_file; }

private:
    void Run();
    // Waits between the steps of a check; false when the check was stopped.
    bool Pause();
    // With a key set: whether the list's bytes are signed by it, not older than the last list
    // accepted under it and, from a server, not expired; result's status says why not.
    bool CheckSignature(const std::vector<uint8_t>& body, ManifestResult& result);
    // The signature file beside the list: FILE_DOWNLOAD_OK with its text in text, or why not.
    int FetchSignature(std::string& text);
    // Whether the signing time and the expiry date let the list be used.
    bool CheckFreshness(const ListSignatureResult& verified, ManifestResult& result);
    // Refuses the list with status, logging detail.
    bool RefuseList(ManifestResult& result, int status, const std::string& detail);
    // Why a signed list's line cannot be used: it must give the image's SHA-256 and size.
    std::string SignedLineRefusal(const ManifestEntry& entry) const;
    // Takes a manifest's text into result; false (and result's status set) when it is not one.
    bool AcceptManifest(const std::vector<uint8_t>& body, const std::string& from, ManifestResult& result);
    // The lines worth a download; a list none of whose lines may be used fails.
    bool Choose(ManifestResult& manifest, ManifestChoice& choice);
    // True when every chosen image was stored.
    bool DownloadFiles(const std::vector<ManifestEntry>& chosen);
    // The version the store holds for the entry's pair, empty when none; under a key only an
    // image from a list signed by it counts.
    std::string StoredVersionOf(const ManifestEntry& entry);
    // Adds the entry to failed when its image could not be fetched or stored, and to
    // m_notAsSigned when it is not the one a signed list names.
    bool DownloadAndStore(const ManifestEntry& entry, std::vector<FailedDownload>& failed);
    // Whether the bytes in File() are the ones the entry names (its SHA-256, and for a signed
    // list its size), logging why not.
    bool ImageAsListed(const ManifestEntry& entry);
    // Logs the first kLoggedRefusedLines refusals of a list and counts the rest; reason is the
    // cause in words for the user (untranslated).
    void RefuseLine(int line, const wxString& logText, const std::string& reason);
    // A failure of the list itself, as the window and the command line tell it.
    ListFailure Failure(int status) const;

    wxLog* m_logTarget;
    WebUpdateReceiver& m_engine;
    FirmwareStore& m_store;
    Clock& m_clock;
    int m_refusedLines = 0;  // of the current manifest
    // The first kLoggedRefusedLines of the current manifest, their reasons in words for the user.
    std::vector<ManifestRefusal> m_shownRefusals;
    std::vector<uint8_t> m_file;
    UpdateSource m_source;
    // The source's key when it has one; then every list must be signed by it.
    bool m_signed = false;
    MinisignKey m_key;
    std::string m_keyId;
    SignedList m_verified;        // the list being checked as it came, once its signature holds
    long long m_keptSignedAt = 0;  // of the list last accepted under the key, 0 when none
    std::string m_signer;         // the key id a refused signature names
    std::string m_expires;        // the list's expiry date, when its comment gives one
    bool m_nothingNew = false;    // the list is the one accepted last
    std::vector<std::string> m_notAsSigned;
    TransferLimits m_limits;
    Clock::TimePoint m_deadline = Clock::TimePoint::max();
    // Set when the check is asked to stop, so a transfer under way is abandoned too.
    std::atomic<bool> m_stop{false};
    std::mutex m_pauseLock;
    std::condition_variable m_stopped;
    std::thread m_thread;
};
