#pragma once
// Every sentence that tells the user why something failed, with what to do about it: one table
// from the cause (the error's code and context, a firmware list's or a file's problem) to its
// sentence, for the summary, the history, the window, the command line and the log alike. Made
// with MadeSentence: English where it is kept, the user's language where it is shown
// (ShownText).

#include <string>

#include <wx/string.h>
#include <wx/translation.h>

#include "app/BrainLinkReports.h"
#include "app/ImageFault.h"
#include "lib/error/Error.h"
#include "store/ListFailure.h"
#include "store/ManifestLocation.h"
#include "store/RegularFile.h"
#include "store/WebUpdateReceiver.h"

// Which brain would be written cannot be told apart when several wait in DFU mode.
inline constexpr const char* kSeveralDfuBrainsText =
    wxTRANSLATE("More than one Robot Brain is waiting for new firmware: unplug all but one and try again.");
inline constexpr const char* kBrainNotVerifiedText =
    wxTRANSLATE("The Robot Brain's firmware could not be verified: what was read back from its flash\n"
                "differs from the firmware that was written. Turn the Robot Brain off and on,\n"
                "then update it again. If this happens again, contact support.");
// When the brain's DFU boot loader is there but this user may not open it.
inline constexpr const char* kDfuPermissionProblemText =
    wxTRANSLATE("The Robot Brain is waiting for new firmware, but this user is not allowed to use it.\n"
                "Over SSH or as a service, the user must be in the group plugdev:\n"
                "sudo adduser USER plugdev, then log in again. Otherwise the program's\n"
                "udev rule (70-oktu-kip-robot-brain.rules) is missing: reinstall the program.\n"
                "Then unplug the Robot Brain and plug it back in.");
// Which brain to work with cannot be told when several are connected.
inline constexpr const char* kSeveralBrainsText =
    wxTRANSLATE("More than one Robot Brain is connected to this computer. Unplug all except one and try again.");
// A brain port answered, but with short, wrong or endless bytes: it is there, it is not understood.
inline constexpr const char* kBrainNotUnderstoodText =
    wxTRANSLATE("A Robot Brain is connected, but its answers could not be understood.\n"
                "Unplug it, turn it off and on, plug it back in, then try again. If this happens again, contact support.");
// Why a written device is not called updated when another brain was on USB after its write:
// what was seen then may have been the other robot's.
inline constexpr const char* kOtherRobotAfterWriteText =
    wxTRANSLATE("Written, but another robot was connected before the %s was seen running its new firmware: "
                "connect only this robot and check its version");
inline constexpr const char* kWorkerBusyText =
    wxTRANSLATE("The Robot Brain is busy with another task, so the update could not start.\n"
                "Please try again when it has finished.");

// The sentence for the failed update of the device of type on port (0 for the brain and the
// controller). Never empty: a cause without a sentence of its own gets the general one. A
// refusal of the store (a history row that could not be written ahead) says that nothing
// was written.
std::string FailureSentence(int type, int port, const Error& error);

// Why the store refused a write, as a part of a sentence: "the disk is full".
std::string StoreRefusalCause(const Error& refusal);
// What to do about it: "Free some space, then try again."
std::string StoreRefusalAdvice(const Error& refusal);
// The end of a run's updates could not be written into the history.
std::string RunEndNotRecordedSentence(const Error& refusal);
// A robot a scan found could not be written into the record of robots seen.
std::string RobotNotRecordedSentence(const Error& refusal);
// Firmware.db was removed or replaced while the program ran, and was opened again.
inline constexpr const char* kStoreReopenedText =
    wxTRANSLATE("The store of downloaded firmware (Firmware.db) was removed or replaced while the program was "
                "running.\nThe program now uses the file found in its place (a new, empty one if there was none), "
                "and the update history goes on there.");

// Why a file or a firmware list could not be used, shared by the window and the command line.

// A name from the file system or a server, as a sentence shows it.
std::string ShownName(const std::string& name);

// Why the file at path (a firmware file the user named) cannot be used.
std::string FileProblemSentence(const FileReadResult& result, const std::string& path);

// Why a check for new versions got no usable firmware list: its source and the cause.
std::string ListFailureSentence(const ListFailure& failure);
// A mirror folder's signed list used past its expiry date (YYYY-MM-DD).
std::string ExpiredListSentence(const std::string& folder, const std::string& date);
// Images (devices, named in a list) that are not the ones their signed list names.
std::string NotAsSignedSentence(const std::string& devices);

// Why a check did not bring an image of the list from source into the store: it could not be
// fetched, or the store refused it (a full disk, ...).
std::string FailedDownloadSentence(const FailedDownload& image, const UpdateSource& source);

// Why saving the firmware for other computers stopped, as a part of a sentence: "no firmware
// has been downloaded yet".
std::string MirrorExportFailureText(const Error& error);

// What store/ writes and gives in English (the update history's result, reason and robot
// state; the reason of a refused list line, image or file), as the user reads it.
wxString ShownStoreText(const std::string& english);

// The brain link worker's reports outside an update.

inline constexpr const char* kConnectionProblemText =
    wxTRANSLATE("There was a problem connecting to the Robot Brain.\n"
                "First make sure no other programs are connected to it, then\n"
                "unplug it and plug it back in to try again.");
// When the brain's port exists but this user may not open it.
inline constexpr const char* kPermissionProblemText =
    wxTRANSLATE("The Robot Brain is connected, but this user is not allowed to use it.\n"
                "Over SSH or as a service, the user must be in the group plugdev:\n"
                "sudo adduser USER plugdev, then log in again. Otherwise the program's\n"
                "udev rule (70-oktu-kip-robot-brain.rules) is missing: reinstall the program.\n"
                "Then unplug the Robot Brain and plug it back in.");
// When another program holds the brain's port.
inline constexpr const char* kPortBusyText =
    wxTRANSLATE("The Robot Brain is in use by another program.\n"
                "Close the other program, then unplug the Robot Brain\n"
                "and plug it back in to try again.");

// Why a connected brain cannot be used (BrainLinkReports::ReportUnusableBrain), with what to do.
std::string UnusableBrainSentence(const Error& why);
// How a factory job ended, for the user.
std::string FactoryJobSentence(FactoryJob job, const Error& result);
// The log line of a factory job's failure: "Set Serial Number failed: ...".
std::string FactoryJobFailureLine(FactoryJob job, const Error& failure);

// Why an image is not fit for its device: "line 3: \"zz\" is not a byte of two hex digits".
std::string ImageFaultText(const ImageFault& fault);
// A file the user chose does not look like firmware for the device of type.
std::string NotFirmwareSentence(int type);
