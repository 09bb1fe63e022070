#pragma once
// Checks for new firmware at the update source (a server or a folder): once after start-up and
// whenever the user asks, with a progress dialog while the downloader runs (the check after
// start-up runs in the status line instead) and a message about what came of it.

#include <functional>

class OKTUAppEngine;
class ReusableProgressDialog;
class wxCommandEvent;
class wxFrame;
class wxString;
class wxThreadEvent;

class WebCheckDisplay {
public:
    struct Hooks {
        std::function<void()> checkEnded;    // each check's end, failure or cancel
        std::function<bool()> chooseSource;  // asks for a source: true when the user saved one
    };
    // The engine's check events reach frame, whose status line shows the check after start-up.
    WebCheckDisplay(wxFrame& frame, OKTUAppEngine& engine, Hooks hooks);
    WebCheckDisplay(const WebCheckDisplay&) = delete;
    WebCheckDisplay& operator=(const WebCheckDisplay&) = delete;

    // Once the window is up: the check after start-up, unless it has no source or is turned off.
    void StartInitialWebUpdate();
    // "Check For New Versions": shows a check that runs, or asks for a source when none is set.
    void CheckAsked();
    // False, after telling the user, when a check could not be started.
    bool Start();

    ReusableProgressDialog* ProgressDialog() const { return m_progressDialog; }
    // Whether the check after start-up runs, shown in the status line.
    bool CheckAfterStartUpShown() const { return m_initialUpdate; }

private:
    void ShowProgressDialog();
    void OnCancel(wxCommandEvent& event);
    void Cancel();
    // The check's field of the status line, beside the connection hint.
    void ShowStatus(const wxString& text);
    void HideProgress();

    void OnWebDownloaderManifestOk(wxThreadEvent&) {}
    void OnWebDownloaderManifestFailure(wxThreadEvent& event);
    void OnWebDownloaderProgress(wxThreadEvent& event);
    void OnWebDownloaderComplete(wxThreadEvent& event);

    wxFrame& m_frame;
    OKTUAppEngine& m_engine;
    const Hooks m_hooks;
    ReusableProgressDialog* m_progressDialog = nullptr;
    // Set from the start of the first check after start-up until its outcome was shown.
    bool m_initialUpdate = false;
    int m_percent = 0;  // of the running check
};
