#pragma once
// Why an update failed, in the user's words, with what to do about it: one table from the
// cause of the failure to its sentence, for the summary, the history, the command line and
// the log alike. Made with MadeSentence: English where it is kept, the user's language where
// it is shown (ShownText).

#include <string>

#include <wx/translation.h>

#include "lib/error/Error.h"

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
                "The program's udev rule (70-oktu-kip-robot-brain.rules) is missing:\n"
                "reinstall the program, or ask an administrator to install the rule,\n"
                "then unplug the Robot Brain and plug it back in.");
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
// controller). Never empty: a cause without a sentence of its own gets the general one.
std::string FailureSentence(int type, int port, const Error& error);
