#include "comm/DFUManager.h"

#include <wx/log.h>

#include "app/DeviceCatalog.h"
#include "app/BrainLinkReports.h"
#include "lib/dfu/DfuImageFile.h"

namespace {
int ForwardProgress(int event, int value, DfuHandle* handle, void* user) {
    static_cast<DFUManager*>(user)->ProgressCallback(event, value, handle);
    return 0;
}
}  // namespace

DFUManager::DFUManager(BrainLinkReports* reports) : m_reports(reports) {}

DFUManager::~DFUManager() {
    if (m_device) CloseDfuDevice(m_device, false);
}

DfuError DFUManager::Init() {
    const DfuError result = InitDfuLibrary();
    if (result == DFU_OK)
        m_initialised = true;
    else if (result == DFU_ERR_NOT_FOUND)
        wxLogError("Driver DLL was not found");
    else
        wxLogError("Unknown error occured: %s", DfuErrorName(result));
    return result;
}

DfuError DFUManager::Poll() {
    if (!m_initialised) Init();
    wxLogMessage("Polling for DFU devices");
    DfuError result = DFU_OK;
    int count = 0;
    bool accessDenied = false;
    for (; count < kMaxDfuDevices; ++count) {
        DfuDeviceInfo info;
        result = OpenDfuDevice(count, &info, &m_device);
        if (result != DFU_OK) {
            accessDenied = info.accessDenied;
            break;
        }
        CloseDfuDevice(m_device, false);
        m_device = nullptr;
        if (info.vendorId != kDfuVendorId || info.productId != kDfuProductId) {
            wxLogMessage("Found non-OKTU DFU device: 0x%04X:0x%04X", info.vendorId, info.productId);
            result = DFU_ERR_NOT_FOUND;
            break;
        }
    }
    if (count != m_deviceCount) {
        m_deviceCount = count;
        wxLogMessage("DFU device count changed: %d", count);
    }
    if (accessDenied && !m_accessDenied)
        wxLogError("Permission to use the Robot Brain's DFU boot loader was denied: the udev rule that gives "
                   "users access to the Robot Brain is not installed. Reinstall the program, or ask an "
                   "administrator to install its udev rule, then unplug the brain and plug it back in.");
    m_accessDenied = accessDenied;
    return result;
}

DfuError DFUManager::Open() {
    DfuDeviceInfo info;
    DfuError result = OpenDfuDevice(0, &info, &m_device);
    if (result != DFU_OK) {
        wxLogWarning("Open: %s", DfuErrorName(result));
        return result;
    }
    result = ReadDfuParams(m_device, &m_params);
    if (result != DFU_OK) {
        wxLogError("ParamsGet: %s", DfuErrorName(result));
        return result;
    }
    wxLogMessage("App Start 0x%04lx top 0x%04lx", static_cast<unsigned long>(m_params.appStart),
                 static_cast<unsigned long>(m_params.flashTop));
    return DFU_OK;
}

// Erasing wipes the brain's firmware, so an image that cannot be written afterwards must
// be refused before the erase, not after it.
DfuError DFUManager::CheckImageFits(size_t size) {
    if (size == 0) {
        wxLogWarning("Image check: the image is empty");
        return DFU_ERR_INVALID_SIZE;
    }
    if (kBrainImageAddress + uint64_t{size} > m_params.flashTop) {
        wxLogWarning("Image check: %lu bytes do not fit between 0x%04lx and 0x%04lx",
                     static_cast<unsigned long>(size), static_cast<unsigned long>(kBrainImageAddress),
                     static_cast<unsigned long>(m_params.flashTop));
        return DFU_ERR_INVALID_ADDR;
    }
    return DFU_OK;
}

DfuError DFUManager::Erase() {
    const DfuError result = EraseFlash(m_device, m_params.appStart, m_params.flashTop - m_params.appStart, true);
    if (result != DFU_OK) wxLogWarning("Erase: %s", DfuErrorName(result));
    return result;
}

DfuError DFUManager::DownloadImage(const uint8_t* image, size_t size) {
    const DfuError result = DownloadBinary(m_device, image, static_cast<uint32_t>(size), kBrainImageAddress, false,
                                           ForwardProgress, this);
    if (result != DFU_OK) wxLogWarning("Download: %s", DfuErrorName(result));
    return result;
}

DfuError DFUManager::Close(bool reset) {
    const DfuError result = CloseDfuDevice(m_device, reset);
    m_device = nullptr;
    if (result != DFU_OK) wxLogWarning("Close: %s", DfuErrorName(result));
    return result;
}

DfuError DFUManager::Download(const uint8_t* image, size_t size) {
    wxLogMessage("DFU data length %d", static_cast<int>(size));
    DfuError result = Open();
    if (result != DFU_OK) {
        wxLogError("DFU Open failed: %s", DfuErrorName(result));
    } else if ((result = CheckImageFits(size)) != DFU_OK) {
        wxLogError("DFU image rejected, the brain was not erased: %s", DfuErrorName(result));
    } else if ((result = Erase()) != DFU_OK) {
        wxLogError("DFU Erase failed: %s", DfuErrorName(result));
    } else if ((result = DownloadImage(image, size)) != DFU_OK) {
        wxLogError("DFU Download failed: %s", DfuErrorName(result));
    }
    Close(true);
    return result;
}

DfuError DFUManager::ValidateImage(const uint8_t* file, size_t size) {
    bool hasPrefix = false;
    const DfuError result = CheckDfuImage(m_device, file, size, &hasPrefix);
    if (result != DFU_OK) {
        wxLogWarning("ValidateImage: %s", DfuErrorName(result));
        return result;
    }
    if (!hasPrefix) {
        wxLogWarning("ValidateImage: Format valid but has no prefix");
        return DFU_ERR_INVALID_FORMAT;
    }
    return DFU_OK;
}

void DFUManager::ProgressCallback(int event, int value, DfuHandle*) {
    switch (event) {
    case DFU_EVENT_DOWNLOAD:
    case DFU_EVENT_UPLOAD:
    case DFU_EVENT_VERIFY:
        m_progressEvent = event;
        m_progressTotal = value;
        wxLogMessage("%s %d",
                     event == DFU_EVENT_DOWNLOAD ? "DOWNLOAD" : event == DFU_EVENT_UPLOAD ? "UPLOAD" : "VERIFY", value);
        break;
    case DFU_EVENT_ERASE:
        wxLogMessage("ERASE %d", value);
        break;
    case DFU_EVENT_COMPLETE:
        wxLogMessage("COMPLETE %d", value);
        break;
    case DFU_EVENT_ERROR:
        wxLogMessage("ERROR %d", value);
        break;
    case DFU_EVENT_PROGRESS:
        if (m_progressEvent == DFU_EVENT_DOWNLOAD && m_progressTotal > 0)
            m_reports->ReportUpgradeProgress(BRAIN, 0, value * 100 / m_progressTotal);
        break;
    default:
        break;
    }
}
