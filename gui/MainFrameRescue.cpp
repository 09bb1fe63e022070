// A brain found only as its DFU boot loader has no working firmware: the window offers to
// write it at once, through the same checks and verification as any brain update.
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "gui/MainFrame.h"

void MainFrame::NoteBrainInBootLoader(const DeviceStatus& status) {
    const bool inBootLoader = status.count > 0 && status.inBootLoader;
    // Offered once each time the brain is found so, not at every scan.
    if (inBootLoader && !m_brainInBootLoader) m_rescuePending = true;
    if (!inBootLoader) m_rescuePending = false;
    m_brainInBootLoader = inBootLoader;
}

void MainFrame::OnIdleOfferRescue(wxIdleEvent& event) {
    event.Skip();
    // Asked only while the window is free: no other dialog, no update run, no check whose
    // result may bring the brain's firmware.
    if (!m_rescuePending || !IsShown() || !IsEnabled() || m_engine->UpdateInProgress() || m_engine->WebCheck().WebCheckRunning())
        return;
    m_rescuePending = false;
    OfferBrainRescue();
}

void MainFrame::OfferBrainRescue() {
    const wxString stored = wxString::FromUTF8(m_engine->GetStoredVersion(GetDeviceTypeName(BRAIN)));
    const wxString message =
        stored.empty()
            ? _("The Robot Brain is in its update mode without working firmware, and no firmware for it is stored.\n"
                "Check for new versions, or choose a firmware file.")
            : wxString::Format(_("The Robot Brain is in its update mode without working firmware. Write firmware %s "
                                 "now?"),
                               stored);
    wxMessageDialog offer(this, message, _("Robot Brain Without Firmware"), wxYES_NO | wxCANCEL | wxICON_WARNING);
    offer.SetYesNoCancelLabels(stored.empty() ? _("Check for New Versions") : _("Write"), _("Choose File..."),
                               _("Later"));
    const int answer = offer.ShowModal();
    wxLogMessage("GUI: brain without firmware: %s",
                 answer == wxID_YES ? (stored.empty() ? "check for new versions" : "write the stored firmware")
                 : answer == wxID_NO ? "choose a file"
                                     : "later");
    wxCommandEvent none;
    if (answer == wxID_YES && stored.empty())
        OnCheckForNewVersionsMenuItem(none);
    else if (answer == wxID_YES)
        QueueFromStore(BRAIN);
    else if (answer == wxID_NO)
        OnBrainFromFileMenuItem(none);
}
