// URLs from the manifest and the manifest location from the environment: any text is
// taken apart without a fault, and what is taken apart is what the downloader decides on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <wx/log.h>

#include "store/ManifestLocation.h"
#include "store/UrlParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const UrlParts parts = ParseUrl(text);
    if (parts.valid && (parts.scheme.empty() || LowerCase(parts.scheme) != parts.scheme)) std::abort();
    if (LowerCase(parts.host) != parts.host) std::abort();

    // The environment cannot hold a NUL: the variable gets the text up to the first one.
    const std::string variable = text.substr(0, text.find('\0'));
    wxLogNull quiet;
    setenv(kManifestUrlVariable, variable.c_str(), 1);
    if (ManifestUrlFromEnvironment() != variable) std::abort();
    // Any text but the empty one is a source, and a web source is the text itself.
    const UpdateSource source = SourceFromText(variable);
    if ((source.kind == UpdateSource::Kind::None) != variable.empty()) std::abort();
    if (source.kind == UpdateSource::Kind::Web && source.url != variable) std::abort();
    if (source.kind == UpdateSource::Kind::Folder && source.manifestName.empty()) std::abort();
    return 0;
}
