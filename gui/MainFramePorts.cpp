// The brain's ports: their menu items and the five port-device rows.
#include "gui/MainFrame.h"

#include <wx/log.h>
#include <wx/menuitem.h>

#include "app/DeviceCatalog.h"
#include "gui/Component.h"

void MainFrame::OnPortStateEvent(wxThreadEvent& event) {
    const PortState state = event.GetPayload<PortState>();
    if (!PortTable::IsValidPort(state.port)) {
        wxLogWarning("OnPortStateEvent: Invalid port %d", state.port);
        return;
    }
    m_portTable.Store(state);

    const bool named = state.type != 0;
    const wxString label = named ? wxString::Format("Port %d (%s)", state.port, GetDeviceDisplayName(state.type))
                                 : wxString::Format("Port %d", state.port);
    for (wxMenuItem* item : {m_portFromFileItems[state.port - 1], m_reinstallPortItems[state.port - 1]}) {
        item->Enable(named);
        item->SetItemLabel(label);
    }

    RefreshPortComponents();
    RefreshUpdateAllButton();
}

void MainFrame::RefreshPortComponents() {
    for (const auto& [type, panel] : m_panels) {
        if (!IsPortDevice(type)) continue;
        const int connected = m_portTable.ConnectedCount(type);
        const int needing = m_portTable.NeedingCount(type);
        if (connected == 0)
            panel->SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
        else if (needing > 0)
            panel->SetState(COMPONENT_UPDATE_AVAILABLE, connected, "", std::to_string(needing));
        else
            panel->SetState(COMPONENT_UP_TO_DATE, connected, "", "0");
    }
}
