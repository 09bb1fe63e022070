#include "app/FailureSentences.h"

#include <cstdio>

#include "app/BrainLink.h"
#include "app/BrainUpdateSteps.h"
#include "app/ShownText.h"
#include "app/UpdateSession.h"

namespace {

// Sentences naming the device (%s) that failed.
struct DeviceSentence {
    ErrorCode code;
    const char* pattern;
};

// The text boot loader of a controller or port device went quiet in the middle of its write.
const char* const kStoppedDuringWriteText =
    wxTRANSLATE("The %s stopped answering while its firmware was written.\n"
                "Check its cable, turn the Robot Brain off and on, then update it again.");
// A request on USB went unanswered or failed.
const char* const kStoppedAnsweringText =
    wxTRANSLATE("The %s stopped answering during the update.\n"
                "Check the USB cable, turn the Robot Brain off and on, then update it again.");

const DeviceSentence kDeviceSentences[] = {
    {ErrorCode::BootLoaderNotSeen,
     wxTRANSLATE("The %s did not switch to its update mode in time, so nothing was written.\n"
                 "Unplug it, turn it off and on, plug it back in, then try again.")},
    {ErrorCode::DeviceGone,
     wxTRANSLATE("The %s was disconnected while its firmware was written, so it may not start.\n"
                 "Plug it back in and update it again.")},
    {ErrorCode::BootLoaderSilent,
     wxTRANSLATE("The boot loader of the %s did not answer, so nothing was written.\n"
                 "Check its cable, turn the Robot Brain off and on, then try again.")},
    {ErrorCode::Refused,
     wxTRANSLATE("The %s refused to take new firmware, so nothing was written.\n"
                 "Check that the right device is on its port, turn the Robot Brain off and on, then try again.")},
    {ErrorCode::EraseFailed,
     wxTRANSLATE("The %s did not confirm that its old firmware was erased.\n"
                 "Turn the Robot Brain off and on, then update it again.")},
    {ErrorCode::ChecksumMismatch,
     wxTRANSLATE("The %s received the firmware damaged (a checksum did not match).\n"
                 "Check its cable, then update it again.")},
    {ErrorCode::NoChecksum, kStoppedDuringWriteText},
    {ErrorCode::NoAcknowledgement, kStoppedDuringWriteText},
    {ErrorCode::DeviceReportedError,
     wxTRANSLATE("The %s reported an error while its firmware was written.\n"
                 "Turn the Robot Brain off and on, then update it again. If this happens again, contact support.")},
    {ErrorCode::NoAnswer, kStoppedAnsweringText},
    {ErrorCode::TransferFailed, kStoppedAnsweringText},
    {ErrorCode::CannotVerify, kStoppedAnsweringText},
    {ErrorCode::BadReply,
     wxTRANSLATE("The Robot Brain did not answer as expected while the %s was updated.\n"
                 "Check the USB cable, turn the Robot Brain off and on, then try again.")},
    {ErrorCode::CommandNotSent,
     wxTRANSLATE("The Robot Brain could not be reached while the %s was updated.\n"
                 "Check the USB cable, turn the Robot Brain off and on, then try again.")},
};

bool WasDoing(const Error& error, const char* step) {
    for (const std::string& doing : error.Context())
        if (doing == step) return true;
    return false;
}

// Before the erase the brain still has its old firmware and starts it when turned off and on.
bool BeforeTheErase(const Error& error) {
    for (const char* step :
         {kOpeningBootLoaderStep, kCheckingTransferSizeStep, kReadingLayoutStep, kCheckingBeforeEraseStep})
        if (WasDoing(error, step)) return true;
    return false;
}

// The causes that only the brain's DFU boot loader gives; "" for any other.
std::string BootLoaderSentence(const Error& error) {
    // Any cause, once the image is whole in the flash: only its check is missing.
    if (WasDoing(error, kReadingBackStep))
        return wxTRANSLATE("The firmware was written but could not be read back to check it, so it is not known "
                           "whether it arrived whole.\n"
                           "If the Robot Brain does not start normally, turn it off and on, then update it again.");
    const bool unerased = BeforeTheErase(error);
    switch (error.Code()) {
        case ErrorCode::BootLoaderBusy:
            return unerased ? wxTRANSLATE("The Robot Brain's boot loader stays busy and does not take new firmware, so "
                                          "nothing was erased.\n"
                                          "Turn the Robot Brain off and on: it starts with its old firmware. Then try "
                                          "again.")
                            : wxTRANSLATE("The Robot Brain's boot loader stayed busy while its firmware was written, so "
                                          "the Robot Brain may not start.\n"
                                          "Turn it off and on, then update it again.");
        case ErrorCode::MalformedAnswer:
            return unerased ? wxTRANSLATE("The Robot Brain's boot loader gave answers that could not be understood, so "
                                          "nothing was erased.\n"
                                          "Turn the Robot Brain off and on: it starts with its old firmware. If this "
                                          "happens again, contact support.")
                            : wxTRANSLATE("The Robot Brain's boot loader gave answers that could not be understood while "
                                          "its firmware was written, so the Robot Brain may not start.\n"
                                          "Turn it off and on, then update it again. If this happens again, contact "
                                          "support.");
        case ErrorCode::TransferSizeUnusable:
            // TRANSLATORS: %lu is the transfer size (bytes at a time) the boot loader reported.
            return MadeSentence(wxTRANSLATE("The Robot Brain's boot loader reports a transfer size of %lu, too small "
                                            "to carry firmware, so nothing was erased.\n"
                                            "Turn the Robot Brain off and on: it starts with its old firmware. If this "
                                            "happens again, contact support."),
                                error.Reported());
        default: return "";
    }
}

bool IsStoreRefusal(ErrorCode code) {
    switch (code) {
        case ErrorCode::StoreFull:
        case ErrorCode::StoreReadOnly:
        case ErrorCode::StoreLocked:
        case ErrorCode::StoreRemoved:
        case ErrorCode::StoreFailed: return true;
        default: return false;
    }
}

}  // namespace

