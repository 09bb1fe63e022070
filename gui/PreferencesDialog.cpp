#include "gui/PreferencesDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/SourceKeys.h"
#include "app/UpdateSourceSetting.h"
#include "store/SystemProxy.h"

namespace {

// Decodes as UTF-8, matching the utf8_string() calls that turn control text back, so a folder name
// with accents survives the round trip.
wxString Text(const std::string& utf8) { return wxString::FromUTF8(utf8); }

// Works from the source in effect, not from the controls. The constructor calls it once, so the
// line stays the same while the user tries other choices.
wxString ProxyText() {
    const UpdateSource source = EffectiveUpdateSource();
    if (source.kind == UpdateSource::Kind::Folder) return _("Proxy: none, a folder is read directly");
    const std::string proxy = GetProxy(source.url);
    if (proxy.empty()) return _("Proxy: none, the server is reached directly");
    return wxString::Format(_("Proxy: %s (from the environment variables https_proxy, http_proxy or all_proxy)"),
                            Text(proxy));
}

}  // namespace

PreferencesDialog::PreferencesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Preferences"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Where new firmware comes from"));
    wxWindow* boxWindow = box->GetStaticBox();

    const std::string buildUrl = BuildManifestUrl();
    m_official = new wxRadioButton(boxWindow, wxID_ANY, _("The official update server"), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    box->Add(m_official, 0, wxALL, 5);
    box->Add(new wxStaticText(boxWindow, wxID_ANY,
                              buildUrl.empty() ? _("(this copy of the program names no official server)")
                                               : Text(buildUrl)),
             0, wxLEFT | wxBOTTOM, 30);
    // A choice that could only end in no source at all is not offered.
    m_official->Enable(!buildUrl.empty());

    m_otherServer = new wxRadioButton(boxWindow, wxID_ANY, _("Another server (web address of its firmware list):"));
    box->Add(m_otherServer, 0, wxALL, 5);
    m_address = new wxTextCtrl(boxWindow, wxID_ANY, "", wxDefaultPosition, wxSize(420, -1));
    m_address->SetHint("https://");
    box->Add(m_address, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    m_folder = new wxRadioButton(
        boxWindow, wxID_ANY, _("A folder on this computer or a network share (firmware saved by another computer):"));
    box->Add(m_folder, 0, wxALL, 5);
    m_folderPicker = new wxDirPickerCtrl(boxWindow, wxID_ANY, "", _("Choose the folder holding the firmware"),
                                         wxDefaultPosition, wxDefaultSize,
                                         wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST);
    box->Add(m_folderPicker, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    box->Add(new wxStaticText(boxWindow, wxID_ANY,
                              _("Key that signs the server's or the folder's firmware list (the line of text of its "
                                "minisign public key; empty: not signed):")),
             0, wxLEFT | wxRIGHT | wxTOP, 5);
    m_key = new wxTextCtrl(boxWindow, wxID_ANY, "", wxDefaultPosition, wxSize(420, -1));
    box->Add(m_key, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_signedBy = new wxStaticText(boxWindow, wxID_ANY, "");
    box->Add(m_signedBy, 0, wxALL, 5);
    m_noSource = new wxRadioButton(boxWindow, wxID_ANY, _("Nowhere: this computer does not look for new firmware"));
    box->Add(m_noSource, 0, wxALL, 5);
    sizer->Add(box, 0, wxEXPAND | wxALL, 10);

    m_checkAtStart = new wxCheckBox(this, wxID_ANY, _("Check for new firmware when the program starts"));
    m_checkAtStart->SetValue(CheckAtStart());
    sizer->Add(m_checkAtStart, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    const std::string fromEnvironment = ManifestUrlFromEnvironment();
    m_override = new wxStaticText(
        this, wxID_ANY,
        fromEnvironment.empty()
            ? wxString()
            : wxString::Format(_("While the environment variable %1$s is set, the program uses\n%2$s\n"
                                 "instead of the choice above."),
                               kManifestUrlVariable, Text(fromEnvironment)));
    sizer->Add(m_override, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    m_override->Show(!fromEnvironment.empty());
    m_proxy = new wxStaticText(this, wxID_ANY, ProxyText());
    sizer->Add(m_proxy, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);

    const std::string chosen = ChosenUpdateSource();
    if ((chosen.empty() || chosen == Settings::kOfficialSource) && !buildUrl.empty()) {
        m_official->SetValue(true);
    } else if (chosen.empty() || chosen == Settings::kOfficialSource || chosen == Settings::kNoSource) {
        m_noSource->SetValue(true);
    } else if (SourceFromText(chosen).kind == UpdateSource::Kind::Folder) {
        m_folder->SetValue(true);
        m_folderPicker->SetPath(Text(chosen));
    } else {
        m_otherServer->SetValue(true);
        m_address->SetValue(Text(chosen));
    }
    m_key->SetValue(Text(Settings::ReadText(Settings::kUpdateSourceKey, "")));
    m_key->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowSignedBy(); });
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowSignedBy(); });
    m_folderPicker->Bind(wxEVT_DIRPICKER_CHANGED, [this](wxFileDirPickerEvent&) { ShowSignedBy(); });
    EnableChoice();
    for (wxRadioButton* button : {m_official, m_otherServer, m_folder, m_noSource})
        button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableChoice(); });
    Bind(wxEVT_BUTTON, &PreferencesDialog::OnOk, this, wxID_OK);
}

