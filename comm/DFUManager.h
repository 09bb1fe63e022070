#pragma once
// How the brain link worker deals with the brain's DFU boot loader: it counts the brains
// waiting in DFU mode, and in a brain update writes the image into the application area
// and restarts the brain. Its phases (erasing, writing, verifying) and the writing's
// progress go out as reports for the brain. Used from the worker's thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "comm/FirmwareCheck.h"
#include "lib/clock/Clock.h"
#include "lib/dfu/DfuDevice.h"
#include "lib/dfu/DfuFlash.h"
#include "lib/error/Error.h"

class BrainLinkReports;

// Poll stops counting at this many devices.
inline constexpr int kMaxDfuDevices = 16;
// A written image that reads back wrong is written this many times in all.
inline constexpr int kBrainWriteAttempts = 2;

class DFUManager {
public:
    // The device's poll waits are waited on clock.
    explicit DFUManager(BrainLinkReports* reports, Clock& clock = SystemClock());
    ~DFUManager();
    DFUManager(const DFUManager&) = delete;
    DFUManager& operator=(const DFUManager&) = delete;

    // From now on only the boot loader plugged into this USB port path is counted, opened
    // and written: the one of the robot whose brain switched to it there. Boot loaders at
    // other paths belong to other robots and are never touched. Empty: any one.
    void OnlyAt(const std::string& portPath) { m_portPath = portPath; }

    // Ok when the DFU path can be used, else UsbUnavailable.
    Error Init();
    // Counts the brains in DFU mode. Ok, or why the DFU path cannot be used, or AccessDenied
    // when a brain in DFU mode that this user may not open is found, the last poll having
    // found none, or TransferFailed when one could not be opened for another cause. Nothing of
    // it is logged.
    Error Poll();
    int GetDeviceCount() const { return m_deviceCount; }
    // Whether the last poll found a brain in DFU mode that this user may not open.
    bool AccessDenied() const { return m_accessDenied; }
    // Opens the one brain in DFU mode, checks the image against it, erases its application
    // area, writes the image, with verify reads it back (writing it once more on a
    // difference) and restarts it. Nothing is erased when there are several brains, or the
    // boot loader's layout or transfer size cannot take the whole write. The device is always
    // closed before this returns, with a reset request unless it stayed busy or its status
    // made no sense. The error says which step failed and how; nothing of it is logged here.
    Error Download(const uint8_t* image, size_t size, bool verify);
    // Whether the last Download's boot loader took its reset: only then does the brain start
    // again by itself.
    bool BrainRestarted() const { return m_restarted; }
    // Replaces the time-out of each control transfer; tests use a short one.
    void SetTransferTimeout(const Deadline& timeout) { m_timing.transferTimeout = timeout; }
    // Checks a DFU image file against the open device; nothing in the program calls it. Ok,
    // the DFU library's failure, or ImageRefused for a file without its prefix.
    Error ValidateImage(const uint8_t* file, size_t size);

    void ProgressCallback(int event, int value, DfuHandle* handle);

private:
    // Opens and closes every brain in DFU mode in turn (at the port path, when one is set);
    // accessDenied tells whether the open that ended the count was refused for want of access,
    // openFailure what the USB layer said of it ("" when no device was left to open).
    int CountBrains(bool& accessDenied, std::string& openFailure);
    Error Open();
    // Whether the whole write can be done: the image, the layout, the transfer size.
    Error CheckWrite(const uint8_t* image, size_t size);
    Error Write(const uint8_t* image, size_t size, bool verify);
    // VerifyFailed naming the first differing byte.
    Error ReadBack(const uint8_t* image, size_t size);
    void Close(bool reset);

    BrainLinkReports* m_reports;
    Clock& m_clock;
    DfuTiming m_timing;  // every request of a device opened here, on the worker's clock
    std::string m_portPath;
    DfuHandle* m_device = nullptr;
    DfuParams m_params;
    bool m_restarted = false;
    int m_deviceCount = 0;
    bool m_accessDenied = false;
    bool m_initialised = false;
    int m_progressEvent = 0;
    int m_progressTotal = 0;
};
