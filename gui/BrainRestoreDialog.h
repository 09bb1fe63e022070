#pragma once
// Explains how to put a brain that only shows its start-up logo into recovery mode. Shown
// modally: wxID_OK means the user is ready for the restore image to be sent.

#include <wx/dialog.h>

class BrainRestoreDialog : public wxDialog {
public:
    BrainRestoreDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE);
};
