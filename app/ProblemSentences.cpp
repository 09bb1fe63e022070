#include "app/ProblemSentences.h"

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/WebDownloader.h"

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

}  // namespace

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
