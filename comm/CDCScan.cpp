// The brain link worker's scan, its change check and the DFU probe.
#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/BrainLinkReports.h"
#include "app/BrainUpdateSteps.h"
#include "comm/CDC.h"
#include "comm/DFUManager.h"
#include "comm/LinkTimings.h"

namespace {

inline constexpr uint8_t kPortPresent = 0x01;
inline constexpr uint8_t kPortNeedsUpdate = 0x40;
inline constexpr uint8_t kPortNotUsable = 0x80;

// Query reply: controller version at bytes 4-5, brain version 6-7, bootloader 10-11,
// status 12 (bit 2: the controller is attached). Component reply: type at 4, flags at 5,
// version at 6.
inline constexpr uint8_t kControllerAttached = 0x04;

const char kAskingVersion[] = "asking the brain's version";
const char kAskingPort[] = "asking the brain for a port's device";

std::string VersionText(uint8_t major, uint8_t minor) {
    return wxString::Format("%d.%02d", major, minor).ToStdString();
}

bool ControllerAttached(const uint8_t (&reply)[kQuery1ReplySize]) {
    return (reply[12] & kControllerAttached) != 0;
}

// What a scan records for a port from its component reply. The change check compares
// against the same record, so a port whose reply carries more than the record keeps
// (a device not to be used) does not look changed at every check.
PortState StateFromReply(int port, const uint8_t (&reply)[kComponentReplySize]) {
    PortState state = PortState::Cleared(port);
    const uint8_t flags = reply[5];
    state.present = (flags & kPortPresent) != 0;
    if (state.present && (flags & kPortNotUsable) == 0) {
        state.type = reply[4];
        state.updateNeeded = (flags & kPortNeedsUpdate) != 0;
        state.version = std::to_string(reply[6]);
    }
    return state;
}

}  // namespace

void CDC::Poll() {
    PollDevices();
    if (m_portName.empty()) {
        const Error polled = m_dfu->Poll();
        if (polled.Failed()) m_reports.ReportWorkerFailure(polled);
        if (m_dfu->GetDeviceCount() > 0) {
            m_dfuPermissionMessageShown = false;
            m_reports.SetDeviceStatus(BRAIN, 1, kBrainInBootLoaderVersion);
        } else {
            m_reports.SetDeviceStatus(BRAIN, 0, "");
        }
        if (m_dfu->AccessDenied()) ReportDfuAccessDenied();
    }
    // A scan cut short by the worker's end looked at nothing: it is no picture of the robot,
    // and recording it would overwrite what the last whole scan saw.
    if (!Stopping()) m_reports.ScanFinished();
}

void CDC::ReportDfuAccessDenied() {
    if (m_dfuPermissionMessageShown) return;
    m_dfuPermissionMessageShown = true;
    m_reports.ReportUnusableBrain(Error(ErrorCode::AccessDenied, "the DFU boot loader is there, but this user may not open it")
                                      .Within(kOpeningBootLoaderStep));
}

void CDC::PollDevices() {
    wxLogMessage("Polling for CDC devices");
    m_port.Close();
    {
        // Requests made before the ports are listed are answered by this scan. Later ones
        // get a scan of their own: a brain arrives as several device events (USB device,
        // interface, tty), and the tty may appear only after this scan has looked.
        std::lock_guard<std::mutex> hold(m_jobLock);
        m_rescanRequested = false;
    }
    const Error found = SerialPort::Find(&m_portName, m_settings.portPath);
    if (found.Code() == ErrorCode::UsbUnavailable)
        m_reports.ReportWorkerFailure(Error(found).Within("looking for the brain's port"));
    m_reports.ReportBrainIdentity(found.Ok() ? BrainIdentity{SerialPort::UsbSerialNumber(m_portName),
                                                             SerialPort::UsbPortPath(m_portName)}
                                             : BrainIdentity{});
    Error query;   // the last version query of this scan
    Error opened;  // the last link open of this scan
    if (found.Code() == ErrorCode::SeveralBrains) {
        wxLogMessage("More than 1 CDC device found");
        m_reports.SetDeviceStatus(BRAIN, 0, "");
        m_reports.ReportMultipleBrains();
    } else if (found.Ok()) {
        for (int attempt = 0; attempt < kScanAttempts && !Stopping(); ++attempt) {
            wxLogMessage("CDC device found on %s", m_portName);
            opened = m_protocol.OpenLink(m_portName);
            if (opened.Failed()) m_reports.ReportWorkerFailure(opened);
            uint8_t reply[kQuery1ReplySize];
            query = m_protocol.GetQuery1Response(reply);
            // A query that could not even be sent has its cause reported already, or none to tell.
            if (query.Code() != ErrorCode::CommandNotSent) Answered(query, kAskingVersion);
            if (query.Failed()) {
                wxLogMessage("Brain found but could not get version");
                m_reports.SetDeviceStatus(BRAIN, 0, "");
                Pause(kScanRetryPauseMs);
                continue;
            }
            m_connectionMessageShown = false;
            wxLogMessage("Brain master version %d.%02d", reply[6], reply[7]);
            wxLogMessage("Brain bootloader version %d.%02d", reply[10], reply[11]);
            wxLogMessage("Joystick master version %d.%02d", reply[4], reply[5]);
            wxLogMessage("Brain status: 0x%02x", reply[12]);
            m_reports.SetDeviceStatus(BRAIN, 1, VersionText(reply[6], reply[7]));
            m_controllerPresent = ControllerAttached(reply);
            if (m_controllerPresent) {
                m_reports.SetDeviceStatus(CONTROLLER, 1, VersionText(reply[4], reply[5]));
            } else {
                wxLogMessage("Joystick not detected");
                m_reports.SetDeviceStatus(CONTROLLER, 0, "");
            }
            if (ScanPorts()) return;
        }
    }

    if (query.Code() == ErrorCode::BadReply) m_reports.ReportBrainNotUnderstood();
    wxLogMessage("CDC device not found");
    m_reports.SetDeviceStatus(CONTROLLER, 0, "");
    m_portTable.clear();
    for (int port = 1; port <= kPortCount; ++port) m_reports.PostPortState(PortState::Cleared(port));
    // A brain unplugged while it was scanned cannot be opened either: that is no problem to
    // tell the user about, the brain is simply gone.
    if (query.Code() == ErrorCode::CommandNotSent && !m_connectionMessageShown &&
        SerialPort::Find(nullptr, m_settings.portPath).Ok()) {
        m_connectionMessageShown = true;
        m_reports.ReportUnusableBrain(
            opened.Failed() ? opened
                            : Error(ErrorCode::CommandNotSent, "the brain's port opened, but its version could not be asked"));
    }
}

