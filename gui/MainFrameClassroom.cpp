// "Update" > "Classroom Mode...": the station dialog, fed with what the engine reports.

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
        actions.stop = [this] { m_engine->StopAfterCurrentUpgrade(); };
        actions.closed = [this] { m_classroom = nullptr; };
        m_classroom = new ClassroomDialog(this, std::move(actions));
        m_classroom->CentreOnParent();
    }
    m_classroom->Show();
    m_classroom->Raise();
    // A robot connected already is taken once a new scan has seen it whole.
    m_engine->RequestPoll();
}

void MainFrame::ClassroomScanEnded() {
    if (!m_classroom) return;
    const bool needsUpdate =
        !m_portTable.UpdateAllPlan(m_panels[BRAIN]->IsUpdateAvailable(), m_panels[CONTROLLER]->IsUpdateAvailable())
             .empty();
    m_classroom->ScanEnded(m_engine->BrainSerialNumber(), needsUpdate);
}
