#pragma once

#include <wx/app.h>

class wxFrame;
class wxSingleInstanceChecker;

class OktuApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    wxFrame* m_mainWindow = nullptr;            // owned by the toolkit
    wxSingleInstanceChecker* m_checker = nullptr;
};

wxDECLARE_APP(OktuApp);
