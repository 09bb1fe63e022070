#include "comm/DFUManager.h"

#include <algorithm>
#include <vector>

#include <wx/log.h>

#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"
#include "app/BrainUpdateSteps.h"
#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "lib/dfu/DfuImageFile.h"
#include "lib/dfu/DfuNames.h"

namespace {
// The library takes a plain function, so the object travels in user: Write and ReadBack pass this
// there, which makes the cast valid.
int ForwardProgress(int event, int value, DfuHandle* handle, void* user) {
    static_cast<DFUManager*>(user)->ProgressCallback(event, value, handle);
    return 0;
}

}  // namespace

DFUManager::DFUManager(BrainLinkReports* reports, Clock& clock) : m_reports(reports), m_clock(clock) {
    m_timing.clock = &m_clock;
}

// A handle still open here is released without a reset request, unlike at the end of Download.
DFUManager::~DFUManager() {
    if (m_device) CloseDfuDevice(m_device, false);
}

Error DFUManager::Init() {
    m_initialised = InitDfuLibrary() == DFU_OK;
    return m_initialised ? Error() : Error(ErrorCode::UsbUnavailable, "Driver DLL was not found");
}

int DFUManager::CountBrains(bool& accessDenied, std::string& openFailure) {
    accessDenied = false;
    openFailure.clear();
    int count = 0;
    for (; count < kMaxDfuDevices; ++count) {
        DfuDeviceInfo info;
        if (OpenDfuDevice(count, &info, &m_device, m_timing, DfuOpening::CountOnly, m_portPath) != DFU_OK) {
            accessDenied = info.accessDenied;
            openFailure = info.openFailure;
            break;
        }
        CloseDfuDevice(m_device, false);
        m_device = nullptr;
        if (info.vendorId != kDfuVendorId || info.productId != kDfuProductId) {
            wxLogMessage("Found non-OKTU DFU device: 0x%04X:0x%04X", info.vendorId, info.productId);
            break;
        }
    }
    return count;
}

Error DFUManager::Poll() {
    Error result = m_initialised ? Error() : Init();
    wxLogMessage("Polling for DFU devices");
    bool accessDenied = false;
    std::string openFailure;
    const int count = CountBrains(accessDenied, openFailure);
    if (count != m_deviceCount) {
        m_deviceCount = count;
        wxLogMessage("DFU device count changed: %d", count);
    }
    if (result.Ok() && accessDenied && !m_accessDenied)
        result = Error(ErrorCode::AccessDenied,
                       "Permission to use the Robot Brain's DFU boot loader was denied: the udev rule that gives "
                       "users access to the Robot Brain is not installed, or (without a seat: over SSH, as a "
                       "service) the user is not in the group plugdev. Reinstall the program or add the user to "
                       "plugdev, then unplug the brain and plug it back in.")
                     .Within(kOpeningBootLoaderStep);
    else if (result.Ok() && !accessDenied && !openFailure.empty())
        result = Error(ErrorCode::TransferFailed, openFailure).Within(kOpeningBootLoaderStep);
    m_accessDenied = accessDenied;
    return result;
}

Error DFUManager::Open() {
    DfuDeviceInfo info;
    const DfuError opened = OpenDfuDevice(0, &info, &m_device, m_timing, DfuOpening::Identify, m_portPath);
    if (opened != DFU_OK) {
        const Error failure = DfuFailure(opened, nullptr);
        const std::string cause = info.openFailure.empty() ? "" : ", " + info.openFailure;
        Error error(info.accessDenied ? ErrorCode::AccessDenied : failure.Code(), failure.Detail() + cause);
        return std::move(error.Within(kOpeningBootLoaderStep));
    }
    if (info.transferSize > m_device->transferSize)
        wxLogMessage("The boot loader offers a transfer size of %u bytes; a control transfer carries at most %u: "
                     "using %u",
                     unsigned(info.transferSize), unsigned(kMaxControlTransferBytes), unsigned(m_device->transferSize));
    // Every command, the layout's query among them, is one block: the transfer size is
    // checked first.
    if (m_device->transferSize < kMinExtensionTransferSize)
        return Error(ErrorCode::TransferSizeUnusable,
                     wxString::Format("wTransferSize %u cannot carry the boot loader's %u-byte commands",
                                      unsigned(info.transferSize), unsigned(kMinExtensionTransferSize))
                         .ToStdString(),
                     info.transferSize)
            .Within(kCheckingTransferSizeStep);
    const DfuError read = ReadDfuParams(m_device, &m_params);
    if (read != DFU_OK) return DfuFailure(read, m_device).Within(kReadingLayoutStep);
    wxLogMessage("App Start 0x%04lx top 0x%04lx", static_cast<unsigned long>(m_params.appStart),
                 static_cast<unsigned long>(m_params.flashTop));
    return Error();
}

