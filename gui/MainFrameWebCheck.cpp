// Checks for new versions on the web: once after start-up and whenever the user asks, with
// a progress dialog while the web downloader runs and a message about what came of it.
#include "gui/MainFrame.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/DeviceCatalog.h"
#include "gui/ReusableProgressDialog.h"
#include "store/UrlParts.h"
#include "store/WebDownloader.h"

namespace {

const char kFailureText[] = "Failure downloading from web";
const char kFailureTitle[] = "Update failed";
const char kStillFunctions[] = "\nPlease try again later.\n\nThe application will still function, but your files may be out of date.";

wxString InitialFailureText(int status) {
    switch (status) {
        case MANIFEST_HTTP_ERROR:
            return wxString("The utility could not reach the OKTU server due to a network issue.") + kStillFunctions;
        case MANIFEST_NOT_FOUND:
            return wxString("The utility could not determine which files need updating.") + kStillFunctions;
        default: return wxString("The utility could not perform its initial update.") + kStillFunctions;
    }
}

wxString FailureText(int status) {
    switch (status) {
        case MANIFEST_HTTP_ERROR: return wxString(kFailureText) + " - Connection error";
        case MANIFEST_NOT_FOUND: return wxString(kFailureText) + " - Could not determine files to download";
        default: return kFailureText;
    }
}

// The address comes from the manifest: hand only web addresses to the desktop's opener,
// which would open a local file or another scheme with whatever program handles it.
bool IsWebAddress(const std::string& url) {
    const UrlParts parts = ParseUrl(url);
    return parts.valid && (parts.scheme == "http" || parts.scheme == "https") &&
           url.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

void MainFrame::StartInitialWebUpdate() {
    m_initialUpdate = true;
    if (!StartWebCheck()) m_initialUpdate = false;
}

void MainFrame::OnCheckForNewVersionsMenuItem(wxCommandEvent&) { StartWebCheck(); }

bool MainFrame::StartWebCheck() {
    if (!m_engine->CheckForNewVersions()) {
        wxMessageBox(kFailureText, kFailureTitle, wxOK | wxICON_ERROR, this);
        return false;
    }
    if (!m_webProgressDialog)
        m_webProgressDialog = new ReusableProgressDialog("Updating from web", "Checking the web for new firmware...", 100,
                                                         this, wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    m_webProgressDialog->Update(0);
    m_webProgressDialog->Show();
    m_webProgressDialog->Raise();
    return true;
}

void MainFrame::OnWebDownloaderProgress(wxThreadEvent& event) {
    if (m_webProgressDialog) m_webProgressDialog->Update(event.GetInt());
}

void MainFrame::OnWebDownloaderComplete(wxThreadEvent&) {
    if (m_webProgressDialog) m_webProgressDialog->Hide();
    // The panels catch up with the poll that WebDownloaderComplete asks for.
    m_engine->RefreshStoredVersions();

    const size_t updated = m_engine->GetUpdatedDeviceTypes().size();
    if (updated >= 1)
        wxMessageBox(wxString::Format("Firmware updates were downloaded from the web for %d product(s).",
                                      static_cast<int>(updated)),
                     "Update Complete", wxOK | wxICON_INFORMATION, this);
    else if (!m_initialUpdate)
        wxMessageBox("No new updates were available.", "No Updates Available", wxOK | wxICON_INFORMATION, this);

    const std::string url = m_engine->GetApplicationUpdateUrl();
    if (!url.empty() && !IsWebAddress(url)) {
        wxLogWarning("Application update address %s is not a web address; not offered", url);
    } else if (!url.empty()) {
        const wxString question = "A new version (" + wxString::FromUTF8(m_engine->GetApplicationUpdateVersion()) +
                                  ") of the " + kApplicationName + " is available.\nDo you want to download it now?";
        if (wxMessageBox(question, "Application Update Available", wxYES_NO, this) == wxYES &&
            !wxLaunchDefaultBrowser(wxString::FromUTF8(url)))
            wxLogError("No web browser could be opened for %s", url);
    }

    m_initialUpdate = false;
    m_engine->WebDownloaderComplete();
}

void MainFrame::OnWebDownloaderManifestFailure(wxThreadEvent& event) {
    if (m_webProgressDialog) m_webProgressDialog->Hide();
    m_engine->WebDownloaderFinished();
    const int status = event.GetInt();
    if (m_initialUpdate) {
        wxMessageBox(InitialFailureText(status), "Initial update failed", wxOK | wxICON_WARNING, this);
    } else {
        if (status != MANIFEST_HTTP_ERROR && status != MANIFEST_NOT_FOUND)
            wxLogMessage("Web download failed, error %d", status);
        wxMessageBox(FailureText(status), kFailureTitle, wxOK | wxICON_ERROR, this);
    }
    m_initialUpdate = false;
}
