#include "gui/BrainRestoreDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/translation.h>

namespace {

const char kIntroduction[] = wxTRANSLATE(
    "Follow these steps to restore a Robot Brain that only shows the OKTU logo when it is\n"
    "turned on, and can only be turned off by removing its battery.");

const char kSteps[] = wxTRANSLATE(
    "1. Disconnect the battery from the Robot Brain to turn it off.\n\n"
    "2. Disconnect all cables from ports 1-12 on the Robot Brain.\n\n"
    "3. Connect the Robot Brain to this computer with a USB A to Micro B cable.\n\n"
    "4. Connect a charged battery to the Robot Brain.\n\n"
    "5. Press and hold the Up and Down buttons on the Robot Brain.\n\n"
    "6. Turn the Robot Brain on by pressing and releasing the Check button on its top.\n\n"
    "7. Release the Up and Down buttons.\n\n"
    "8. Press OK to restore the Robot Brain.");

}  // namespace

BrainRestoreDialog::BrainRestoreDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    wxStaticText* introduction = new wxStaticText(this, wxID_ANY, wxGetTranslation(kIntroduction));
    // A width of -1 means no wrapping; the introduction keeps just the line breaks written in it.
    introduction->Wrap(-1);
    sizer->Add(introduction, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 15);

    wxStaticText* steps = new wxStaticText(this, wxID_ANY, wxGetTranslation(kSteps));
    steps->Wrap(400);
    sizer->Add(steps, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);

    wxStdDialogButtonSizer* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Realize puts the buttons in the platform's order, so it has to follow the last AddButton.
    buttons->Realize();
    sizer->Add(buttons, 1, wxALIGN_CENTER_HORIZONTAL, 5);

    // The texts decide the size, so a larger font never cuts off a line; the old fixed size
    // stays the least.
    SetSizerAndFit(sizer);
    // IncTo takes the larger value per dimension: a fitted 460 x 520 becomes 500 x 520.
    const wxSize least(500, 475);
    wxSize fitted = GetSize();
    fitted.IncTo(least);
    SetMinSize(least);
    SetSize(fitted);
    Centre(wxBOTH);
}