std::string StoreRefusalCause(const Error& refusal) {
    switch (refusal.Code()) {
        case ErrorCode::StoreFull: return wxTRANSLATE("the disk is full");
        case ErrorCode::StoreReadOnly: return wxTRANSLATE("the data folder is read-only");
        case ErrorCode::StoreLocked: return wxTRANSLATE("Firmware.db is locked by another program");
        case ErrorCode::StoreRemoved: return wxTRANSLATE("Firmware.db was removed");
        default: return MadeSentence(wxTRANSLATE("Firmware.db cannot be written: %s"), refusal.Detail());
    }
}

std::string StoreRefusalAdvice(const Error& refusal) {
    switch (refusal.Code()) {
        case ErrorCode::StoreFull: return wxTRANSLATE("Free some space, then try again.");
        case ErrorCode::StoreReadOnly: return wxTRANSLATE("Make the data folder writable, then try again.");
        case ErrorCode::StoreLocked: return wxTRANSLATE("Close the other program, then try again.");
        default: return wxTRANSLATE("Check the data folder, then try again.");
    }
}

std::string RunEndNotRecordedSentence(const Error& refusal) {
    return MadeSentence(wxTRANSLATE("The update history cannot be saved (%s): it does not show how these updates "
                                    "ended."),
                        StoreRefusalCause(refusal));
}

std::string RobotNotRecordedSentence(const Error& refusal) {
    return MadeSentence(wxTRANSLATE("The update history cannot be saved (%s): the robot connected now was not "
                                    "recorded."),
                        StoreRefusalCause(refusal));
}

std::string FailureSentence(int type, int port, const Error& error) {
    if (IsStoreRefusal(error.Code()))
        return MadeSentence(wxTRANSLATE("The update history cannot be saved (%1$s): nothing was written. %2$s"),
                            StoreRefusalCause(error), StoreRefusalAdvice(error));
    if (type == BRAIN) {
        const std::string sentence = BootLoaderSentence(error);
        if (!sentence.empty()) return sentence;
    }
    switch (error.Code()) {
        case ErrorCode::ImageRefused: return RefusedImageText(type, error.Detail());
        case ErrorCode::ImageDoesNotFit:
            return MadeSentence(wxTRANSLATE("The Robot Brain's boot loader cannot take this firmware: %s.\n"
                                            "The Robot Brain was not changed and restarts with its old firmware."),
                                error.Detail());
        case ErrorCode::SeveralBrains: return kSeveralDfuBrainsText;
        case ErrorCode::VerifyFailed: return kBrainNotVerifiedText;
        case ErrorCode::AccessDenied: return kDfuPermissionProblemText;
        case ErrorCode::WorkerBusy: return kWorkerBusyText;
        default: break;
    }
    for (const DeviceSentence& sentence : kDeviceSentences)
        if (sentence.code == error.Code()) return MadeSentence(sentence.pattern, StepDeviceSentence(type, port));
    return kUnexplainedFailureText;
}

// The brain link worker's reports outside an update.

namespace {

struct FactoryJobTexts {
    const char* name;  // in the log line of a failure
    const char* success;
    const char* failure;
};

// In the order of FactoryJob.
const FactoryJobTexts kFactoryJobTexts[] = {
    {"Set Serial Number", wxTRANSLATE("Serial number was set successfully!"),
     wxTRANSLATE("Setting the serial number failed.")},
    {"Erase Catalog", wxTRANSLATE("Erasing the catalog data was successful!"),
     wxTRANSLATE("Erasing the catalog data failed.")},
    {"Erase EEPROM", wxTRANSLATE("EEPROM was successfully erased!"),
     wxTRANSLATE("Erasing EEPROM failed.")},
    {"Write Default EEPROM",
     wxTRANSLATE("Default EEPROM Config was successfully written and verified."),
     wxTRANSLATE("Writing Default EEPROM config failed.")},
};

static_assert(sizeof(kFactoryJobTexts) / sizeof(kFactoryJobTexts[0]) ==
                  static_cast<size_t>(FactoryJob::WriteDefaultEeprom) + 1,
              "texts for every factory job");

const FactoryJobTexts& TextsOf(FactoryJob job) { return kFactoryJobTexts[static_cast<size_t>(job)]; }

}  // namespace