// Erasing wipes the brain's firmware, so an image that cannot be written afterwards, or
// that the brain could not start, must be refused before the erase, not after it.
Error DFUManager::CheckWrite(const uint8_t* image, size_t size) {
    const ImageFault fault = BrainImageFault(image, size);
    if (fault.Found()) return Error(ErrorCode::ImageRefused, ImageFaultText(fault));
    ImageFault layout;
    layout.size = size;
    layout.value = m_params.appStart;
    layout.first = kBrainImageAddress;
    layout.last = m_params.flashTop;
    // The image is linked for kBrainImageAddress; written anywhere else it could not run.
    if (m_params.appStart != kBrainImageAddress)
        layout.kind = ImageFaultKind::AreaElsewhere;
    else if (kBrainImageAddress + uint64_t{size} > m_params.flashTop)
        layout.kind = ImageFaultKind::TooLargeForArea;
    if (layout.Found()) return Error(ErrorCode::ImageDoesNotFit, ImageFaultText(layout));
    return DfuFailure(CheckBinaryDownload(m_device, static_cast<uint32_t>(size), kBrainImageAddress), m_device);
}

Error DFUManager::Write(const uint8_t* image, size_t size, bool verify) {
    for (int attempt = 1;; ++attempt) {
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Erasing);
        const DfuError erased = EraseFlash(m_device, m_params.appStart, m_params.flashTop - m_params.appStart, true);
        if (erased != DFU_OK) return DfuFailure(erased, m_device).Within(kErasingStep);
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Writing);
        const DfuError written = DownloadBinary(m_device, image, static_cast<uint32_t>(size), kBrainImageAddress, false,
                                                ForwardProgress, this);
        if (written != DFU_OK) return DfuFailure(written, m_device).Within(kWritingStep);
        if (!verify) return Error();
        m_reports->ReportUpdatePhase(BRAIN, 0, UpdatePhase::Verifying);
        Error checked = ReadBack(image, size);
        if (checked.Ok()) {
            wxLogMessage("DFU write verified");
            return checked;
        }
        // Flash only clears bits when programmed: writing again needs the erase again.
        if (checked.Code() == ErrorCode::VerifyFailed && attempt < kBrainWriteAttempts) {
            wxLogWarning("Verify: %s; writing the image once more", checked.Detail());
            continue;
        }
        return std::move(checked.Within(wxString::Format("verifying the write (%d of %d)", attempt, kBrainWriteAttempts)
                                            .ToStdString()));
    }
}

Error DFUManager::ReadBack(const uint8_t* image, size_t size) {
    std::vector<uint8_t> flash(size);
    const DfuError read =
        UploadFlash(m_device, flash.data(), kBrainImageAddress, static_cast<uint32_t>(size), true, ForwardProgress, this);
    if (read != DFU_OK) return DfuFailure(read, m_device).Within(kReadingBackStep);
    const auto differs = std::mismatch(flash.begin(), flash.end(), image);
    if (differs.first == flash.end()) return Error();
    return Error(ErrorCode::VerifyFailed,
                 wxString::Format("the flash differs from the image first at 0x%08lX (written 0x%02X, read 0x%02X)",
                                  static_cast<unsigned long>(kBrainImageAddress + (differs.first - flash.begin())),
                                  unsigned(*differs.second), unsigned(*differs.first))
                     .ToStdString());
}

void DFUManager::Close(bool reset) {
    m_restarted = false;
    if (m_device) CloseDfuDevice(m_device, reset, &m_restarted);
    m_device = nullptr;
}

Error DFUManager::Download(const uint8_t* image, size_t size, bool verify) {
    wxLogMessage("DFU data length %d", static_cast<int>(size));
    m_restarted = false;
    bool accessDenied = false;
    std::string openFailure;
    const int brains = CountBrains(accessDenied, openFailure);
    if (brains > 1)
        return Error(ErrorCode::SeveralBrains,
                     (m_portPath.empty()
                          ? wxString::Format("%d Robot Brains are in DFU mode, none was written", brains)
                          : wxString::Format("%d Robot Brains are in DFU mode at USB port %s, none was written", brains,
                                             m_portPath))
                         .ToStdString());
    Error result = Open();
    if (result.Ok()) {
        result = CheckWrite(image, size);
        if (result.Failed()) result.Within(kCheckingBeforeEraseStep);
    }
    if (result.Ok()) result = Write(image, size, verify);
    Close(true);
    return result;
}

Error DFUManager::ValidateImage(const uint8_t* file, size_t size) {
    bool hasPrefix = false;
    const DfuError result = CheckDfuImage(m_device, file, size, &hasPrefix);
    if (result != DFU_OK) return DfuFailure(result, m_device).Within("ValidateImage");
    if (!hasPrefix) return Error(ErrorCode::ImageRefused, "Format valid but has no prefix").Within("ValidateImage");
    return Error();
}

// The events that start a transfer carry its total, and the progress events after them carry the
// amount done, so the total and the kind of transfer are kept between calls.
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
        // Only the write yields a percentage: 5000 of 20000 gives 25. Progress of the read-back is
        // dropped, and the test of the total prevents a division by zero.
        if (m_progressEvent == DFU_EVENT_DOWNLOAD && m_progressTotal > 0)
            m_reports->ReportUpgradeProgress(BRAIN, 0, value * 100 / m_progressTotal);
        break;
    default:
        break;
    }
}
