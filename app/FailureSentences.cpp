#include "app/FailureSentences.h"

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
        case ErrorCode::JobFault:
            return MadeSentence(wxTRANSLATE("The program failed while updating the %1$s (%2$s).\n"
                                            "Turn the Robot Brain off and on again, then try again."),
                                StepDeviceSentence(type, port), error.Detail());
        default: break;
    }
    for (const DeviceSentence& sentence : kDeviceSentences)
        if (sentence.code == error.Code()) return MadeSentence(sentence.pattern, StepDeviceSentence(type, port));
    return kUnexplainedFailureText;
}
