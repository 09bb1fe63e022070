#pragma once
// "File" > "Preferences...": where new firmware comes from (the official server, another web
// server, a mirror folder, or nowhere), the key that must have signed a server's or a folder's
// lists, and whether the program looks for new firmware when it starts. The
// proxy and an override by the environment are shown, not edited: they come from the
// environment the program was started in.

#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxDirPickerCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class PreferencesDialog : public wxDialog {
public:
    // Shows the settings as they are now.
    explicit PreferencesDialog(wxWindow* parent);

    // Why the choice in the controls cannot be saved; empty when it can.
    wxString Problem() const;
    // Writes the choice into the user's settings; false (nothing written) while Problem says why not.
    bool Save() const;

    wxRadioButton* m_official;
    wxRadioButton* m_otherServer;
    wxRadioButton* m_folder;
    wxRadioButton* m_noSource;
    wxTextCtrl* m_address;
    wxDirPickerCtrl* m_folderPicker;
    wxTextCtrl* m_key;          // the base64 line of a minisign public key; empty: not signed
    wxStaticText* m_signedBy;   // "Signed by: key ID ..." as the key field reads now
    wxCheckBox* m_checkAtStart;
    wxStaticText* m_override;  // empty unless the environment overrides the choice
    wxStaticText* m_proxy;

private:
    void OnOk(wxCommandEvent& event);
    void EnableChoice();
    void ShowSignedBy();
    std::string KeyText() const;
    std::string Address() const;
};
