#include "app/UpdateImageLoad.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "app/BrainLink.h"
#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "app/SourceKeys.h"
#include "app/UpdateSourceSetting.h"
#include "store/FirmwareStore.h"
#include "store/ImageOrigin.h"
#include "store/OutsideText.h"
#include "store/RegularFile.h"
#include "store/Sha256.h"
#include "store/WebDownloader.h"

namespace {

// wxTRANSLATE only marks the text, which stays English here; ShownText looks it up by its exact
// wording, line breaks included.
const char kNoFirmwareText[] = wxTRANSLATE(
    "No firmware is currently available for this device type.\n"
    "Use the Update->Check for New Versions menu option\n"
    "to see if new firmware is available.");
const char kStoreBusyText[] = wxTRANSLATE(
    "The store of downloaded firmware is in use by another program,\n"
    "so the update could not start. Please try again in a moment.");

// Reads the bytes; false (and loaded.problem set when there is something to say) when
// there are none to write.
bool Read(int mode, const std::string& path, FirmwareStore& store, UpdateStep& step, LoadedImage& loaded) {
    if (mode == UPGRADE_FROM_FILE || mode == UPGRADE_FROM_RESTORE_IMAGE) {
        // Opened as what it is: a FIFO or a device node named by mistake never blocks the program.
        const FileReadResult read = ReadRegularFile(path, kImageMaxBytes, loaded.bytes);
        if (read.Ok()) return true;
        wxLogError("Upgrade file %s could not be used: %s", LogText(path), FileProblemLogText(read));
        loaded.problem = MadeSentence(wxTRANSLATE("%s\nNo update was started."), FileProblemSentence(read, path));
        return false;
    }
    if (mode != UPGRADE_FROM_STORE) return false;
    std::string signedBy, origin;
    const int found = store.GetLatestFirmware(GetDeviceTypeName(step.type), store.GetEnvironment(), &step.versionAfter,
                                              loaded.bytes, &signedBy, &origin);
    step.origin = StoredImageSource(origin, step.versionAfter);
    if (found != STORE_OK) {
        loaded.problem = found == STORE_BUSY ? kStoreBusyText : kNoFirmwareText;
        return false;
    }
    // With a key set, only what a list signed by that key named reaches a device: an image
    // stored from an unsigned list, or under another key, waits for a signed check.
    const std::string key = EffectiveUpdateSource().publicKey;
    const std::string keyId = KeyIdOf(key);
    if (key.empty() || (!keyId.empty() && signedBy == keyId)) return true;
    wxLogError("The stored firmware for the %s came from a list %s, the source's key is %s: not written",
               GetDeviceDisplayName(step.type), signedBy.empty() ? std::string("not signed") : "signed by key " + signedBy,
               keyId);
    loaded.problem = MadeSentence(wxTRANSLATE("The stored firmware for the %1$s did not come from a list signed by key "
                                              "%2$s, so it is not written.\nCheck for new firmware first."),
                                  GetDeviceDisplayName(step.type), keyId);
    loaded.bytes.clear();
    return false;
}

}  // namespace

LoadedImage LoadUpdateImage(int mode, const std::string& path, FirmwareStore& store, const BrainLink& worker,
                            UpdateStep& step) {
    LoadedImage loaded;
    if (!Read(mode, path, store, step, loaded)) return loaded;
    // Read has already turned down unknown modes, so anything but the store is one of the two file
    // modes.
    const bool fromFile = mode != UPGRADE_FROM_STORE;
    // Refused here, the user learns which file is wrong and nothing is started at all.
    const std::string problem = worker.ImageProblem(step.type, loaded.bytes.data(), loaded.bytes.size());
    // An empty text means the worker accepts the image.
    if (!problem.empty()) {
        const std::string device = GetDeviceDisplayName(step.type);
        wxLogError("%s was refused: %s",
                   fromFile ? "The firmware file " + path : "The stored firmware for the " + device, problem);
        loaded.problem = fromFile ? MadeSentence(wxTRANSLATE("The firmware file %1$s is not a valid firmware image: "
                                                             "%2$s.\nNothing was written to the %3$s."),
                                                 path, problem, device)
                                  : MadeSentence(wxTRANSLATE("The stored firmware for the %1$s is not a valid firmware "
                                                             "image: %2$s.\nNothing was written to the %3$s."),
                                                 device, problem, device);
        return loaded;
    }
    if (fromFile) {
        // A file has no version from the store, so its name stands in: "/tmp/brain.bin" gives the
        // version "brain.bin" and the origin "file brain.bin".
        step.versionAfter = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
        step.origin = (mode == UPGRADE_FROM_RESTORE_IMAGE ? "restore image " : "file ") + step.versionAfter;
    }
    // Taken from the same bytes in memory that passed the check, not from a second read of the
    // file.
    step.sha256 = Sha256Hex(loaded.bytes);
    // Set last, once the bytes are read and accepted and the step is complete.
    loaded.usable = true;
    return loaded;
}
