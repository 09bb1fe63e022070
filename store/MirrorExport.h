#pragma once
// Carries downloaded firmware to computers without a connection: the latest image of every
// device type and environment in the store is written into a folder, with a manifest that
// names each by its path in the folder and carries its SHA-256. The folder is then a mirror
// that a check reads as it reads the web.

#include <functional>
#include <string>
#include <vector>

#include "lib/error/Error.h"

class FirmwareStore;

struct MirrorExportResult {
    Error error;                      // why the export stopped, when it did
    std::vector<std::string> images;  // the image files written, by name in the folder
    std::vector<std::string> skipped; // pairs a manifest line cannot carry, with the reason
    bool Ok() const { return error.Ok(); }
};

// The file name wanted for an image of a device type, environment and version; the export
// makes it safe for any file system (spaces become "-") and unique in the folder.
using MirrorImageNamer =
    std::function<std::string(const std::string& deviceType, const std::string& environment, const std::string& version)>;

// Creates folder when it is missing. The images are written first and the manifest last,
// each under a temporary name renamed when complete: an interrupted export leaves the
// folder's previous manifest, never half of a new one.
//
// With keyId (the source's key), the last list accepted under that key is written instead,
// byte for byte with its signature, and with the images it names where it names them (namer
// is then not asked: the signed list fixes the names): the folder then verifies with minisign
// and that key, and another computer with the key takes it.
MirrorExportResult ExportMirror(FirmwareStore& store, const std::string& folder, const MirrorImageNamer& namer,
                                const std::string& keyId = std::string());
