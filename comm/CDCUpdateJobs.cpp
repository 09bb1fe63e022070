// The brain link worker's firmware update jobs: the brain over USB DFU, the controller and
// the port devices through the brain's bootloader pass-through. Each reads the type and
// port it reports before it clears busy, and clears busy before reporting, so that the
// engine can hand over its next queued upgrade from within the report.
#include <wx/log.h>

#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "comm/CDC.h"
#include "comm/DFUManager.h"
#include "comm/FirmwareCheck.h"
#include "comm/LinkTimings.h"

std::string CDC::ImageProblem(int type, const uint8_t* image, size_t size) const {
    return FirmwareImageProblem(type, image, size);
}

void CDC::RefuseImage(int type, const std::string& problem) {
    wxLogError("CDC Validate failed: the %s image was refused: %s", GetDeviceTypeName(type), problem);
    m_reports.ShowInformation(RefusedImageText(type, problem));
}

void CDC::EndBrainUpdateUnwritten(const std::string& text) {
    ClearBusy();
    PollDevices();
    if (!text.empty()) m_reports.ShowInformation(text);
    m_reports.UpgradeFailed(BRAIN, 0);
}

void CDC::BrainUpdateJob() {
    // Everything that can refuse the update does so while the brain still runs its firmware.
    const std::string problem = BrainImageProblem(m_brainImage.data(), m_brainImage.size());
    if (!problem.empty()) {
        RefuseImage(BRAIN, problem);
        EndBrainUpdateUnwritten("");
        return;
    }
    // A brain already waiting in DFU mode beside the connected one could be written in its
    // place. (A brain found only in DFU mode, with none on the serial bus, is the one to write.)
    m_dfu->Poll();
    const int brains = m_dfu->GetDeviceCount() + (m_portName.empty() ? 0 : 1);
    if (brains > 1) {
        wxLogError("%d Robot Brains are connected, one of them in DFU mode: none is updated", brains);
        EndBrainUpdateUnwritten(kSeveralDfuBrainsText);
        return;
    }

    if (m_protocol.EraseEeprom(kEepromAreaCatalog) != kBrainOk) wxLogError("Erase EEPROM failed");
    // A brain that refused the switch may still be on its way into DFU mode: the wait decides.
    if (m_protocol.SwitchToDfuMode() == kBrainOk)
        m_reports.ShowUpgradeWait();
    else
        wxLogError("Switch to DFU mode failed");
    m_reports.ReportUpdatePhase(BRAIN, 0, UpdatePhase::WaitingForBootLoader);
    m_port.Close();
    m_dfu->Poll();

    const int waiting = WaitForDfuDevice();
    if (waiting != 1) {
        if (waiting > 1) {
            wxLogError("%d Robot Brains are waiting in DFU mode: none is updated", waiting);
            EndBrainUpdateUnwritten(kSeveralDfuBrainsText);
            return;
        }
        if (m_dfu->AccessDenied())
            ShowDfuPermissionProblem();
        else
            wxLogError("Timeout while waiting for DFU");
        EndBrainUpdateUnwritten("");
        return;
    }
    m_reports.BrainReappeared();
    Pause(kDfuDownloadPauseMs);
    const DfuError downloaded = m_dfu->Download(m_brainImage.data(), m_brainImage.size(),
                                                Settings::ReadBool(Settings::kVerifyBrainWrites, true));
    // The boot loader was closed with a reset whatever the outcome: the brain starts again.
    m_reports.ReportUpdatePhase(BRAIN, 0, UpdatePhase::Restarting);
    m_reports.ShowUpgradeWait();
    WaitForSerialPort();
    Pause(kAfterSerialReturnPauseMs);
    m_dfu->Poll();
    ClearBusy();

    if (downloaded == DFU_OK) {
        wxLogMessage("DFU update successful");
        // The scan first: whether the brain came back (not as its boot loader), and with what,
        // decides what is reported.
        Poll();
        m_reports.UpgradeSucceeded(BRAIN, 0);
    } else {
        PollDevices();
        if (!m_dfu->FailureText().empty()) m_reports.ShowInformation(m_dfu->FailureText());
        m_reports.UpgradeFailed(BRAIN, 0);
    }
}

int CDC::WaitForDfuDevice() {
    const Clock::TimePoint end = m_clock.Start(m_dfuDriverFound ? kDfuWaitLimitMs : kDfuWaitLimitNoDriverMs);
    while (m_clock.Now() < end) {
        if (m_dfu->GetDeviceCount() > 0) {
            m_dfuPermissionMessageShown = false;
            return m_dfu->GetDeviceCount();
        }
        // The boot loader is there but cannot be opened: waiting longer will not change that.
        if (m_dfu->AccessDenied()) return 0;
        if (!Pause(kDfuWaitStepMs)) return 0;
        m_dfu->Poll();
    }
    return 0;
}

void CDC::WaitForSerialPort() {
    const Clock::TimePoint end = m_clock.Start(kSerialReturnLimitMs);
    while (m_clock.Now() < end) {
        if (SerialPort::Find() == kSerialOk) {
            m_reports.BrainReappeared();
            return;
        }
        if (!Pause(kSerialReturnStepMs)) return;
    }
    wxLogError("Timeout while waiting for CDC after DFU update");
}

int CDC::SendDeviceImage(int type, int port) {
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Erasing);
    int result = m_download.Erase();
    if (result != 0) {
        wxLogError("CDC Erase failed");
        return result;
    }
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Writing);
    result = m_download.DownloadImage(m_parsedImage, type, port, 0, 100);
    if (result != 0) {
        wxLogError("CDC Download failed");
        return result;
    }
    // The go command has started the new program; the bootloader is left next.
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Restarting);
    return 0;
}

int CDC::ParseDeviceImage(int type) {
    ImageFault fault;
    if (ParseImage(m_deviceImage.data(), m_deviceImage.size(), m_parsedImage, fault) == kImageParsed) return 0;
    RefuseImage(type, fault.Text());
    return kImageInvalid;
}

int CDC::UpdateController() {
    if (ParseDeviceImage(CONTROLLER) != 0) return kImageInvalid;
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
    if (result == 0) ReportControllerAfterWrite();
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
    // A refused image must not even select the port.
    if (ParseDeviceImage(type) != 0) return kImageInvalid;
    int result = m_protocol.SetPortToUpdate(port, type);
    if (result != kBrainOk) {
        wxLogError("CDC SetPortToUpdate failed");
        return result;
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
    if (result == 0) ReportPortAfterWrite(port);
    ClearBusy();
    if (result == 0) {
        wxLogMessage("CDC download successful");
        m_reports.UpgradeSucceeded(type, port);
    } else {
        wxLogError("CDC motor download failed: %d", result);
        m_reports.UpgradeFailed(type, port);
    }
}
