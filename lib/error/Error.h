#pragma once
// What went wrong, and what was being done when it did. An Error holds a code naming the
// cause (one enum for every layer, so no two causes share a value), the detail from where it
// happened (a device's state, the bytes that differed) and the context each layer adds as the
// error passes up ("erasing the application area", "updating the Motor on port 3"). Layers
// add context instead of logging; only the top logs the error, once, whole.

#include <string>
#include <vector>

enum class ErrorCode {
    None,
    // USB and the DFU boot loader.
    UsbUnavailable,       // USB devices cannot be reached on this machine
    DeviceNotFound,       // the device is not (or no longer) there
    AccessDenied,         // the device is there, but this user may not open it
    DeviceGone,           // the device left the bus while it was used
    NoAnswer,             // a request went unanswered
    BootLoaderBusy,       // the DFU boot loader stayed busy past its limit
    MalformedAnswer,      // the DFU boot loader's answer had the wrong length or impossible values
    TransferSizeUnusable, // the DFU boot loader's transfer size cannot carry the write: nothing was erased
    TransferFailed,       // a request was refused or could not be carried out
    DeviceReportedError,  // the device finished a block with an error status
    Unsupported,          // the device cannot do what was asked
    InvalidArgument,      // a handle, address or size the operation cannot take
    OutOfMemory,
    CannotVerify,         // the device was not ready to be read back
    VerifyFailed,         // what was read back differs from what was written
    SeveralBrains,        // more than one brain could be written: none is
    BootLoaderNotSeen,    // the DFU boot loader did not appear within its wait
    // The brain's serial link and the text boot loaders behind it.
    PortInUse,            // another program holds the brain's serial port
    PortNotOpened,        // the brain's serial port could not be opened for another reason
    CommandNotSent,       // a command could not be written to the brain
    BadReply,             // a reply was missing, short or wrong
    Refused,              // the brain or the device answered NACK
    BootLoaderSilent,     // the device's boot loader never answered its start
    EraseFailed,          // the device's boot loader did not confirm its erase
    NoAcknowledgement,    // the boot loader did not acknowledge a block
    NoChecksum,           // the boot loader's checksum answer did not come
    ChecksumMismatch,     // the boot loader's checksum differs from what was sent
    // Images and the engine.
    ImageRefused,         // the image is not right for the device: nothing was written
    ImageDoesNotFit,      // the DFU boot loader's layout cannot take the image: nothing was erased
    WorkerBusy,           // the brain link worker was busy with another job
    WorkerNotStarted,     // the brain link worker's thread could not be created
    JobFault,             // the worker's job ended by an unexpected exception; the detail says it
    // The store's file (Firmware.db) refused a write.
    StoreFull,            // the disk holding it is full
    StoreReadOnly,        // the file or its folder may not be written
    StoreLocked,          // another program held it longer than the store waits
    StoreRemoved,         // it was removed and could not be made again
    StoreFailed,          // any other refusal; the detail says SQLite's words
    // Saving the store's firmware into a folder for other computers.
    NoFolderNamed,        // no folder was given
    NothingDownloaded,    // the store holds no firmware to save
    NoSignedListKept,     // no list signed by the key (the first part) has been accepted yet
    StoreUnreadable,      // the store's file cannot be read
    ImageUnreadable,      // the stored image of a device type (first part) for an environment (second) cannot be read
    FolderNotCreated,     // the folder (first part) cannot be made; the detail says the system's words
    FileNotCreated,       // a file (first part) cannot be made; the detail says the system's words
    FileNotWritten,       // a file (first part) cannot be written whole; the detail says the system's words
    FileNotRenamed,       // a file (first part) cannot take its final name; the detail says the system's words
};

// The code's name as the log shows it ("VerifyFailed").
const char* ErrorCodeName(ErrorCode code);

class Error {
public:
    // Success.
    Error() = default;
    explicit Error(ErrorCode code, std::string detail = "") : m_code(code), m_detail(std::move(detail)) {}
    // With the number the device reported that the error is about (a transfer size), for
    // the sentence that names it; the detail says it for the log.
    Error(ErrorCode code, std::string detail, unsigned long reported)
        : m_code(code), m_detail(std::move(detail)), m_reported(reported) {}
    // With the names the sentence about it shows (a file, a device type), the first first.
    Error(ErrorCode code, std::string detail, std::vector<std::string> parts)
        : m_code(code), m_detail(std::move(detail)), m_parts(std::move(parts)) {}

    bool Ok() const { return m_code == ErrorCode::None; }
    bool Failed() const { return !Ok(); }
    ErrorCode Code() const { return m_code; }
    const std::string& Detail() const { return m_detail; }
    unsigned long Reported() const { return m_reported; }
    // The named part, "" when it was not given.
    std::string Part(size_t index) const { return index < m_parts.size() ? m_parts[index] : std::string(); }
    // What was being done, the outermost first.
    const std::vector<std::string>& Context() const { return m_context; }

    // Adds what the caller was doing (a short text, no final stop); nothing on success.
    Error& Within(const std::string& doing) &;
    Error&& Within(const std::string& doing) &&;

    // "updating the Robot Brain: erasing its flash: state(10) = dfuERROR, status(4) = errERASE
    // (DeviceReportedError)"; "" on success.
    std::string Text() const;

private:
    ErrorCode m_code = ErrorCode::None;
    std::string m_detail;
    unsigned long m_reported = 0;
    std::vector<std::string> m_parts;
    std::vector<std::string> m_context;
};
