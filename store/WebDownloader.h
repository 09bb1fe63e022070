#pragma once
// One check for new versions on its own detached thread (it deletes itself when it
// ends): fetch the manifest, download every image whose version differs from the
// latest one in the firmware store, store it, note an application update, and report
// to the main window only through the four events below. Results go to the engine
// through WebUpdateReceiver before the last event is posted.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/thread.h>

#include "store/ManifestParser.h"

class FirmwareStore;
class WebUpdateReceiver;
class wxLog;

// No payload: the manifest was read and parsed.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_OK, wxThreadEvent);
// Int: the manifest status (2, 3 or 5); the thread ends right after posting it.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, wxThreadEvent);
// Int: percent, after each device line of the manifest was dealt with.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_PROGRESS, wxThreadEvent);
// No payload: every entry was dealt with; the thread ends right after posting it.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_COMPLETE, wxThreadEvent);

enum ManifestStatus : int {
    MANIFEST_OK = 0,
    MANIFEST_HTTP_ERROR = 2,        // an HTTP status other than 200 and 404
    MANIFEST_NOT_FOUND = 3,         // 404
    MANIFEST_CONNECTION_ERROR = 5,  // the transfer failed, or no attempt was made
};

struct ManifestResult {
    int status = MANIFEST_CONNECTION_ERROR;  // of the last attempt
    std::vector<ManifestEntry> entries;
};

enum FileDownloadResult : int {
    FILE_DOWNLOAD_OK = 0,
    FILE_DOWNLOAD_FAILED = 2,  // transfer error or an HTTP status other than 200 and 404
    FILE_NOT_FOUND = 4,        // 404
};

// Timings and bounds of a check.
inline constexpr int kWebStatePauseMs = 500;
inline constexpr long kManifestTimeoutSeconds = 10;
inline constexpr int kManifestAttempts = 3;
inline constexpr long kFileTimeoutSeconds = 30;
inline constexpr size_t kManifestMaxBytes = 1u << 20;
inline constexpr size_t kImageMaxBytes = 16u << 20;

class WebDownloader : public wxThread {
public:
    // None of the arguments is owned. logTarget becomes this thread's log target, so its
    // records are written at once.
    WebDownloader(wxEvtHandler* mainWindow, wxLog* logTarget, WebUpdateReceiver& engine, FirmwareStore& store);
    ~WebDownloader() override;

    ManifestResult DownloadManifest(const std::string& url, long timeoutSeconds, int attempts);
    // A FileDownloadResult; on success the bytes are in File() until the caller clears it.
    int DownloadFile(const std::string& url);
    std::vector<uint8_t>& File() { return m_file; }

protected:
    ExitCode Entry() override;
    void OnDelete() override;

private:
    void DownloadFiles();
    bool DownloadAndStore(const ManifestEntry& entry);
    void Post(const wxEventType& type, int value = 0);

    wxEvtHandler* m_mainWindow;
    wxLog* m_logTarget;
    WebUpdateReceiver& m_engine;
    FirmwareStore& m_store;
    int m_state = 1;
    int m_manifestStatus = MANIFEST_CONNECTION_ERROR;
    std::vector<ManifestEntry> m_entries;
    std::vector<uint8_t> m_file;
    // Image URLs may name local files only when the manifest itself was one.
    bool m_manifestIsLocal = false;
    // Set when the thread is asked to stop, so a transfer under way is abandoned too.
    std::atomic<bool> m_stop{false};
};
