#include "program/OktuApp.h"

#include <memory>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

#include "app/InstanceRaiseRequest.h"
#include "app/OKTUAppEngine.h"
#include "app/SingleInstanceLock.h"
#include "app/Translations.h"
#include "comm/CDC.h"
#include "gui/MainFrame.h"
#include "program/CommandLine.h"
#include "program/ProgramStart.h"
#include "program/StationRobots.h"
#include "program/WindowRaiseServer.h"
#include "program/WindowSignals.h"

namespace {

// The brain link worker the engine drives.
std::unique_ptr<BrainLink> MakeBrainLink(BrainLinkReports& reports) { return std::make_unique<CDC>(reports); }

}  // namespace

// Defined here, where the types held by the unique_ptr members are complete; the header only
// declares them.
OktuApp::OktuApp() = default;
OktuApp::~OktuApp() = default;

bool OktuApp::OnInit() {
    ProgramStart start(StartedFrom::Window);
    UseUserLanguage();
    m_instanceLock = start.TakeLock();
    if (start.Held() == InstanceLockResult::HeldByAnother) {
        wxLogWarning("Another copy of the program is running");
        ReferToRunningCopy();
        return false;
    }
    const bool lockHeld = start.Held() == InstanceLockResult::Acquired;

    wxInitAllImageHandlers();

    // Classroom Mode's robots, several at once: each as the command line's station handles it.
    m_mainWindow =
        new MainFrame(MakeBrainLink, std::make_shared<StationRobots>(MakeBrainLink, SystemClock(), CommandLineRequest{}));
    m_mainWindow->Show();
    SetTopWindow(m_mainWindow);
    // From the event loop: setting up the socket would hold up the window's first showing. A
    // second start before then is told that a copy is running instead.
    if (lockHeld) CallAfter(&OktuApp::ListenForSecondStarts);
    // The window may be gone (closed by the user) before the program has ended.
    wxWeakRef<MainFrame> window(m_mainWindow);
    m_signals =
        std::make_unique<WindowSignals>([window] { return window && window->StopAfterCurrentDeviceAndClose(); });
    Bind(wxEVT_QUERY_END_SESSION, &OktuApp::OnQueryEndSession, this);
    return true;
}

void OktuApp::OnQueryEndSession(wxCloseEvent& event) {
    // The order of the tests matters: the window is asked to stop and close only if the event can
    // still be refused.
    if (m_mainWindow && event.CanVeto() && m_mainWindow->StopAfterCurrentDeviceAndClose()) {
        wxLogMessage("The end of the session was refused: a device is being written");
        event.Veto();
        return;
    }
    event.Skip();
}

wxLayoutDirection OktuApp::GetLayoutDirection() const { return UserLayoutDirection(); }

int OktuApp::OnExit() {
    // The signal callback goes first. The lock goes last, so another copy can acquire it only once
    // this one's raise server has been destroyed.
    m_signals.reset();
    m_mainWindow = nullptr;
    m_raiseServer.reset();
    m_instanceLock.reset();
    return 0;
}

void OktuApp::ListenForSecondStarts() {
    m_raiseServer = std::make_unique<WindowRaiseServer>(m_instanceLock->SocketPath(), [this] { BringWindowToFront(); });
    if (!m_raiseServer->Listening())
        wxLogWarning("A second start cannot bring this window to the front (%s)", m_instanceLock->SocketPath());
}

void OktuApp::ReferToRunningCopy() {
    // A running copy that takes the request shows itself, so this start ends without a message.
    if (AskRunningInstanceToRaise(m_instanceLock->SocketPath())) return;
    // A run from the command line has no window to show.
    const bool commandLine = m_instanceLock->HolderNote() == kCommandLineHolder;
    if (commandLine) wxLogMessage("The running copy is a run from the command line");
    const char* text = commandLine
                           ? "This program is running from the command line (a terminal or a script) and is working "
                             "with the Robot Brain.\nWait until that run has finished, then start the program again."
                           : "Another copy of this program is already running.";
    wxMessageBox(text, "Program Already Running", wxOK | wxICON_EXCLAMATION, nullptr);
}

void OktuApp::BringWindowToFront() {
    if (!m_mainWindow) return;
    wxLogMessage("A second start of the program brought this window to the front");
    // Raising alone would not bring back a minimised window.
    m_mainWindow->Iconize(false);
    m_mainWindow->Show();
    m_mainWindow->Raise();
}
