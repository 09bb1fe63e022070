// The brain link worker's firmware update jobs: the brain over USB DFU, the controller and
// the port devices through the brain's bootloader pass-through. Each reads the type and
// port it reports before it clears busy, and clears busy before reporting, so that the
// engine can hand over its next queued update from within the report. A failure goes to
// the engine with what was being done; the engine logs it.
#include <wx/log.h>

#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "comm/CDC.h"
#include "comm/DFUManager.h"
#include "comm/FirmwareCheck.h"
#include "comm/LinkTimings.h"

namespace {

const char kCheckingImage[] = "checking the image";

// Why a bootloader start was not acknowledged.
Error BootloaderStartError(const Error& started) {
    switch (started.Code()) {
        case ErrorCode::Refused: return Error(ErrorCode::Refused, "the boot loader answered NACK");
        case ErrorCode::NoAnswer: return Error(ErrorCode::BootLoaderSilent, "the boot loader did not answer its start");
        case ErrorCode::BadReply:
            return Error(ErrorCode::BadReply, "the boot loader's start was answered with another byte");
        default: return started;
    }
}

std::string Formatted(const char* pattern, int number) { return wxString::Format(pattern, number).ToStdString(); }

}  // namespace

std::string CDC::ImageProblem(int type, const uint8_t* image, size_t size) const {
    return FirmwareImageProblem(type, image, size);
}

void CDC::EndBrainUpdateUnwritten(const Error& error) {
    ClearBusy();
    PollDevices();
    m_reports.UpgradeFailed(BRAIN, 0, error);
}

void CDC::BrainUpdateJob() {
    // Everything that can refuse the update does so while the brain still runs its firmware.
    const ImageFault fault = BrainImageFault(m_brainImage.data(), m_brainImage.size());
    if (fault.Found()) {
        EndBrainUpdateUnwritten(Error(ErrorCode::ImageRefused, ImageFaultText(fault)).Within(kCheckingImage));
        return;
    }
    // A brain already waiting in DFU mode beside the connected one could be written in its
    // place. (A brain found only in DFU mode, with none on the serial bus, is the one to write.)
    m_dfu->Poll();
    const int brains = m_dfu->GetDeviceCount() + (m_portName.empty() ? 0 : 1);
    if (brains > 1) {
        EndBrainUpdateUnwritten(Error(ErrorCode::SeveralBrains,
                                      Formatted("%d Robot Brains are connected, one of them in DFU mode: none is updated",
                                                brains)));
        return;
    }

    // A brain found only in DFU mode is already where the switch would take it, and has no
    // serial link to be asked over: asking would only log two failures of a rescue that works.
    if (!m_portName.empty()) {
        // Neither failure ends the update: a brain that refused the switch may still be on its
        // way into DFU mode, and the wait decides.
        const Error erased = m_protocol.EraseEeprom(kEepromAreaCatalog);
        if (erased.Failed()) wxLogError("Erase EEPROM failed: %s", erased.Text());
        const Error switched = m_protocol.SwitchToDfuMode();
        if (switched.Ok())
            m_reports.ShowUpgradeWait();
        else
            wxLogError("Switch to DFU mode failed: %s", switched.Text());
    }
    m_reports.ReportUpdatePhase(BRAIN, 0, UpdatePhase::WaitingForBootLoader);
    m_port.Close();
    m_dfu->Poll();

    const int waiting = WaitForDfuDevice();
    if (waiting != 1) {
        EndBrainUpdateUnwritten(DfuWaitError(waiting).Within("waiting for the DFU boot loader"));
        return;
    }
    m_reports.BrainReappeared();
    Pause(kDfuDownloadPauseMs);
    const Error downloaded = m_dfu->Download(m_brainImage.data(), m_brainImage.size(), m_settings.verifyBrainWrites);
    // The boot loader is closed with a reset whatever the outcome, and the brain starts again.
    // One that did not take the reset (one that stays busy, or whose answers make no sense)
    // stays in its boot loader: waiting for its return would only delay the failure.
    if (m_dfu->BrainRestarted()) {
        m_reports.ReportUpdatePhase(BRAIN, 0, UpdatePhase::Restarting);
        m_reports.ShowUpgradeWait();
        WaitForSerialPort();
        Pause(kAfterSerialReturnPauseMs);
    }
    m_dfu->Poll();
    ClearBusy();

    if (downloaded.Ok()) {
        wxLogMessage("DFU update successful");
        // The scan first: whether the brain came back (not as its boot loader), and with what,
        // decides what is reported.
        Poll();
        m_reports.UpgradeSucceeded(BRAIN, 0);
    } else {
        PollDevices();
        m_reports.UpgradeFailed(BRAIN, 0, downloaded);
    }
}

