#pragma once
// The program's three settings. Each access opens the settings files anew and closes
// them before returning, so every write is on disk at once. A value missing from the
// user's file is looked up in the machine-wide file before the default applies.

#include <string>

namespace Settings {

inline constexpr const char* kLastEnvironment = "LastEnvironment";
inline constexpr const char* kLogCommData = "LogCommData";
inline constexpr const char* kSupportCode = "SupportCode";
// Whether a brain's flash is read back after it was written (default on).
inline constexpr const char* kVerifyBrainWrites = "VerifyBrainWrites";

std::string ReadText(const char* key, const std::string& defaultValue);
void WriteText(const char* key, const std::string& value);
bool ReadBool(const char* key, bool defaultValue);
void WriteBool(const char* key, bool value);
void Delete(const char* key);

}  // namespace Settings