void PreferencesDialog::EnableChoice() {
    m_address->Enable(m_otherServer->GetValue());
    m_folderPicker->Enable(m_folder->GetValue());
    m_key->Enable(m_otherServer->GetValue() || m_folder->GetValue());
    ShowSignedBy();
}

std::string PreferencesDialog::KeyText() const {
    // Only a server or a folder is signed: the official server's key comes with the program.
    const bool signable = m_otherServer->GetValue() || m_folder->GetValue();
    return signable ? m_key->GetValue().Strip(wxString::both).utf8_string() : std::string();
}

void PreferencesDialog::ShowSignedBy() {
    // The keys file of a managed computer names the key whatever is typed here.
    std::string source;
    if (m_otherServer->GetValue()) source = Address();
    if (m_folder->GetValue()) source = m_folderPicker->GetPath().utf8_string();
    const SourceKey machineKey = KeyForSource({source, UpdateSourceOrigin::UserSetting});
    if (machineKey.origin == KeyOrigin::MachineKeysFile) {
        m_signedBy->SetLabel(wxString::Format(_("Signed by: key ID %s (set for this computer by its administrator)"),
                                              Text(KeyIdOf(machineKey.line))));
        return;
    }
    const std::string key = KeyText();
    const std::string id = KeyIdOf(key);
    m_signedBy->SetLabel(key.empty()  ? _("Signed by: not signed")
                         : id.empty() ? _("Signed by: this is not a minisign public key")
                                      : wxString::Format(_("Signed by: key ID %s"), Text(id)));
}

wxString PreferencesDialog::Problem() const {
    if (m_otherServer->GetValue()) {
        const std::string problem = WebAddressProblem(Address());
        return problem.empty() ? wxString()
                               : wxString::Format(_("The server's address cannot be used: %s"),
                                                  wxGetTranslation(Text(problem)));
    }
    if (m_folder->GetValue()) {
        const std::string problem = FolderSourceProblem(m_folderPicker->GetPath().utf8_string());
        if (!problem.empty()) return ShownText(Text(problem));
    }
    if (!KeyText().empty() && KeyIdOf(KeyText()).empty())
        return _("The key is not a minisign public key: paste the line of text below its comment in the key's file.");
    return "";
}

bool PreferencesDialog::Save() const {
    if (!Problem().empty()) return false;
    std::string source = Settings::kOfficialSource;
    if (m_otherServer->GetValue()) source = Address();
    if (m_folder->GetValue()) source = m_folderPicker->GetPath().utf8_string();
    if (m_noSource->GetValue()) source = Settings::kNoSource;
    Settings::WriteText(Settings::kUpdateSource, source);
    const std::string key = KeyText();
    if (key.empty()) Settings::Delete(Settings::kUpdateSourceKey);
    else Settings::WriteText(Settings::kUpdateSourceKey, PublicKeyLineFrom(key));
    Settings::WriteBool(Settings::kCheckAtStart, m_checkAtStart->GetValue());
    return true;
}

// Problem and Save both read the address through here, so the text that was checked is exactly the
// text stored.
std::string PreferencesDialog::Address() const {
    return m_address->GetValue().Strip(wxString::both).utf8_string();  // blanks pasted along
}

void PreferencesDialog::OnOk(wxCommandEvent& event) {
    const wxString problem = Problem();
    if (problem.empty()) {
        event.Skip();  // the dialog ends as OK
        return;
    }
    // Without Skip the click ends here: the dialog stays open with the entries intact for
    // correction.
    wxMessageBox(problem, _("Preferences"), wxOK | wxICON_WARNING, this);
}
