#include "comm/DFUManager.h"

#include <algorithm>
#include <vector>

#include <wx/log.h>

#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "lib/dfu/DfuImageFile.h"

namespace {
int ForwardProgress(int event, int value, DfuHandle* handle, void* user) {
    static_cast<DFUManager*>(user)->ProgressCallback(event, value, handle);
    return 0;
}

std::string Hex(unsigned long value) { return wxString::Format("0x%04lX", value).ToStdString(); }
}  // namespace

DFUManager::DFUManager(BrainLinkReports* reports, Clock& clock) : m_reports(reports), m_clock(clock) {}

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

int DFUManager::CountBrains(DfuError& result, bool& accessDenied) {
    result = DFU_OK;
    accessDenied = false;
    int count = 0;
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
    return count;
}

DfuError DFUManager::Poll() {
    if (!m_initialised) Init();
    wxLogMessage("Polling for DFU devices");
    DfuError result = DFU_OK;
    bool accessDenied = false;
    const int count = CountBrains(result, accessDenied);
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
    m_device->clock = &m_clock;
    m_device->transferTimeout = m_transferTimeout;
    result = ReadDfuParams(m_device, &m_params);
    if (result != DFU_OK) {
        wxLogError("ParamsGet: %s", DfuErrorName(result));
        return result;
    }
    wxLogMessage("App Start 0x%04lx top 0x%04lx", static_cast<unsigned long>(m_params.appStart),
                 static_cast<unsigned long>(m_params.flashTop));
    return DFU_OK;
}

// Erasing wipes the brain's firmware, so an image that cannot be written afterwards, or
// that the brain could not start, must be refused before the erase, not after it.
DfuError DFUManager::CheckImage(const uint8_t* image, size_t size) {
    std::string problem = BrainImageProblem(image, size);
    DfuError result = size < kVectorTableHead ? DFU_ERR_INVALID_SIZE : DFU_ERR_INVALID_FORMAT;
    if (!problem.empty()) {
        m_failureText = RefusedImageText(BRAIN, problem);
    } else {
        // The image is linked for kBrainImageAddress; written anywhere else it could not run.
        if (m_params.appStart != kBrainImageAddress) {
            problem = MadeSentence(wxTRANSLATE("its application area starts at %1$s, not at %2$s"),
                                   Hex(m_params.appStart), Hex(kBrainImageAddress));
            result = DFU_ERR_UNSUPPORTED;
        } else if (kBrainImageAddress + uint64_t{size} > m_params.flashTop) {
            problem = MadeSentence(wxTRANSLATE("%1$lu bytes do not fit between %2$s and %3$s"),
                                   static_cast<unsigned long>(size), Hex(kBrainImageAddress), Hex(m_params.flashTop));
            result = DFU_ERR_INVALID_ADDR;
        } else {
            return DFU_OK;
        }
        m_failureText = MadeSentence(wxTRANSLATE("The Robot Brain's boot loader cannot take this firmware: %s.\n"
                                                 "The Robot Brain was not changed and restarts with its old firmware."),
                                     problem);
    }
    wxLogWarning("Image check: %s", problem);
    return result;
}

DfuError DFUManager::Write(const uint8_t* image, size_t size, bool verify) {
    for (int attempt = 1;; ++attempt) {
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Erasing);
        DfuError result = Erase();
        if (result != DFU_OK) {
            wxLogError("DFU Erase failed: %s", DfuErrorName(result));
            return result;
        }
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Writing);
        if ((result = DownloadImage(image, size)) != DFU_OK) {
            wxLogError("DFU Download failed: %s", DfuErrorName(result));
            return result;
        }
        if (!verify) return DFU_OK;
        std::string difference;
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Verifying);
        result = ReadBack(image, size, difference);
        if (result == DFU_OK) {
            wxLogMessage("DFU write verified");
            return DFU_OK;
        }
        // Flash only clears bits when programmed: writing again needs the erase again.
        if (result == DFU_ERR_VERIFY_FAIL && attempt < kBrainWriteAttempts) {
            wxLogWarning("Verify: %s; writing the image once more", difference);
            continue;
        }
        if (result == DFU_ERR_VERIFY_FAIL)
            wxLogError("DFU Verify failed: %s after %d writes", difference, attempt);
        else
            wxLogError("DFU Verify failed: the flash could not be read back: %s", DfuErrorName(result));
        m_failureText = kBrainNotVerifiedText;
        return result;
    }
}

DfuError DFUManager::ReadBack(const uint8_t* image, size_t size, std::string& difference) {
    std::vector<uint8_t> flash(size);
    const DfuError result =
        UploadFlash(m_device, flash.data(), kBrainImageAddress, static_cast<uint32_t>(size), true, ForwardProgress, this);
    if (result != DFU_OK) {
        wxLogWarning("Read back: %s", DfuErrorName(result));
        return result;
    }
    const auto differs = std::mismatch(flash.begin(), flash.end(), image);
    if (differs.first == flash.end()) return DFU_OK;
    difference = wxString::Format("the flash differs from the image first at 0x%08lX (written 0x%02X, read 0x%02X)",
                                  static_cast<unsigned long>(kBrainImageAddress + (differs.first - flash.begin())),
                                  unsigned(*differs.second), unsigned(*differs.first))
                     .ToStdString();
    return DFU_ERR_VERIFY_FAIL;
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

DfuError DFUManager::Download(const uint8_t* image, size_t size, bool verify) {
    wxLogMessage("DFU data length %d", static_cast<int>(size));
    m_failureText.clear();
    DfuError ignored = DFU_OK;
    bool accessDenied = false;
    const int brains = CountBrains(ignored, accessDenied);
    if (brains > 1) {
        wxLogError("DFU Open refused: %d Robot Brains are in DFU mode, none was written", brains);
        m_failureText = kSeveralDfuBrainsText;
        return DFU_ERR_UNSUPPORTED;
    }
    DfuError result = Open();
    if (result != DFU_OK)
        wxLogError("DFU Open failed: %s", DfuErrorName(result));
    else if ((result = CheckImage(image, size)) != DFU_OK)
        wxLogError("DFU image rejected, the brain was not erased: %s", DfuErrorName(result));
    else
        result = Write(image, size, verify);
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
