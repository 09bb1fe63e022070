#include "app/ProblemSentences.h"

#include <wx/datetime.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "store/MirrorFolder.h"
#include "store/OutsideText.h"
#include "store/WebDownloader.h"

namespace {

// Long enough for any real path; a hostile one is cut with a note of its length.
const size_t kShownNameMaxChars = 1000;

// Expects MANIFEST_NO_USABLE_LINE to have been handled by the caller: here it would fall to the
// default and claim that the list could not be read.
std::string FolderListSentence(const ListFailure& failure) {
    const std::string folder = ShownName(failure.where);
    // Joined before it is escaped, so the length limit applies to the whole path and not to each
    // half.
    const std::string list = ShownName(failure.where + "/" + failure.listName);
    switch (failure.status) {
        case MANIFEST_FOLDER_MISSING:
            return MadeSentence(wxTRANSLATE("The folder %s does not exist: is the USB stick plugged in, or the network "
                                            "share connected?"),
                                folder);
        // Unlike the case above, the folder itself was found. It is already named in the sentence,
        // so the list appears by its bare name.
        case MANIFEST_NOT_FOUND:
            // Numbered arguments let a translation swap the folder and the list name; a sentence
            // with a single %s has no order to change.
            return MadeSentence(wxTRANSLATE("The folder %1$s holds no firmware list (%2$s)."), folder,
                                ShownName(failure.listName));
        case MANIFEST_TOO_LARGE:
            // Shifting by 20 divides by 1048576 and drops any remainder: 8388608 bytes would show
            // as 8 MiB. The cast makes the argument match %lu whatever type the constant has.
            return MadeSentence(wxTRANSLATE("The firmware list %1$s is larger than %2$lu MiB, so it was not read."), list,
                                static_cast<unsigned long>(kManifestMaxBytes >> 20));
        case MANIFEST_NOT_A_FILE:
            // The status says only that the path is no regular file; fileProblem tells which kind
            // it is, and kinds without a wording of their own share the default.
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

// The same statuses as for a folder can need other words here: not found means that the server
// answered 404, and a list of the wrong kind is often a login page.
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
        // Also takes the statuses that have no case above. The sentence names the server alone and
        // does not use failure.reason.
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
        // Listed although it does nothing: with every problem named and no default, a compiler can
        // warn when a new FileProblem has no sentence.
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
    // Reached for FileProblem::None, so an empty result means there is no problem to tell.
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
