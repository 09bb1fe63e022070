// "File" > "Preferences..." (where new firmware comes from) and "File" > "Save Firmware for
// Other Computers..." (a mirror folder for computers without a connection).
#include "gui/MainFrame.h"

#include <wx/dirdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "gui/PreferencesDialog.h"
#include "store/MirrorExport.h"
#include "store/MirrorFolder.h"

void MainFrame::OnPreferencesMenuItem(wxCommandEvent&) { ShowPreferences(); }

bool MainFrame::ShowPreferences() {
    PreferencesDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK || !dialog.Save()) return false;
    wxLogMessage("GUI: preferences saved");
    ShowWebStatus("");  // a note that no source was set is out of date now
    return true;
}

wxString MainFrame::ChooseFirmwareFolder() {
    wxDirDialog chooser(this, "Choose a folder for the firmware (on a USB stick, say)", "", wxDD_DEFAULT_STYLE);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

void MainFrame::OnSaveFirmwareMenuItem(wxCommandEvent&) {
    const wxString folder = ChooseFirmwareFolder();
    if (folder.empty()) return;
    MirrorExportResult result;
    {
        const wxBusyCursor busy;
        result = ExportMirror(m_engine->Store(), folder.utf8_string());
    }
    if (!result.ok) {
        wxMessageBox("The firmware could not be saved: " + wxString::FromUTF8(result.error) + ".",
                     "Save Firmware for Other Computers", wxOK | wxICON_ERROR, this);
        return;
    }
    wxString text = wxString::Format("%d firmware files and their list (%s) were saved in\n", 
                                     static_cast<int>(result.images.size()), kMirrorManifestName) +
                    folder +
                    "\n\nOn the other computer choose \"File\" > \"Preferences...\", then the choice of a folder, "
                    "and this folder.";
    if (!result.skipped.empty())
        text += wxString::Format("\n\n%d firmware files could not be saved; the log names them.",
                                 static_cast<int>(result.skipped.size()));
    wxMessageBox(text, "Firmware Saved", wxOK | wxICON_INFORMATION, this);
}
