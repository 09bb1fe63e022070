// "File" > "Update History...": the history dialog, kept current while it is open.

#include "gui/MainFrame.h"

#include "gui/HistoryDialog.h"

void MainFrame::OnHistoryMenuItem(wxCommandEvent&) {
    if (!m_historyDialog) m_historyDialog = new HistoryDialog(this, m_engine->StoredFirmware().History());
    else m_historyDialog->Reload();
    m_historyDialog->Show();
    m_historyDialog->Raise();
}

void MainFrame::OnHistoryChanged(wxThreadEvent&) {
    // A hidden dialog can wait, since OnHistoryMenuItem reloads it on reopening.
    if (m_historyDialog && m_historyDialog->IsShown()) m_historyDialog->Reload();
}
