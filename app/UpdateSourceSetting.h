#pragma once
// The update source the program uses, and the user's choice of it. The environment
// variable OKTU_MANIFEST_URL wins over everything (for tests and one-off runs); then the
// setting "UpdateSource", from the user's file or else the machine-wide one; then the
// build's official server.

#include <string>

#include "store/ManifestLocation.h"

namespace Settings {
// "official", a web address (http or https) of a manifest, or the absolute path of a
// mirror folder.
inline constexpr const char* kUpdateSource = "UpdateSource";
inline constexpr const char* kOfficialSource = "official";
// No source at all: the program never looks for new firmware (a station kept offline).
inline constexpr const char* kNoSource = "none";
// Whether the program checks for new firmware when it starts (default on).
inline constexpr const char* kCheckAtStart = "CheckForFirmwareAtStart";
}  // namespace Settings

// What chose the source in use.
enum class UpdateSourceOrigin { Environment, UserSetting, MachineWideSetting, Build };
struct UpdateSourceInUse {
    std::string text;  // as written where it was chosen; empty for no source
    UpdateSourceOrigin origin = UpdateSourceOrigin::Build;
};
UpdateSourceInUse CurrentUpdateSource();

// The source of the next check.
UpdateSource EffectiveUpdateSource();
// False when no source is set anywhere: there is nothing to check.
bool HasUpdateSource();
// The same, with a log line naming the source and what chose it.
UpdateSource UpdateSourceForCheck();
// The setting as written ("official" when neither file has it).
std::string ChosenUpdateSource();
bool CheckAtStart();
// Why path is not a folder the program may read firmware from (a sentence made with
// MadeSentence, naming the folder); empty when it is.
std::string FolderSourceProblem(const std::string& path);
// Why text is not a web address the program may read a manifest from; empty when it is.
std::string WebAddressProblem(const std::string& text);
