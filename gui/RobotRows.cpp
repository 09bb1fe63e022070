#include "gui/RobotRows.h"

#include <wx/log.h>
#include <wx/menuitem.h>
#include <wx/translation.h>

#include "app/UpdateSummaryText.h"
#include "gui/I2CComponent.h"
#include "gui/MainFrameBase.h"

namespace {

std::unique_ptr<Component> MakePanel(int type, const DeviceRow& row) {
    if (IsPortDevice(type))
        return std::make_unique<I2CComponent>(row.versionLabel, row.statusIcon, row.statusLabel, row.updateButton,
                                              row.fromFileItem, row.reinstallItem);
    return std::make_unique<Component>(row.versionLabel, row.statusIcon, row.statusLabel, row.updateButton,
                                       row.fromFileItem, row.reinstallItem);
}

}  // namespace

RobotRows::RobotRows(const std::map<int, DeviceRow*>& rows,
                     const std::array<wxMenuItem*, kPortCount>& portFromFileItems,
                     const std::array<wxMenuItem*, kPortCount>& reinstallPortItems, bool waitForFirstCheck)
    : m_portFromFileItems(portFromFileItems),
      m_reinstallPortItems(reinstallPortItems),
      m_firstCheckPending(waitForFirstCheck) {
    for (const auto& [type, row] : rows) m_panels[type] = MakePanel(type, *row);
}

RobotRows::~RobotRows() = default;

bool RobotRows::DeviceReported(const DeviceStatus& status) {
    if (m_panels.find(status.type) == m_panels.end() || IsPortDevice(status.type)) return false;
    const bool present = status.count > 0;
    (status.type == BRAIN ? m_picture.brain : m_picture.controller) = {present, status.deviceVersion};
    if (status.type == BRAIN) m_picture.brainInBootLoader = present && status.inBootLoader;
    m_picture.stored[status.type] = {status.storeVersion, status.storeVersionKnown};
    ShowDevice(status.type);
    return true;
}

bool RobotRows::PortReported(const PortState& state) {
    if (!IsValidPort(state.port)) {
        wxLogWarning("OnPortStateEvent: Invalid port %d", state.port);
        return false;
    }
    m_picture.ports[state.port - 1] = state;
    ShowPort(state.port);
    RefreshPortComponents();
    return true;
}

void RobotRows::ScanCompleted(const ScanPicture& picture) {
    m_picture = picture;
    for (int type : {BRAIN, CONTROLLER}) ShowDevice(type);
    for (int port = 1; port <= kPortCount; ++port) ShowPort(port);
    RefreshPortComponents();
}

bool RobotRows::FirstCheckEnded(const std::map<int, ScanPicture::Stored>& stored) {
    if (!m_firstCheckPending) return false;
    m_firstCheckPending = false;
    for (const auto& [type, versions] : stored) m_picture.stored[type] = versions;
    for (int type : {BRAIN, CONTROLLER}) ShowDevice(type);
    return true;
}

void RobotRows::ShowDevice(int type) {
    const ScanPicture::Device device = m_picture.DeviceAt(type, 0);
    const ScanPicture::Stored stored = m_picture.StoredFor(type);
    int state = !device.present                              ? COMPONENT_NOT_CONNECTED
                : type == BRAIN && m_picture.brainInBootLoader ? COMPONENT_IN_BOOT_LOADER
                : !stored.known                              ? COMPONENT_STORE_UNKNOWN
                : NeedsUpdate(m_picture, type)               ? COMPONENT_UPDATE_AVAILABLE
                                                             : COMPONENT_UP_TO_DATE;
    // Whether the brain or the controller is current is judged against the stored firmware,
    // which the first check may still bring: until it has ended the row says it waits.
    if (m_firstCheckPending && (state == COMPONENT_UP_TO_DATE || state == COMPONENT_UPDATE_AVAILABLE))
        state = COMPONENT_CHECKING;
    m_panels.at(type)->SetState(state, device.present ? 1 : 0, device.version, stored.version);
}

void RobotRows::ShowPort(int port) {
    const int type = m_picture.TypeOfPort(port);
    const bool named = type != DEVICE_NONE;
    // TRANSLATORS: a port of the Robot Brain and the device on it, e.g. "Port 3 (Motor)".
    const wxString label = named ? wxString::Format(_("Port %1$d (%2$s)"), port, ShownDeviceName(type))
                                 : wxString::Format(_("Port %d"), port);
    for (wxMenuItem* item : {m_portFromFileItems[port - 1], m_reinstallPortItems[port - 1]}) {
        item->Enable(named);
        if (item->GetItemLabel() != label) item->SetItemLabel(label);
    }
}

void RobotRows::RefreshPortComponents() {
    for (const auto& [type, panel] : m_panels) {
        if (!IsPortDevice(type)) continue;
        const int connected = ReportedCount(m_picture, type);
        const int needing = static_cast<int>(PortsNeedingUpdate(m_picture, type).size());
        if (connected == 0)
            panel->SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
        else if (needing > 0)
            panel->SetState(COMPONENT_UPDATE_AVAILABLE, connected, "", std::to_string(needing));
        else
            panel->SetState(COMPONENT_UP_TO_DATE, connected, "", "0");
    }
}