std::string UnusableBrainSentence(const Error& why) {
    switch (why.Code()) {
        case ErrorCode::AccessDenied:
            return WasDoing(why, kOpeningBootLoaderStep) ? kDfuPermissionProblemText : kPermissionProblemText;
        case ErrorCode::PortInUse: return kPortBusyText;
        default: return kConnectionProblemText;
    }
}

std::string FactoryJobSentence(FactoryJob job, const Error& result) {
    if (result.Ok()) return TextsOf(job).success;
    // Written, but what was read back is not the default configuration.
    if (job == FactoryJob::WriteDefaultEeprom && result.Code() == ErrorCode::VerifyFailed)
        return wxTRANSLATE("Default EEPROM Config was written but failed validation.");
    return TextsOf(job).failure;
}

std::string FactoryJobFailureLine(FactoryJob job, const Error& failure) {
    return std::string(TextsOf(job).name) + " failed: " + failure.Text();
}

// Why an image is not fit for its device.

namespace {

std::string Hex(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%04lX", value);
    return text;
}

std::string ImageFaultReason(const ImageFault& fault) {
    switch (fault.kind) {
        case ImageFaultKind::None: break;
        case ImageFaultKind::TooShort:
            return MadeSentence(wxTRANSLATE("it is only %lu bytes long, too short to start with a vector table"),
                                fault.size);
        case ImageFaultKind::StackOutsideRam:
            return MadeSentence(wxTRANSLATE("its initial stack pointer 0x%1$08lX does not lie in the Robot Brain's RAM "
                                            "(0x%2$08lX to 0x%3$08lX, word aligned)"),
                                fault.value, fault.first, fault.last);
        case ImageFaultKind::ResetHandlerEven:
            return MadeSentence(wxTRANSLATE("its reset handler 0x%08lX is not a Thumb address (odd)"), fault.value);
        case ImageFaultKind::ResetOutsideImage:
            return MadeSentence(wxTRANSLATE("its reset handler 0x%1$08lX lies outside the image (0x%2$08lX to 0x%3$08lX)"),
                                fault.value, fault.first, fault.last);
        case ImageFaultKind::AreaElsewhere:
            return MadeSentence(wxTRANSLATE("its application area starts at %1$s, not at %2$s"), Hex(fault.value),
                                Hex(fault.first));
        case ImageFaultKind::TooLargeForArea:
            return MadeSentence(wxTRANSLATE("%1$lu bytes do not fit between %2$s and %3$s"), fault.size,
                                Hex(fault.first), Hex(fault.last));
        case ImageFaultKind::NoDataBytes: return wxTRANSLATE("the file holds no data bytes");
        case ImageFaultKind::BadAddressLine: return wxTRANSLATE("the address line must be \"@\" and 1 to 8 hex digits");
        case ImageFaultKind::AddressTooHigh:
            return MadeSentence(wxTRANSLATE("the address %1$s lies above %2$s, the device's last address"),
                                Hex(fault.value), Hex(fault.last));
        case ImageFaultKind::DataBeforeAddress: return wxTRANSLATE("data before the first address line");
        case ImageFaultKind::NotAByte:
            return MadeSentence(wxTRANSLATE("%s is not a byte of two hex digits"), fault.token);
        case ImageFaultKind::DataPastEnd:
            return MadeSentence(wxTRANSLATE("the data go past %s, the device's last address"), Hex(fault.last));
        case ImageFaultKind::Overlap:
            return MadeSentence(wxTRANSLATE("the data at %1$s overlap those from %2$s"), Hex(fault.value),
                                Hex(fault.first));
    }
    return "";
}

}  // namespace

std::string ImageFaultText(const ImageFault& fault) {
    const std::string reason = ImageFaultReason(fault);
    return fault.line > 0 ? MadeSentence(wxTRANSLATE("line %1$d: %2$s"), fault.line, reason) : reason;
}

std::string NotFirmwareSentence(int type) {
    switch (type) {
        case BRAIN:
            return MadeSentence(
                wxTRANSLATE("This is not Robot Brain firmware: it does not look like a firmware file for the brain."));
        case CONTROLLER:
            return MadeSentence(
                wxTRANSLATE("This is not controller firmware: it does not look like a firmware text file."));
        default:
            // TRANSLATORS: %s is a port device, e.g. "Touch LED".
            return MadeSentence(wxTRANSLATE("This is not %s firmware: it does not look like a firmware text file."),
                                GetDeviceDisplayName(type));
    }
}
