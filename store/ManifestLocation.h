#pragma once
// Where the manifest is fetched from. The build fixes the URL (the CMake cache variable
// OKTU_MANIFEST_URL, empty when the build has no update source); the environment variable
// of the same name, when set and not empty, replaces it at run time, for a local mirror or
// a test server.

#include <string>

inline constexpr const char* kManifestUrlVariable = "OKTU_MANIFEST_URL";

// The URL of this check; logged, so the log shows which server was asked.
std::string ManifestUrl();
// False when neither the build nor the environment names a manifest: there is nothing to check.
bool HasUpdateSource();
