// "Update" > "Classroom Mode...": the station dialog, fed with what the engine reports, and
// the whole scans it acts on.

#include "gui/MainFrame.h"

#include <utility>

#include "app/DeviceCatalog.h"
#include "gui/ClassroomDialog.h"
#include "gui/Component.h"

void MainFrame::OnClassroomMenuItem(wxCommandEvent&) {
    if (!m_classroom) {
        ClassroomDialog::Actions actions;
        actions.updateAll = [this] {
            wxCommandEvent none;
            OnUpdateAllButton(none);
        };
        actions.stop = [this] { m_engine->StopAfterCurrentUpdate(); };
        actions.closed = [this] { m_classroom = nullptr; };
        m_classroom = new ClassroomDialog(this, std::move(actions), ChosenEnvironmentName());
        m_classroom->CentreOnParent();
    }
    m_classroom->Show();
    m_classroom->Raise();
    // A robot connected already is taken once a new scan has seen it whole.
    m_engine->RequestPoll();
}

void MainFrame::OnScanCompleted(wxThreadEvent& event) {
    m_rows.ScanCompleted(event.GetPayload<ScanPicture>());
    RowsChanged();
    const ScanPicture& scan = m_rows.Picture();
    if (m_classroom) m_classroom->ScanEnded(scan.Identity(), !UpdateAllPlan(scan).empty());
}
