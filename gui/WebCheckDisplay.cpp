#include "gui/WebCheckDisplay.h"

#include <utility>

#include <wx/frame.h>
#include <wx/statusbr.h>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/OKTUAppEngine.h"
#include "app/ShownText.h"
#include "app/UpdateSourceSetting.h"
#include "app/UpdateSummaryText.h"
#include "gui/ReusableProgressDialog.h"
#include "store/UrlParts.h"
#include "store/WebDownloader.h"

namespace {

const char kFailureTitle[] = wxTRANSLATE("Update failed");
const char kCheckAdvice[] = wxTRANSLATE("Check the internet connection or the proxy settings, then choose "
                                        "\"Update\" > \"Check For New Versions\" again.");
const char kCheckingText[] = wxTRANSLATE("Checking for new firmware...");
const int kWebStatusField = 1;
const int kStatusFieldMargin = 24;  // the field's border and padding around its text

wxString StillWorks() {
    return "\n\n" + wxString(_("The program still works with the firmware it has already downloaded."));
}

// A sentence that says what happened, then what to do about the connection.
wxString WithCheckAdvice(const wxString& what) { return what + "\n" + wxGetTranslation(kCheckAdvice); }

// What went wrong with the firmware list (the window's and the command line's sentence), and
// what the user can do about it here.
wxString FailureText(const ListFailure& failure) {
    wxString text = ShownText(wxString::FromUTF8(ListFailureSentence(failure)));
    switch (failure.status) {
        case MANIFEST_CONNECTION_ERROR:
        case MANIFEST_TOO_SLOW: text = WithCheckAdvice(text); break;
        case MANIFEST_HTTP_ERROR:
            text += "\n" + wxString(_("Try again later; if it persists, tell the person who looks after this computer."));
            break;
        case MANIFEST_NOT_FOUND:
            text += "\n" + (failure.fromFolder ? wxString(_("Save the firmware into the folder again, or choose another "
                                                             "source in \"File\" > \"Preferences...\"."))
                                                : wxString(_("Tell the person who looks after this computer.")));
            break;
        case MANIFEST_FOLDER_MISSING:
            text += "\n" + wxString(_("Or choose another source in \"File\" > \"Preferences...\"."));
            break;
        case MANIFEST_NOT_FIRMWARE_LIST:
            if (!failure.fromFolder) text += "\n" + wxString(_("Sign in with the web browser, then check again."));
            break;
        default: break;
    }
    return text + StillWorks();
}

// What the user reads about the devices (named in a list) whose images could not be fetched.
wxString MissingImagesText(const wxString& names, const UpdateSource& source) {
    if (source.kind != UpdateSource::Kind::Folder)
        return WithCheckAdvice(wxString::Format(_("The firmware for %s could not be downloaded."), names));
    return wxString::Format(_("The firmware for %1$s could not be read from the folder %2$s.\n"
                              "The log names the missing files; save the firmware into the folder again."),
                            names, wxString::FromUTF8(source.folder));
}

// A device type as the window names it; an unknown one as the list wrote it.
wxString ShownTypeName(const std::string& type) {
    const int known = GetDeviceType(type);
    return known == DEVICE_NONE ? wxString::FromUTF8(type) : ShownDeviceName(known);
}

// What the check brought, from where: a folder is named as the USB stick the user carried.
wxString DownloadedText(const wxString& names, const UpdateSource& source) {
    if (source.kind == UpdateSource::Kind::Folder)
        return wxString::Format(_("New firmware was copied from the USB stick folder %1$s for: %2$s."),
                                wxString::FromUTF8(ShownName(source.folder)), names);
    return wxString::Format(_("New firmware was downloaded from the update server %1$s for: %2$s."),
                            wxString::FromUTF8(ShownName(ParseUrl(source.url).host)), names);
}

wxString DisplayNames(const std::vector<std::string>& types) {
    wxString names;
    for (const std::string& type : types) names += (names.empty() ? "" : ", ") + ShownTypeName(type);
    return names;
}

// The names of the images that could not be fetched.
wxString NotFetchedNames(const std::vector<FailedDownload>& failed) {
    wxString names;
    for (const FailedDownload& image : failed)
        if (!image.notSaved.Failed()) names += (names.empty() ? "" : ", ") + ShownTypeName(image.deviceType);
    return names;
}

// Why the images fetched could not be saved, one line each.
wxString NotSavedText(const std::vector<FailedDownload>& failed, const UpdateSource& source) {
    wxString text;
    for (const FailedDownload& image : failed)
        if (image.notSaved.Failed())
            text += (text.empty() ? "" : "\n") + ShownText(wxString::FromUTF8(FailedDownloadSentence(image, source)));
    return text;
}

// The address comes from the manifest: hand only web addresses to the desktop's opener,
// which would open a local file or another scheme with whatever program handles it.
bool IsWebAddress(const std::string& url) {
    const UrlParts parts = ParseUrl(url);
    return parts.valid && (parts.scheme == "http" || parts.scheme == "https") &&
           url.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

WebCheckDisplay::WebCheckDisplay(wxFrame& frame, OKTUAppEngine& engine, Hooks hooks)
    : m_frame(frame), m_engine(engine), m_hooks(std::move(hooks)) {
    m_frame.Bind(EVT_WEB_DOWNLOADER_MANIFEST_OK, &WebCheckDisplay::OnWebDownloaderManifestOk, this);
    m_frame.Bind(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, &WebCheckDisplay::OnWebDownloaderManifestFailure, this);
    m_frame.Bind(EVT_WEB_DOWNLOADER_PROGRESS, &WebCheckDisplay::OnWebDownloaderProgress, this);
    m_frame.Bind(EVT_WEB_DOWNLOADER_COMPLETE, &WebCheckDisplay::OnWebDownloaderComplete, this);
}

void WebCheckDisplay::StartInitialWebUpdate() {
    // Without a source there is nothing to check and nothing has failed: the window's info
    // bar says so, calmly.
    if (!HasUpdateSource()) {
        wxLogMessage("No update source is set: no check for new firmware");
        m_hooks.checkEnded();
        return;
    }
    if (!CheckAtStart()) {
        wxLogMessage("No check for new firmware at start: turned off in the preferences");
        m_hooks.checkEnded();
        return;
    }
    // The check after start-up runs in the status line: the window stays usable.
    m_initialUpdate = true;
    if (!Start()) {
        m_initialUpdate = false;
        m_hooks.checkEnded();
    }
}

void WebCheckDisplay::CheckAsked() {
    // The check after start-up may still run: it is shown in the dialog from now on.
    if (m_engine.WebCheck().WebCheckRunning()) {
        m_initialUpdate = false;
        ShowProgressDialog();
        return;
    }
    // Without a source the user is asked for one, and the check runs once one is chosen.
    if (!HasUpdateSource() && !(m_hooks.chooseSource() && HasUpdateSource())) return;
    Start();
}

bool WebCheckDisplay::Start() {
    m_percent = 0;
    if (!m_engine.WebCheck().CheckForNewVersions()) {
        wxMessageBox(_("The check for new firmware could not be started."), wxGetTranslation(kFailureTitle),
                     wxOK | wxICON_ERROR, &m_frame);
        return false;
    }
    if (m_initialUpdate)
        ShowStatus(wxGetTranslation(kCheckingText));
    else
        ShowProgressDialog();
    return true;
}

void WebCheckDisplay::ShowProgressDialog() {
    if (!m_progressDialog) {
        m_progressDialog = new ReusableProgressDialog(_("Checking for New Firmware"), wxGetTranslation(kCheckingText), 100,
                                                         &m_frame, wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_CAN_ABORT);
        // Cancel abandons the check at once instead of waiting for the dialog's next update.
        m_progressDialog->Bind(wxEVT_BUTTON, &WebCheckDisplay::OnCancel, this, wxID_CANCEL);
        m_progressDialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
    }
    ShowStatus("");
    m_progressDialog->Update(m_percent);
    m_progressDialog->Show();
    m_progressDialog->Raise();
}

void WebCheckDisplay::OnCancel(wxCommandEvent&) { Cancel(); }

void WebCheckDisplay::Cancel() {
    wxLogMessage("GUI: the web check was cancelled");
    m_engine.WebCheck().CancelWebCheck();
    HideProgress();
    ShowStatus(_("Check for new firmware cancelled"));
    m_hooks.checkEnded();
}

void WebCheckDisplay::ShowStatus(const wxString& text) {
    wxStatusBar* bar = m_frame.GetStatusBar();
    if (!bar || bar->GetFieldsCount() <= kWebStatusField) return;
    // The field takes the room its text needs and none while empty, so that the hint beside
    // it, longer in some languages, is not cut off for an empty field. A text is only set in
    // a field that has room: redrawing a field of no width asks the toolkit for a rectangle
    // of negative size.
    const int widths[] = {-1, text.empty() ? 0 : bar->GetTextExtent(text).x + kStatusFieldMargin};
    if (text.empty()) m_frame.SetStatusText(text, kWebStatusField);
    m_frame.SetStatusWidths(2, widths);
    if (!text.empty()) m_frame.SetStatusText(text, kWebStatusField);
}

void WebCheckDisplay::HideProgress() {
    if (m_progressDialog) m_progressDialog->Hide();
    ShowStatus("");
}

void WebCheckDisplay::OnWebDownloaderProgress(wxThreadEvent& event) {
    m_percent = event.GetInt();
    if (m_progressDialog && m_progressDialog->IsShown())
        m_progressDialog->Update(m_percent);
    else if (m_initialUpdate)
        ShowStatus(wxString::Format("%s %d%%", wxGetTranslation(kCheckingText), m_percent));
}

void WebCheckDisplay::OnWebDownloaderComplete(wxThreadEvent&) {
    HideProgress();
    // The panels catch up with the poll that WebDownloaderComplete asks for.
    m_engine.RefreshStoredVersions();

    const UpdateSource source = EffectiveUpdateSource();
    const EngineWebCheck& check = m_engine.WebCheck();
    const std::vector<std::string> updated = check.GetUpdatedDeviceTypes();
    const std::vector<FailedDownload> failed = check.GetFailedDownloads();
    const std::vector<std::string> notAsSigned = check.GetImagesNotAsSigned();
    if (!updated.empty())
        wxMessageBox(DownloadedText(DisplayNames(updated), source), _("Update Complete"), wxOK | wxICON_INFORMATION,
                     &m_frame);
    // New firmware that could not be fetched or saved is not "no new firmware".
    if (updated.empty() && failed.empty() && notAsSigned.empty() && !m_initialUpdate)
        wxMessageBox(_("No new updates were available."), _("No Updates Available"), wxOK | wxICON_INFORMATION,
                     &m_frame);
    const wxString notFetched = NotFetchedNames(failed);
    if (!notFetched.empty())
        wxMessageBox(MissingImagesText(notFetched, source), _("Download failed"), wxOK | wxICON_WARNING, &m_frame);
    const wxString notSaved = NotSavedText(failed, source);
    if (!notSaved.empty()) wxMessageBox(notSaved, _("Firmware Not Saved"), wxOK | wxICON_ERROR, &m_frame);
    if (!notAsSigned.empty())
        wxMessageBox(ShownText(wxString::FromUTF8(NotAsSignedSentence(DisplayNames(notAsSigned).utf8_string()))),
                     _("Download failed"), wxOK | wxICON_WARNING, &m_frame);
    const std::string expired = check.GetExpiredListUsed();
    if (!expired.empty())
        wxMessageBox(ShownText(wxString::FromUTF8(ExpiredListSentence(source.folder, expired))),
                     _("Old firmware list"), wxOK | wxICON_WARNING, &m_frame);

    const std::string url = check.GetApplicationUpdateUrl();
    if (!url.empty() && !IsWebAddress(url)) {
        wxLogWarning("Application update address %s is not a web address; not offered", url);
    } else if (!url.empty()) {
        const wxString question =
            wxString::Format(_("A new version (%1$s) of the %2$s is available.\nDo you want to download it now?"),
                             wxString::FromUTF8(check.GetApplicationUpdateVersion()), kApplicationName);
        if (wxMessageBox(question, _("Application Update Available"), wxYES_NO, &m_frame) == wxYES &&
            !wxLaunchDefaultBrowser(wxString::FromUTF8(url)))
            wxLogError("No web browser could be opened for %s", url);
    }

    m_initialUpdate = false;
    m_engine.WebCheck().WebDownloaderComplete();
    m_hooks.checkEnded();
}

void WebCheckDisplay::OnWebDownloaderManifestFailure(wxThreadEvent& event) {
    HideProgress();
    m_engine.WebCheck().WebDownloaderFinished();
    wxLogMessage("Web check failed, status %d", event.GetInt());
    wxMessageBox(FailureText(event.GetPayload<ListFailure>()),
                 m_initialUpdate ? _("Check for new firmware failed") : wxGetTranslation(kFailureTitle),
                 wxOK | (m_initialUpdate ? wxICON_WARNING : wxICON_ERROR), &m_frame);
    m_initialUpdate = false;
    m_hooks.checkEnded();
}
