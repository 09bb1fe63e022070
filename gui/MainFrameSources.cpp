// "File" > "Preferences..." (where new firmware comes from) and "File" > "Save Firmware for
// Other Computers..." (a mirror folder for computers without a connection).
#include "gui/MainFrame.h"

#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "gui/PreferencesDialog.h"
#include "store/MirrorFolder.h"

// Shows the preferences and copies the stored firmware into a folder the user picks.
// ShowPreferences also serves the web check, which goes on only if the preferences were saved and
// now name a source. Saving firmware runs from the folder choice through ExportMirror to one
// closing message.
void MainFrame::OnPreferencesMenuItem(wxCommandEvent&) { ShowPreferences(); }

bool MainFrame::ShowPreferences() {
    PreferencesDialog dialog(this);
    // Save runs only after OK. A cancelled dialog and a failed save both return false and leave
    // the info bar as it was.
    if (dialog.ShowModal() != wxID_OK || !dialog.Save()) return false;
    wxLogMessage("GUI: preferences saved");
    RefreshSourceInfoBar();
    return true;
}

wxString MainFrame::ChooseFirmwareFolder() {
    wxDirDialog chooser(this, _("Choose a folder for the firmware (on a USB stick, say)"), "", wxDD_DEFAULT_STYLE);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

void MainFrame::OnSaveFirmwareMenuItem(wxCommandEvent&) {
    const wxString folder = ChooseFirmwareFolder();
    if (folder.empty()) return;
    MirrorExportResult result;
    {
        const wxBusyCursor busy;
        result = m_engine->StoredFirmware().ExportFirmware(folder.utf8_string());
    }
    if (!result.Ok()) {
        wxMessageBox(wxString::Format(_("The firmware could not be saved: %s."),
                                      ShownText(wxString::FromUTF8(MirrorExportFailureText(result.error)))),
                     _("Save Firmware for Other Computers"), wxOK | wxICON_ERROR, this);
        return;
    }
    const int saved = static_cast<int>(result.images.size());
    wxString text = wxString::Format(wxPLURAL("%1$d firmware file and its list (%2$s) were saved in\n%3$s",
                                              "%1$d firmware files and their list (%2$s) were saved in\n%3$s", saved),
                                     saved, kMirrorManifestName, folder) +
                    "\n\n" +
                    _("On the other computer choose \"File\" > \"Preferences...\", then the choice of a folder, "
                      "and this folder.");
    const int skipped = static_cast<int>(result.skipped.size());
    if (skipped > 0)
        text += "\n\n" + wxString::Format(wxPLURAL("%d firmware file could not be saved; the log names it.",
                                                    "%d firmware files could not be saved; the log names them.",
                                                    skipped),
                                           skipped);
    wxMessageBox(text, _("Firmware Saved"), wxOK | wxICON_INFORMATION, this);
}
