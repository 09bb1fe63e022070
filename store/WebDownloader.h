#pragma once
// One check for new versions on a thread of its own: fetch the manifest (from the web or a
// mirror folder), download every
// image whose version differs from the latest one in the firmware store, store it, note
// an application update, and report to the main window only through the four events
// below. Results go to the engine through WebUpdateReceiver before the last event is
// posted. The object owns its thread: destroying it stops the check and waits for the
// thread, so nothing the thread uses can go away under it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/event.h>

#include "lib/clock/Clock.h"
#include "store/ManifestLocation.h"
#include "store/ManifestParser.h"
#include "store/WebTransfer.h"

class FirmwareStore;
class WebUpdateReceiver;
class wxLog;

// No payload: the manifest was read and parsed.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_OK, wxThreadEvent);
// Int: the manifest status (2, 3, 5, 6 or 7), extra long: the HTTP status of the answer (0
// when none came); the thread ends right after posting it.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, wxThreadEvent);
// Int: percent, after each device line of the manifest was dealt with.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_PROGRESS, wxThreadEvent);
// No payload: every entry was dealt with; the thread ends right after posting it.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_COMPLETE, wxThreadEvent);

enum ManifestStatus : int {
    MANIFEST_OK = 0,
    MANIFEST_HTTP_ERROR = 2,        // an HTTP status other than 200 and 404
    MANIFEST_NOT_FOUND = 3,         // 404, or a mirror folder (or its manifest) that is not there
    MANIFEST_CONNECTION_ERROR = 5,  // the transfer or the read failed, or no attempt was made
    MANIFEST_NOT_FIRMWARE_LIST = 6, // an answer with text but no manifest line (a captive portal's page)
    MANIFEST_TOO_SLOW = 7,          // the server sent too slowly, or the check's time ran out
};

struct ManifestResult {
    int status = MANIFEST_CONNECTION_ERROR;  // of the last attempt
    long httpStatus = 0;                     // of the last attempt
    std::vector<ManifestEntry> entries;
};

enum FileDownloadResult : int {
    FILE_DOWNLOAD_OK = 0,
    FILE_DOWNLOAD_FAILED = 2,  // transfer or read error, or an HTTP status other than 200 and 404
    FILE_NOT_FOUND = 4,        // 404, or a file a mirror folder lacks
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
    WebDownloader(wxEvtHandler* mainWindow, wxLog* logTarget, WebUpdateReceiver& engine, FirmwareStore& store,
                  Clock& clock = SystemClock());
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
    // nothing more is posted or handed to the engine.
    void Stop();
    // Waits until the thread has ended; returns at once when it never started.
    void Wait();

    ManifestResult DownloadManifest(const std::string& url, long timeoutSeconds, int attempts);
    // The manifest of the source's mirror folder, read once.
    ManifestResult ReadFolderManifest();
    // A FileDownloadResult; on success the bytes are in File() until the caller clears it.
    int DownloadFile(const std::string& url);
    // The same for an image named by its path in the source's mirror folder.
    int ReadFolderFile(const std::string& name);
    std::vector<uint8_t>& File() { return m_file; }

private:
    void Run();
    // Waits between the steps of a check; false when the check was stopped.
    bool Pause();
    // Takes a manifest's text into result; false (and result's status set) when it is not one.
    bool AcceptManifest(const std::vector<uint8_t>& body, const std::string& from, ManifestResult& result);
    void DownloadFiles();
    // Adds the entry's type to failed when its image could not be fetched.
    bool DownloadAndStore(const ManifestEntry& entry, std::vector<std::string>& failed);
    void RefuseLine(int line, const wxString& why);
    void Post(const wxEventType& type, int value = 0, long extra = 0);

    wxEvtHandler* m_mainWindow;
    wxLog* m_logTarget;
    WebUpdateReceiver& m_engine;
    FirmwareStore& m_store;
    Clock& m_clock;
    std::vector<ManifestEntry> m_entries;
    int m_refusedLines = 0;  // of the current manifest
    std::vector<uint8_t> m_file;
    UpdateSource m_source;
    TransferLimits m_limits;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    // Set when the check is asked to stop, so a transfer under way is abandoned too.
    std::atomic<bool> m_stop{false};
    std::mutex m_pauseLock;
    std::condition_variable m_stopped;
    std::thread m_thread;
};
