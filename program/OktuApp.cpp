#include "program/OktuApp.h"

#include <curl/curl.h>

#include <memory>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/snglinst.h>

#include "app/DeviceCatalog.h"
#include "app/LogFile.h"
#include "app/OKTUAppEngine.h"
#include "app/UserFolders.h"
#include "comm/CDC.h"
#include "gui/MainFrame.h"

namespace {

const char kSingleInstanceName[] = "OktuKipFirmwareUpdate-5b1e0c33-7d2a-4f68-a1c9-2e84d06f7b15";

// The brain link worker the engine drives.
std::unique_ptr<BrainLink> MakeBrainLink(BrainLinkReports& reports) { return std::make_unique<CDC>(reports); }

}  // namespace

bool OktuApp::OnInit() {
    SetAppName(kApplicationName);
    SetAppDisplayName(kApplicationName);

    const std::string dataDirectory = DataDirectory();
    EnsureDirectoryExists(dataDirectory);
    const std::string logPath = LogFilePath();
    TrimLog(logPath);
    LogFile::Install(logPath);
    wxLogMessage("%s version %s", kApplicationName, kApplicationVersion);

    m_checker = new wxSingleInstanceChecker;
    if (m_checker->Create(kSingleInstanceName) && m_checker->IsAnotherRunning()) {
        wxLogWarning("Another copy of the program is running");
        wxMessageBox("Another copy of this program is already running.", "Program Already Running",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        return false;
    }

    wxInitAllImageHandlers();
    curl_global_init(CURL_GLOBAL_ALL);

    m_mainWindow = new MainFrame(MakeBrainLink);
    m_mainWindow->Show();
    SetTopWindow(m_mainWindow);
    return true;
}

int OktuApp::OnExit() {
    m_mainWindow = nullptr;
    delete m_checker;
    m_checker = nullptr;
    return 0;
}
