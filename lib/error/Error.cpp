#include "lib/error/Error.h"

namespace {
const char* const kCodeNames[] = {
    "None",
    "UsbUnavailable",
    "DeviceNotFound",
    "AccessDenied",
    "DeviceGone",
    "NoAnswer",
    "BootLoaderBusy",
    "MalformedAnswer",
    "TransferSizeUnusable",
    "TransferFailed",
    "DeviceReportedError",
    "Unsupported",
    "InvalidArgument",
    "OutOfMemory",
    "CannotVerify",
    "VerifyFailed",
    "SeveralBrains",
    "BootLoaderNotSeen",
    "PortInUse",
    "PortNotOpened",
    "CommandNotSent",
    "BadReply",
    "Refused",
    "BootLoaderSilent",
    "EraseFailed",
    "NoAcknowledgement",
    "NoChecksum",
    "ChecksumMismatch",
    "ImageRefused",
    "ImageDoesNotFit",
    "WorkerBusy",
    "WorkerNotStarted",
    "JobFault",
    "StoreFull",
    "StoreReadOnly",
    "StoreLocked",
    "StoreRemoved",
    "StoreFailed",
    "NoFolderNamed",
    "NothingDownloaded",
    "NoSignedListKept",
    "StoreUnreadable",
    "ImageUnreadable",
    "FolderNotCreated",
    "FileNotCreated",
    "FileNotWritten",
    "FileNotRenamed",
};
static_assert(sizeof(kCodeNames) / sizeof(kCodeNames[0]) == static_cast<size_t>(ErrorCode::FileNotRenamed) + 1,
              "one name for every ErrorCode");
}  // namespace

// The enum's value is the index, so names must keep the enum's order; the assertion above checks
// just their number.
const char* ErrorCodeName(ErrorCode code) { return kCodeNames[static_cast<size_t>(code)]; }

Error& Error::Within(const std::string& doing) & {
    // Outer layers add their text later, so inserting at the front keeps the outermost first.
    if (Failed()) m_context.insert(m_context.begin(), doing);
    return *this;
}

// Inside the body *this is an lvalue, so this calls the & overload and does not recurse.
Error&& Error::Within(const std::string& doing) && { return std::move(Within(doing)); }

std::string Error::Text() const {
    if (Ok()) return "";
    std::string text;
    for (const std::string& doing : m_context) text += doing + ": ";
    if (!m_detail.empty()) text += m_detail + " ";
    return text + "(" + ErrorCodeName(m_code) + ")";
}
