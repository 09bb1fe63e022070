#pragma once
// The program's three settings. Each access opens the settings files anew and closes
// them before returning, so every write is on disk at once. A value missing from the
// user's file is looked up in the machine-wide file before the default applies. A user
// file that cannot be read is renamed aside (kept, its name naming the date) and a new one
// is made. Safe from any thread.

#include <functional>
#include <string>

namespace Settings {

inline constexpr const char* kLastEnvironment = "LastEnvironment";
inline constexpr const char* kLogCommData = "LogCommData";
inline constexpr const char* kSupportCode = "SupportCode";
// The folder the last firmware file was picked from.
inline constexpr const char* kLastFirmwareFolder = "LastFirmwareFolder";
// Whether a brain's flash is read back after it was written (default on).
inline constexpr const char* kVerifyBrainWrites = "VerifyBrainWrites";
// How many robots Classroom Mode updates at once, as last chosen there.
inline constexpr const char* kClassroomRobotsAtOnce = "ClassroomRobotsAtOnce";

std::string ReadText(const char* key, const std::string& defaultValue);
void WriteText(const char* key, const std::string& value);
bool ReadBool(const char* key, bool defaultValue);
void WriteBool(const char* key, bool value);
void Delete(const char* key);
// Whether the user's own file holds key (a value from the machine-wide file does not count).
bool UserFileHas(const char* key);

// The environment the window was last left with: "blocko", "scriba" or "other" (any text
// this program did not write counts as "other").
std::string LastEnvironment();

// Looks at the user's file now, so a damaged one is set aside at start rather than at the
// first read of a setting.
void CheckFile();

// Called with the name a damaged settings file was renamed to, once for each such file; one
// set aside while no listener was set goes to the next listener set. Null removes it.
void SetDamageListener(std::function<void(const std::string& keptAs)> listener);

}  // namespace Settings
