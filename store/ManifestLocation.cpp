#include "store/ManifestLocation.h"

#include <cstdlib>

#include <wx/log.h>

std::string ManifestUrl() {
    const char* fromEnvironment = std::getenv(kManifestUrlVariable);
    if (fromEnvironment && *fromEnvironment) {
        wxLogMessage("Manifest URL from %s: %s", kManifestUrlVariable, fromEnvironment);
        return fromEnvironment;
    }
    wxLogMessage("Manifest URL: %s", OKTU_MANIFEST_URL);
    return OKTU_MANIFEST_URL;
}

bool HasUpdateSource() {
    const char* fromEnvironment = std::getenv(kManifestUrlVariable);
    return (fromEnvironment && *fromEnvironment) || *OKTU_MANIFEST_URL;
}
