// The floor the start-up benchmark compares the program with: a frame with the same kinds of
// widget as the main window (menu bar, status bar with two fields, an info bar with a button,
// static boxes, seven rows of picture, texts and button, three radio buttons, a static line),
// and nothing behind it: no store, no worker, no pictures to decode, no catalogues, no network
// library.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

const int kRows = 7;
const int kMenus = 5;
const int kPictureSize = 64;

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "Bare Frame") {
        auto* menuBar = new wxMenuBar;
        for (int i = 0; i < kMenus; ++i) {
            auto* menu = new wxMenu;
            menu->Append(wxID_ANY, wxString::Format("Item %d", i + 1));
            menuBar->Append(menu, wxString::Format("Menu %d", i + 1));
        }
        SetMenuBar(menuBar);
        // Both bars before the contents, as the window makes them: attached later, each makes GTK
        // lay out or style the contents again.
        CreateStatusBar(2);
        SetStatusText("Connect a device");

        auto* panel = new wxPanel(this);
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        // Showing a message with a button, as the window's does when no update source is set.
        auto* infoBar = new wxInfoBar(panel);
        infoBar->AddButton(wxID_ANY, "Act");
        panelSizer->Add(infoBar, 0, wxEXPAND);
        auto* devices = new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, "Devices"), wxVERTICAL);
        for (int i = 0; i < kRows; ++i) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            wxWindow* parent = devices->GetStaticBox();
            row->Add(new wxStaticBitmap(parent, wxID_ANY, wxBitmap(kPictureSize, kPictureSize)), 0, wxALL, 5);
            row->Add(new wxStaticText(parent, wxID_ANY, wxString::Format("Device %d", i + 1)), 1, wxALL, 5);
            row->Add(new wxStaticText(parent, wxID_ANY, "Current Version: N/A"), 1, wxALL, 5);
            row->Add(new wxStaticBitmap(parent, wxID_ANY, wxBitmap(16, 16)), 0, wxALL, 5);
            row->Add(new wxButton(parent, wxID_ANY, "Update"), 0, wxALL, 5);
            devices->Add(row, 0, wxEXPAND);
        }
        panelSizer->Add(devices, 0, wxEXPAND | wxALL, 5);
        panelSizer->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);

        auto* environments = new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, "Environment"), wxVERTICAL);
        auto* grid = new wxGridSizer(1, 3, 0, 0);
        grid->Add(new wxRadioButton(environments->GetStaticBox(), wxID_ANY, "First", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP));
        grid->Add(new wxRadioButton(environments->GetStaticBox(), wxID_ANY, "Second"));
        grid->Add(new wxRadioButton(environments->GetStaticBox(), wxID_ANY, "Third"));
        environments->Add(grid, 0, wxEXPAND);
        panelSizer->Add(environments, 0, wxEXPAND | wxALL, 5);
        panelSizer->Add(new wxButton(panel, wxID_ANY, "Update All"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 15);
        panel->SetSizer(panelSizer);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel, 1, wxEXPAND);
        SetSizer(frameSizer);

        infoBar->ShowMessage("Something to act on", wxICON_INFORMATION);
        Fit();
    }
};

}  // namespace

// Outside the unnamed namespace: wxIMPLEMENT_APP gives it a wxGetApp of the same linkage, which
// would otherwise be an unused function of this file alone.
class BareApp : public wxApp {
public:
    bool OnInit() override {
        (new BareFrame)->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