bool CDC::ScanPorts() {
    m_portTable.clear();
    bool lastAnswered = false;
    for (int port = 1; port <= kPortCount; ++port) {
        uint8_t reply[kComponentReplySize];
        PortState state = PortState::Cleared(port);
        lastAnswered = Answered(m_protocol.GetComponentResponse(reply, port), kAskingPort);
        if (lastAnswered) {
            state = StateFromReply(port, reply);
            wxLogMessage("Port %2d: 0x%02X 0x%02X 0x%02X", port, reply[4], reply[5], reply[6]);
        }
        m_portTable[port] = state;
        m_reports.PostPortState(state);
    }
    return lastAnswered;
}

// A device restarting into new firmware may take a moment to answer the brain again.
void CDC::ReportControllerAfterWrite() {
    for (int attempt = 0; attempt < kReturnQueryAttempts && !Stopping(); ++attempt) {
        uint8_t reply[kQuery1ReplySize];
        if (Answered(m_protocol.GetQuery1Response(reply), kAskingVersion) && ControllerAttached(reply)) {
            m_controllerPresent = true;
            m_reports.SetDeviceStatus(CONTROLLER, 1, VersionText(reply[4], reply[5]));
            return;
        }
        Pause(kReturnQueryPauseMs);
    }
    wxLogError("The controller did not answer after its update");
    m_controllerPresent = false;
    m_reports.SetDeviceStatus(CONTROLLER, 0, "");
}

void CDC::ReportPortAfterWrite(int port) {
    PortState state = PortState::Cleared(port);
    for (int attempt = 0; attempt < kReturnQueryAttempts && !Stopping(); ++attempt) {
        uint8_t reply[kComponentReplySize];
        if (Answered(m_protocol.GetComponentResponse(reply, port), kAskingPort)) state = StateFromReply(port, reply);
        if (state.present) break;
        Pause(kReturnQueryPauseMs);
    }
    if (!state.present) wxLogError("The device on port %d did not answer after its update", port);
    m_portTable[port] = state;
    m_reports.PostPortState(state);
}

void CDC::PollForChanges() {
    uint8_t query[kQuery1ReplySize];
    if (!Answered(m_protocol.GetQuery1Response(query), kAskingVersion)) return;
    bool changed = false;
    if (ControllerAttached(query) != m_controllerPresent) {
        wxLogMessage("Joystick presence status changed");
        changed = true;
    }
    for (int port = 1; port <= kPortCount; ++port) {
        uint8_t reply[kComponentReplySize];
        if (!Answered(m_protocol.GetComponentResponse(reply, port), kAskingPort)) {
            changed = true;
            continue;
        }
        const PortState now = StateFromReply(port, reply);
        const PortState& known = m_portTable[port];
        if (now.present != known.present || now.type != known.type || now.updateNeeded != known.updateNeeded) {
            changed = true;
            wxLogMessage("Port %d status changed", port);
        }
    }
    if (changed) RequestRescan();
}

bool CDC::Answered(const Error& result, const char* doing) {
    if (result.Ok()) return true;
    m_reports.ReportWorkerFailure(Error(result).Within(doing));
    return false;
}
