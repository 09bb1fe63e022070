#pragma once
// How the brain link worker deals with the brain's DFU boot loader: it counts the brains
// waiting in DFU mode, and in a brain update writes the image into the application area
// and restarts the brain. Progress goes out as upgrade-progress reports for the
// brain. Used from the worker's thread only.

#include <cstddef>
#include <cstdint>

#include "lib/dfu/DfuDevice.h"
#include "lib/dfu/DfuFlash.h"

class BrainLinkReports;

// Brain images are raw flash images written from here on.
inline constexpr uint32_t kBrainImageAddress = 0x2800;
// Poll stops counting at this many devices.
inline constexpr int kMaxDfuDevices = 16;

class DFUManager {
public:
    explicit DFUManager(BrainLinkReports* reports);
    ~DFUManager();
    DFUManager(const DFUManager&) = delete;
    DFUManager& operator=(const DFUManager&) = delete;

    // Not DFU_ERR_NOT_FOUND when the DFU path can be used.
    DfuError Init();
    // Counts the brains in DFU mode; the result is informational.
    DfuError Poll();
    int GetDeviceCount() const { return m_deviceCount; }
    // Whether the last poll found a brain in DFU mode that this user may not open.
    bool AccessDenied() const { return m_accessDenied; }
    // Opens the first brain, erases its application area, writes the image and restarts
    // it. The device is always closed with a reset request before this returns.
    DfuError Download(const uint8_t* image, size_t size);
    // Checks a DFU image file against the open device; nothing in the program calls it.
    DfuError ValidateImage(const uint8_t* file, size_t size);

    void ProgressCallback(int event, int value, DfuHandle* handle);

private:
    DfuError Open();
    DfuError CheckImageFits(size_t size);
    DfuError Erase();
    DfuError DownloadImage(const uint8_t* image, size_t size);
    DfuError Close(bool reset);

    BrainLinkReports* m_reports;
    DfuHandle* m_device = nullptr;
    DfuParams m_params;
    int m_deviceCount = 0;
    bool m_accessDenied = false;
    bool m_initialised = false;
    int m_progressEvent = 0;
    int m_progressTotal = 0;
};