Error CDC::DfuWaitError(int waiting) {
    if (waiting > 1)
        return Error(ErrorCode::SeveralBrains, Formatted("%d Robot Brains are waiting in DFU mode: none is updated", waiting));
    if (m_dfu->AccessDenied()) {
        // The update's failure says it: the next scan need not say it again.
        m_dfuPermissionMessageShown = true;
        return Error(ErrorCode::AccessDenied, "the DFU boot loader is there, but this user may not open it");
    }
    const Deadline& limit = m_dfuDriverFound ? kDfuWaitLimitMs : kDfuWaitLimitNoDriverMs;
    return Error(ErrorCode::BootLoaderNotSeen, Formatted("Timeout while waiting for DFU (%d ms)", static_cast<int>(limit.ms)));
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
        if (SerialPort::Find(nullptr, m_settings.portPath).Ok()) {
            m_reports.BrainReappeared();
            return;
        }
        if (!Pause(kSerialReturnStepMs)) return;
    }
    wxLogError("Timeout while waiting for CDC after DFU update");
}

Error CDC::SendDeviceImage(int type, int port) {
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Erasing);
    Error result = m_download.Erase();
    if (result.Failed()) return std::move(result.Within("erasing the device"));
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Writing);
    result = m_download.DownloadImage(m_parsedImage, type, port, 0, 100);
    if (result.Failed()) return std::move(result.Within("writing the image"));
    // The go command has started the new program; the bootloader is left next.
    m_reports.ReportUpdatePhase(type, port, UpdatePhase::Restarting);
    return result;
}

Error CDC::ParseDeviceImage() {
    ImageFault fault;
    if (ParseImage(m_deviceImage.data(), m_deviceImage.size(), m_parsedImage, fault) == kImageParsed) return Error();
    return Error(ErrorCode::ImageRefused, ImageFaultText(fault)).Within(kCheckingImage);
}

Error CDC::UpdateController() {
    Error result = ParseDeviceImage();
    if (result.Failed()) return result;
    const Error started = m_protocol.StartJoystickBootloader();
    if (started.Failed()) return BootloaderStartError(started).Within("starting the controller's boot loader");
    return SendDeviceImage(CONTROLLER, 0);
}

void CDC::ControllerUpdateJob() {
    const Error result = UpdateController();
    // The controller's bootloader is left whatever step failed.
    m_protocol.CommandAckOrNote("q");
    Pause(kControllerEndPauseMs);
    if (result.Ok()) ReportControllerAfterWrite();
    ClearBusy();
    if (result.Ok()) {
        wxLogMessage("CDC download successful");
        m_reports.UpgradeSucceeded(CONTROLLER, 0);
    } else {
        m_reports.UpgradeFailed(CONTROLLER, 0, result);
    }
}

Error CDC::UpdatePortDevice(int type, int port) {
    // A refused image must not even select the port.
    Error parsed = ParseDeviceImage();
    if (parsed.Failed()) return parsed;
    Error selected = m_protocol.SetPortToUpdate(port, type);
    if (selected.Failed()) return std::move(selected.Within(Formatted("selecting port %d for the update", port)));
    Error started;
    for (int attempt = 0; attempt < kBootloaderStartTries; ++attempt) {
        started = m_protocol.StartI2CBootloader();
        if (started.Ok()) return SendDeviceImage(type, port);
        // A refusal is the device's own answer, not a fault of the link.
        if (started.Code() != ErrorCode::Refused) wxLogError("CDC StartI2CBootloader failed (%d)", attempt);
    }
    return BootloaderStartError(started).Within(
        Formatted("starting the device's boot loader (%d tries)", kBootloaderStartTries));
}

void CDC::DeviceUpdateJob() {
    const int port = m_jobPort;
    const int type = m_portTable[port].type;
    const Error result = UpdatePortDevice(type, port);
    // A device that refused never entered its bootloader, so there is none to leave.
    if (result.Code() != ErrorCode::Refused) m_protocol.CommandAckOrNote("q");
    Pause(kPortDeviceEndPauseMs);
    if (result.Ok()) ReportPortAfterWrite(port);
    ClearBusy();
    if (result.Ok()) {
        wxLogMessage("CDC download successful");
        m_reports.UpgradeSucceeded(type, port);
    } else {
        m_reports.UpgradeFailed(type, port, result);
    }
}
