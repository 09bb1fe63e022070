#pragma once
// What the brain link worker and its helpers (bootloader transfer, DFU manager) report
// back. The engine implements it and turns each report into an event for the window; the
// worker is given the engine's QueuedReports, which hands each report to the engine on its
// report thread. Tests put a recording sink in its place. Reports come from the worker's thread.

#include <string>

#include "app/BrainIdentity.h"
#include "app/EngineEvents.h"
#include "lib/error/Error.h"

// The version the worker reports for a brain found only as its DFU boot loader. It never
// reaches the user: the engine turns it into DeviceStatus::inBootLoader.
inline constexpr const char* kBrainInBootLoaderVersion = "DFU";

// The factory jobs, as the report of their end names them.
enum class FactoryJob { SetSerialNumber, EraseCatalog, EraseEeprom, WriteDefaultEeprom };

class BrainLinkReports {
public:
    // type is a DeviceType; count 1 present, 0 absent; deviceVersion empty when unknown.
    virtual void SetDeviceStatus(int type, int count, const std::string& deviceVersion) = 0;
    virtual void PostPortState(const PortState& portState) = 0;
    // First in every scan of the brain's serial side: the one brain port found (its USB
    // serial number and port path), or no identity when the scan found none or several.
    virtual void ReportBrainIdentity(const BrainIdentity& identity) = 0;
    virtual void ReportMultipleBrains() = 0;
    // The scan found one brain port, but what the brain answered could not be understood
    // (short, wrong or a flood of bytes), so it counts as absent.
    virtual void ReportBrainNotUnderstood() = 0;
    // A scan has reported everything it found: the brain (or its absence), the controller
    // and every port.
    virtual void ScanFinished() = 0;
    // A brain (or its DFU boot loader) is connected but cannot be used, first told since it
    // last could be: why says the cause (AccessDenied opening the DFU boot loader, or opening the
    // serial port: AccessDenied, PortInUse, PortNotOpened; any other code when it was opened but
    // not reached). It has not been logged.
    virtual void ReportUnusableBrain(const Error& why) = 0;
    // A step of the worker's own work failed that no job's end reports: the brain's ports could
    // not be listed, its port not opened, the DFU path not started, a DFU boot loader not
    // opened for want of access. It has not been logged; the user is told at most once
    // (ReportUnusableBrain).
    virtual void ReportWorkerFailure(const Error& error) = 0;
    // A factory job ended: result is Ok, or why it failed (not logged).
    virtual void FactoryJobEnded(FactoryJob job, const Error& result) = 0;
    // The brain was asked to switch to its DFU boot loader and is being waited for.
    virtual void ShowUpgradeWait() = 0;
    virtual void BrainReappeared() = 0;
    virtual void ReportUpgradeProgress(int type, int port, int percent) = 0;
    // The update of the device on port (0 for the brain and the controller) enters phase.
    virtual void ReportUpdatePhase(int type, int port, UpdatePhase phase) = 0;
    virtual void UpgradeSucceeded(int type, int port) = 0;
    // error says why, with what was being done; it has not been logged.
    virtual void UpgradeFailed(int type, int port, const Error& error) = 0;
    // The factory command that has the brain update the device of type on port itself was
    // taken by the brain (started) or refused.
    virtual void ForcedPortUpdate(int type, int port, bool started) = 0;

protected:
    ~BrainLinkReports() = default;
};
