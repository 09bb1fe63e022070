#include "app/FailureSentences.h"

#include <wx/datetime.h>

#include <cstdio>

#include "app/BrainLink.h"
#include "app/BrainUpdateSteps.h"
#include "app/DeviceCatalog.h"
#include "app/ShownText.h"
#include "app/UpdateSession.h"
#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/WebDownloader.h"

namespace {

// Sentences naming the device (%s) that failed.
struct DeviceSentence {
    ErrorCode code;
    // Holds exactly one %s, since FailureSentence passes a single argument. wxTRANSLATE only marks
    // the text for translation, so the pattern itself stays English.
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

// Each code has one row, and the search stops at the first match. Codes with the same advice share
// a text: NoAnswer, TransferFailed and CannotVerify all give kStoppedAnsweringText.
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

// Why a file or a firmware list could not be used: the window and the command line name the same
// source and the same cause. Names from outside (paths, folders, servers) are shown with bytes
// that are not UTF-8 escaped as \xNN, never dropped.

namespace {

// Long enough for any real path; a hostile one is cut with a note of its length.
const size_t kShownNameMaxChars = 1000;

std::string FolderListSentence(const ListFailure& failure) {
    const std::string folder = ShownName(failure.where);
    const std::string list = ShownName(failure.where + "/" + failure.listName);
    switch (failure.status) {
        case MANIFEST_FOLDER_MISSING:
            return MadeSentence(wxTRANSLATE("The folder %s does not exist: is the USB stick plugged in, or the network "
                                            "share connected?"),
                                folder);
        case MANIFEST_NOT_FOUND:
            return MadeSentence(wxTRANSLATE("The folder %1$s holds no firmware list (%2$s)."), folder,
                                ShownName(failure.listName));
        case MANIFEST_TOO_LARGE:
            return MadeSentence(wxTRANSLATE("The firmware list %1$s is larger than %2$lu MiB, so it was not read."), list,
                                static_cast<unsigned long>(kManifestMaxBytes >> 20));
        case MANIFEST_NOT_A_FILE:
            switch (failure.fileProblem) {
                case FileProblem::Folder:
                    return MadeSentence(wxTRANSLATE("The firmware list %s is a folder, not a file."), list);
                case FileProblem::Fifo:
                    return MadeSentence(wxTRANSLATE("The firmware list %s is a FIFO (named pipe), not a file."), list);
                case FileProblem::DeviceNode:
                    return MadeSentence(wxTRANSLATE("The firmware list %s is a device node, not a file."), list);
                default: return MadeSentence(wxTRANSLATE("The firmware list %s is not a regular file."), list);
            }
        case MANIFEST_NOT_FIRMWARE_LIST:
            return MadeSentence(wxTRANSLATE("The file %s is not a firmware list."), list);
        default:
            return MadeSentence(wxTRANSLATE("The firmware list %1$s could not be read: %2$s."), list, failure.reason);
    }
}

std::string ServerListSentence(const ListFailure& failure) {
    const std::string server = ShownName(failure.where);
    switch (failure.status) {
        case MANIFEST_HTTP_ERROR:
            return MadeSentence(wxTRANSLATE("The update server %1$s answered with an error (HTTP status %2$ld)."), server,
                                failure.httpStatus);
        case MANIFEST_NOT_FOUND:
            return MadeSentence(wxTRANSLATE("The update server %s has no firmware list at the address this program "
                                            "uses (HTTP status 404)."),
                                server);
        case MANIFEST_NOT_FIRMWARE_LIST:
            return MadeSentence(wxTRANSLATE("The answer from the update server %s is not a firmware list: a network "
                                            "that asks you to sign in first (a login page) causes this."),
                                server);
        case MANIFEST_TOO_SLOW:
            return MadeSentence(wxTRANSLATE("The update server %s sent its answer too slowly, so the check was given up."),
                                server);
        case MANIFEST_TOO_LARGE:
            return MadeSentence(wxTRANSLATE("The firmware list from the update server %1$s is larger than %2$lu MiB, so "
                                            "it was not read."),
                                server, static_cast<unsigned long>(kManifestMaxBytes >> 20));
        case MANIFEST_CERTIFICATE_NOT_TRUSTED:
            return MadeSentence(wxTRANSLATE("The certificate of the update server %s is not trusted by this computer. A "
                                            "school network that inspects secure connections may need its certificate "
                                            "authority installed on this computer: ask the person who looks after the "
                                            "network."),
                                server);
        default: return MadeSentence(wxTRANSLATE("The update server %s could not be reached."), server);
    }
}

// A time of signing as the user's clock reads it.
std::string SigningTime(long long seconds) {
    return wxDateTime(static_cast<time_t>(seconds)).Format("%Y-%m-%d %H:%M").utf8_string();
}

// Why a signed source's list was refused; empty for a failure of another kind.
std::string SignatureSentence(const ListFailure& failure) {
    const std::string where = ShownName(failure.where);
    switch (failure.status) {
        case MANIFEST_KEY_UNUSABLE:
            return MadeSentence(wxTRANSLATE("The key set for the update source %s is not a minisign public key, so "
                                            "nothing was read from the source. Set the key again with the source."),
                                where);
        case MANIFEST_SIGNATURE_MISSING:
            return MadeSentence(wxTRANSLATE("The firmware list from %1$s is not signed, but this computer takes only "
                                            "lists signed by key %2$s. Ask whoever prepared the source to sign it."),
                                where, failure.keyId);
        case MANIFEST_SIGNED_BY_OTHER_KEY:
            return MadeSentence(wxTRANSLATE("The firmware list from %1$s is signed by key %2$s, but this computer "
                                            "takes only lists signed by key %3$s. Use the copy prepared for this "
                                            "computer, or set the source's key again."),
                                where, ShownName(failure.signerKeyId), failure.keyId);
        case MANIFEST_SIGNATURE_BAD:
            return MadeSentence(wxTRANSLATE("The firmware list from %s does not match its signature: it was changed "
                                            "after it was signed. Nothing from it was used; save the firmware into "
                                            "the source again, or tell whoever prepared it."),
                                where);
        case MANIFEST_SIGNATURE_LEGACY:
            return MadeSentence(wxTRANSLATE("The firmware list from %s carries minisign's legacy signature, which "
                                            "this program does not take. Sign it again with a current minisign "
                                            "(minisign -Sm, without -l)."),
                                where);
        case MANIFEST_SIGNATURE_UNREADABLE:
            return MadeSentence(wxTRANSLATE("The signature beside the firmware list from %s could not be read as a "
                                            "minisign signature. Sign the list again, or save the firmware into the "
                                            "source again."),
                                where);
        case MANIFEST_SIGNATURE_NO_TIME:
            return MadeSentence(wxTRANSLATE("The signature of the firmware list from %s gives no signing time "
                                            "(timestamp:) or a date that cannot be read, so this computer cannot "
                                            "tell whether the list is older than the one it has. Sign it again with "
                                            "minisign's own trusted comment."),
                                where);
        case MANIFEST_OLDER:
            return MadeSentence(wxTRANSLATE("This firmware list is older than the one this computer already has "
                                            "(signed %1$s; the one here was signed %2$s), so it was not used: an old "
                                            "list could bring back firmware with known faults. Use a newer copy of "
                                            "%3$s."),
                                SigningTime(failure.signedAt), SigningTime(failure.keptSignedAt), where);
        case MANIFEST_EXPIRED:
            return MadeSentence(wxTRANSLATE("The firmware list from the update server %1$s expired on %2$s, so it was "
                                            "not used: the server may not be kept up to date. Try again later, or "
                                            "tell the person who looks after the server."),
                                where, ShownName(failure.date));
        default: return "";
    }
}

}  // namespace

std::string ExpiredListSentence(const std::string& folder, const std::string& date) {
    return MadeSentence(wxTRANSLATE("The firmware list in the folder %1$s expired on %2$s. It was used all the same, "
                                    "as a USB stick kept offline may be old on purpose; ask for a newer copy."),
                        ShownName(folder), ShownName(date));
}

std::string NotAsSignedSentence(const std::string& devices) {
    return MadeSentence(wxTRANSLATE("The firmware for %s is not the one the signed list names (its bytes or its "
                                    "size differ), so it was not stored."),
                        devices);
}

std::string ShownName(const std::string& name) { return EscapeOutsideText(name, kShownNameMaxChars); }

std::string FileProblemSentence(const FileReadResult& result, const std::string& path) {
    const std::string name = ShownName(path);
    switch (result.problem) {
        case FileProblem::None: break;
        case FileProblem::Missing:
            return MadeSentence(wxTRANSLATE("The file %s does not exist."), name);
        case FileProblem::Unreadable:
            return MadeSentence(wxTRANSLATE("The file %1$s could not be read: %2$s."), name, result.reason);
        case FileProblem::Folder:
            return MadeSentence(wxTRANSLATE("%s is a folder, not a firmware file."), name);
        case FileProblem::Fifo:
            return MadeSentence(wxTRANSLATE("%s is a FIFO (named pipe), not a firmware file."), name);
        case FileProblem::DeviceNode:
            return MadeSentence(wxTRANSLATE("%s is a device node, not a firmware file."), name);
        case FileProblem::OtherKind:
            return MadeSentence(wxTRANSLATE("%s is not a regular file, so it is not a firmware file."), name);
        case FileProblem::TooLarge:
            return MadeSentence(wxTRANSLATE("The file %1$s is too large to be firmware (more than %2$lu MiB)."), name,
                                static_cast<unsigned long>(kImageMaxBytes >> 20));
        case FileProblem::Changed:
            return MadeSentence(wxTRANSLATE("The file %s changed while it was read."), name);
    }
    return "";
}

std::string ListFailureSentence(const ListFailure& failure) {
    const std::string signature = SignatureSentence(failure);
    if (!signature.empty()) return signature;
    if (failure.status == MANIFEST_NO_USABLE_LINE)
        return MadeSentence(wxTRANSLATE("The firmware list from %1$s has no usable line: %2$d refused, the first (line "
                                        "%3$d) because %4$s."),
                            ShownName(failure.where), failure.refusedLines, failure.firstRefusedLine, failure.reason);
    return failure.fromFolder ? FolderListSentence(failure) : ServerListSentence(failure);
}

std::string FailedDownloadSentence(const FailedDownload& image, const UpdateSource& source) {
    const int type = GetDeviceType(image.deviceType);
    const std::string device = type == DEVICE_NONE ? ShownName(image.deviceType) : GetDeviceDisplayName(type);
    if (image.notSaved.Failed())
        return MadeSentence(wxTRANSLATE("The new firmware for the %1$s (%2$s) could not be saved (%3$s). %4$s"), device,
                            ShownName(image.version), StoreRefusalCause(image.notSaved),
                            StoreRefusalAdvice(image.notSaved));
    // A mirror folder is named as a folder, as the window names it.
    if (source.kind == UpdateSource::Kind::Folder)
        return MadeSentence(wxTRANSLATE("The firmware for %1$s could not be read from the folder %2$s.\n"
                                        "The log names the missing files; save the firmware into the folder again."),
                            device, ShownName(source.folder));
    return MadeSentence(wxTRANSLATE("The firmware for %s could not be downloaded."), device);
}

// Why the firmware could not be saved into a folder for other computers.

std::string MirrorExportFailureText(const Error& error) {
    switch (error.Code()) {
        case ErrorCode::NoFolderNamed: return wxTRANSLATE("no folder was named");
        case ErrorCode::NothingDownloaded: return wxTRANSLATE("no firmware has been downloaded yet");
        case ErrorCode::NoSignedListKept:
            return MadeSentence(wxTRANSLATE("no firmware list signed by key %s has been accepted yet: check for new "
                                            "firmware first"),
                                error.Part(0));
        case ErrorCode::ImageUnreadable:
            return MadeSentence(wxTRANSLATE("the image of %1$s for %2$s cannot be read"), error.Part(0), error.Part(1));
        case ErrorCode::FolderNotCreated:
            return MadeSentence(wxTRANSLATE("cannot create the folder %1$s: %2$s"), error.Part(0), error.Detail());
        case ErrorCode::FileNotCreated:
            return MadeSentence(wxTRANSLATE("cannot create %1$s: %2$s"), error.Part(0), error.Detail());
        case ErrorCode::FileNotWritten:
            return MadeSentence(wxTRANSLATE("cannot write %1$s: %2$s"), error.Part(0), error.Detail());
        case ErrorCode::FileNotRenamed:
            return MadeSentence(wxTRANSLATE("cannot rename %1$s: %2$s"), error.Part(0), error.Detail());
        default: return wxTRANSLATE("the store of downloaded firmware cannot be read");
    }
}

// What store/ writes and gives in English: the update history's words and sentence (a row's
// result and reason, a robot's state), and the reasons it gives for a refused list line, image
// or file, which the window and the command line show through ShownText.

namespace {

const char* const kStoreWords[] = {
    wxTRANSLATE("succeeded"),
    wxTRANSLATE("failed"),
    wxTRANSLATE("not started"),
    wxTRANSLATE("stopped"),
    wxTRANSLATE("unconfirmed"),
    wxTRANSLATE("running"),
    wxTRANSLATE("interrupted"),
    wxTRANSLATE("The program ended while the device was being written: it may be without working firmware."),
    wxTRANSLATE("needs a second look"),
    wxTRANSLATE("not brought current (seen needing an update)"),
    wxTRANSLATE("up to date when last seen"),
    wxTRANSLATE("last update succeeded"),
    // Why a list line or its image is refused.
    wxTRANSLATE("it names a device type or environment this program does not know"),
    wxTRANSLATE("the line holds a control character"),
    wxTRANSLATE("the signed list gives no SHA-256 and size for its image"),
    wxTRANSLATE("its address is not a URL"),
    wxTRANSLATE("only http and https addresses are used"),
    wxTRANSLATE("it names no file"),
    wxTRANSLATE("a mirror names its files relative to its folder"),
    wxTRANSLATE("the name leaves the mirror folder"),
    wxTRANSLATE("the name leads out of the mirror folder"),
    wxTRANSLATE("the mirror folder does not exist"),
    wxTRANSLATE("the image it names is a folder"),
    wxTRANSLATE("the image it names is a FIFO (named pipe)"),
    wxTRANSLATE("the image it names is a device node"),
    wxTRANSLATE("the image it names is not a regular file"),
    // Why downloaded firmware cannot be saved in Firmware.db.
    wxTRANSLATE("the file is locked by another program"),
    wxTRANSLATE("the file is read-only"),
};

}  // namespace

wxString ShownStoreText(const std::string& english) {
    for (const char* word : kStoreWords)
        if (english == word) return wxGetTranslation(word);
    // A failure's sentence, made this run or kept from an earlier one.
    return ShownText(wxString::FromUTF8(english));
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
