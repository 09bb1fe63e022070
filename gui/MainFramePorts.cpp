// The brain's ports: their menu items and the five port-device rows.
#include "gui/MainFrame.h"

#include <wx/log.h>
#include <wx/menuitem.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "gui/Component.h"

// Takes one port's reported state into the port table, then renews what depends on it: the port's
// two menu items and the rows of the port devices. The table is updated first because the rows are
// counted from it.
void MainFrame::OnPortStateEvent(wxThreadEvent& event) {
    const PortState state = event.GetPayload<PortState>();
    if (!IsValidPort(state.port)) {
        wxLogWarning("OnPortStateEvent: Invalid port %d", state.port);
        return;
    }
    m_portTable.Store(state);

    // Type 0 leaves the port without a device name: port 3 then reads "Port 3" and both its items
    // are disabled.
    const bool named = state.type != 0;
    // TRANSLATORS: a port of the Robot Brain and the device on it, e.g. "Port 3 (Motor)".
    const wxString label = named ? wxString::Format(_("Port %1$d (%2$s)"), state.port, ShownDeviceName(state.type))
                                 : wxString::Format(_("Port %d"), state.port);
    for (wxMenuItem* item : {m_portFromFileItems[state.port - 1], m_reinstallPortItems[state.port - 1]}) {
        item->Enable(named);
        if (item->GetItemLabel() != label) item->SetItemLabel(label);
    }

    RefreshPortComponents();
    RowsChanged();
}

void MainFrame::RefreshPortComponents() {
    for (const auto& [type, panel] : m_panels) {
        if (!IsPortDevice(type)) continue;
        const int connected = m_portTable.ConnectedCount(type);
        const int needing = m_portTable.NeedingCount(type);
        // Tested first, so that a kind with nothing connected does not pass for up to date. Three
        // connected with one needing an update give 3 and "1".
        if (connected == 0)
            panel->SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
        else if (needing > 0)
            panel->SetState(COMPONENT_UPDATE_AVAILABLE, connected, "", std::to_string(needing));
        else
            panel->SetState(COMPONENT_UP_TO_DATE, connected, "", "0");
    }
}
