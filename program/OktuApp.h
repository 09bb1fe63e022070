#pragma once

#include <memory>

#include <wx/app.h>

class wxFrame;
class SingleInstanceLock;
class WindowRaiseServer;

class OktuApp : public wxApp {
public:
    OktuApp();
    ~OktuApp() override;

    bool OnInit() override;
    int OnExit() override;

private:
    // A second start: tells the running copy to show its window, or the user that it runs.
    void ReferToRunningCopy();
    void BringWindowToFront();

    wxFrame* m_mainWindow = nullptr;  // owned by the toolkit
    std::unique_ptr<SingleInstanceLock> m_instanceLock;
    std::unique_ptr<WindowRaiseServer> m_raiseServer;
};

wxDECLARE_APP(OktuApp);
