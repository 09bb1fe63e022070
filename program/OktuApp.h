#pragma once

#include <memory>

#include <wx/app.h>

class MainFrame;
class SingleInstanceLock;
class WindowRaiseServer;
class WindowSignals;
class wxCloseEvent;

class OktuApp : public wxApp {
public:
    OktuApp();
    ~OktuApp() override;

    bool OnInit() override;
    int OnExit() override;
    wxLayoutDirection GetLayoutDirection() const override;

private:
    // Answers a second start by bringing the window to the front.
    void ListenForSecondStarts();
    // A second start: tells the running copy to show its window, or the user that it runs.
    void ReferToRunningCopy();
    void BringWindowToFront();
    // The desktop session ends: vetoed while a device is written, which then finishes alone.
    void OnQueryEndSession(wxCloseEvent& event);

    MainFrame* m_mainWindow = nullptr;  // owned by the toolkit
    std::unique_ptr<SingleInstanceLock> m_instanceLock;
    std::unique_ptr<WindowRaiseServer> m_raiseServer;
    std::unique_ptr<WindowSignals> m_signals;
};

wxDECLARE_APP(OktuApp);
