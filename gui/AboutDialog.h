#pragma once
// The about box: logo, name and version (set by the caller), the product web site and the
// notice. Shown modeless; its OK button hides it for reuse.

#include <wx/dialog.h>

class wxStaticText;

class AboutDialog : public wxDialog {
public:
    AboutDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE);

    // Placeholders until the caller sets the program's name and version.
    wxStaticText* m_applicationNameText;
    wxStaticText* m_versionText;
};
