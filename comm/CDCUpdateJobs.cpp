// The brain link worker's firmware update jobs: the brain over USB DFU, the controller and
// the port devices through the brain's bootloader pass-through. Each reads the type and
// port it reports before it clears busy, and clears busy before reporting, so that the
// engine can hand over its next queued upgrade from within the report.
#include <chrono>

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/BrainLinkReports.h"
#include "comm/CDC.h"
#include "comm/DFUManager.h"
#include "comm/LinkTimings.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Elapsed(Clock::time_point start, int limitMs) {
    return Clock::now() - start >= std::chrono::milliseconds(WorkerWaitMs(limitMs));
}

}  // namespace

void CDC::BrainUpdateJob() {
    if (m_protocol.EraseEeprom(kEepromAreaCatalog) != kBrainOk) wxLogError("Erase EEPROM failed");
    // A brain that refused the switch may still be on its way into DFU mode: the wait decides.
    if (m_protocol.SwitchToDfuMode() == kBrainOk)
        m_reports.ShowUpgradeWait();
    else
        wxLogError("Switch to DFU mode failed");
    m_port.Close();
    m_dfu->Poll();

    if (!WaitForDfuDevice()) {
        if (m_dfu->AccessDenied())
            ShowDfuPermissionProblem();
        else
            wxLogError("Timeout while waiting for DFU");
        ClearBusy();
        PollDevices();
        m_reports.UpgradeFailed(BRAIN, 0);
        return;
    }
    m_reports.BrainReappeared();
    Pause(kDfuDownloadPauseMs);
    const DfuError downloaded = m_dfu->Download(m_brainImage.data(), m_brainImage.size());
    m_reports.ShowUpgradeWait();
    WaitForSerialPort();
    Pause(kAfterSerialReturnPauseMs);
    m_dfu->Poll();
    ClearBusy();

    if (downloaded == DFU_OK) {
        wxLogMessage("DFU update successful");
        m_reports.UpgradeSucceeded(BRAIN, 0);
        PollDevices();
    } else {
        PollDevices();
        m_reports.UpgradeFailed(BRAIN, 0);
    }
}

bool CDC::WaitForDfuDevice() {
    const int limit = m_dfuDriverFound ? kDfuWaitLimitMs : kDfuWaitLimitNoDriverMs;
    const Clock::time_point start = Clock::now();
    while (!Elapsed(start, limit)) {
        if (m_dfu->GetDeviceCount() > 0) {
            m_dfuPermissionMessageShown = false;
            return true;
        }
        // The boot loader is there but cannot be opened: waiting longer will not change that.
        if (m_dfu->AccessDenied()) return false;
        if (!Pause(kDfuWaitStepMs)) return false;
        m_dfu->Poll();
    }
    return false;
}

void CDC::WaitForSerialPort() {
    const Clock::time_point start = Clock::now();
    while (!Elapsed(start, kSerialReturnLimitMs)) {
        if (SerialPort::Find() == kSerialOk) {
            m_reports.BrainReappeared();
            return;
        }
        if (!Pause(kSerialReturnStepMs)) return;
    }
    wxLogError("Timeout while waiting for CDC after DFU update");
}

int CDC::SendDeviceImage(int type, int port) {
    int result = m_download.Erase();
    if (result != 0) {
        wxLogError("CDC Erase failed");
        return result;
    }
    result = m_download.DownloadImage(m_parsedImage, type, port, 0, 100);
    if (result != 0) wxLogError("CDC Download failed");
    return result;
}

int CDC::UpdateController() {
    if (ParseImage(m_deviceImage.data(), m_deviceImage.size(), m_parsedImage) != kImageParsed) {
        wxLogError("CDC Validate failed");
        return kImageInvalid;
    }
    const int result = m_protocol.StartJoystickBootloader();
    if (result != kBrainOk) {
        wxLogError("CDC StartJoystickBootloader failed");
        return result;
    }
    return SendDeviceImage(CONTROLLER, 0);
}

void CDC::ControllerUpdateJob() {
    const int result = UpdateController();
    // The controller's bootloader is left whatever step failed.
    m_protocol.CommandAck("q");
    Pause(kControllerEndPauseMs);
    ClearBusy();
    if (result == 0) {
        wxLogMessage("CDC download successful");
        m_reports.UpgradeSucceeded(CONTROLLER, 0);
    } else {
        wxLogError("CDC controller download failed: %d", result);
        m_reports.UpgradeFailed(CONTROLLER, 0);
    }
}

int CDC::UpdatePortDevice(int type, int port) {
    int result = m_protocol.SetPortToUpdate(port, type);
    if (result != kBrainOk) {
        wxLogError("CDC SetPortToUpdate failed");
        return result;
    }
    if (ParseImage(m_deviceImage.data(), m_deviceImage.size(), m_parsedImage) != kImageParsed) {
        wxLogError("CDC Validate failed");
        return kImageInvalid;
    }
    for (int attempt = 0; attempt < kBootloaderStartTries; ++attempt) {
        result = m_protocol.StartI2CBootloader();
        if (result == kBrainOk) return SendDeviceImage(type, port);
        // A refusal is the device's own answer, not a fault of the link.
        if (result != kBrainRefused) wxLogError("CDC StartI2CBootloader failed (%d)", attempt);
    }
    return result;
}

void CDC::DeviceUpdateJob() {
    const int port = m_jobPort;
    const int type = m_portTable[port].type;
    const int result = UpdatePortDevice(type, port);
    // A device that refused never entered its bootloader, so there is none to leave.
    if (result != kBrainRefused) m_protocol.CommandAck("q");
    Pause(kPortDeviceEndPauseMs);
    ClearBusy();
    if (result == 0) {
        wxLogMessage("CDC download successful");
        m_reports.UpgradeSucceeded(type, port);
    } else {
        wxLogError("CDC motor download failed: %d", result);
        m_reports.UpgradeFailed(type, port);
    }
}
