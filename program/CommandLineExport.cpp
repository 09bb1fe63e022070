#include "program/CommandLineExport.h"

#include <cstdio>
#include <string>

#include <wx/log.h>

#include "app/LogFile.h"
#include "app/UserFolders.h"
#include "program/CommandLine.h"
#include "store/FirmwareStore.h"
#include "store/MirrorExport.h"
#include "store/MirrorFolder.h"

int ExportMirrorFolder(const std::string& folder) {
    // Only reads the store, which SQLite keeps consistent beside a running window: no
    // single-instance lock is needed.
    EnsureDirectoryExists(DataDirectory());
    // The log is only appended to: trimming it would replace the file a running window writes.
    LogFile::Install(LogFilePath());
    const std::string storePath = DataDirectory() + "/Firmware.db";
    FirmwareStore store;
    if (store.Open(storePath) != STORE_OK) {
        std::fprintf(stderr, "The downloaded firmware in %s cannot be read.\n", storePath.c_str());
        return EXIT_UPDATE_FAILED;
    }
    const MirrorExportResult result = ExportMirror(store, folder);
    for (const std::string& skipped : result.skipped) std::fprintf(stderr, "Not saved: %s\n", skipped.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "The firmware could not be saved in %s: %s.\n", folder.c_str(), result.error.c_str());
        return EXIT_UPDATE_FAILED;
    }
    for (const std::string& image : result.images) std::printf("%s\n", image.c_str());
    std::printf("%zu firmware files and their list %s were saved in %s\n", result.images.size(), kMirrorManifestName,
                folder.c_str());
    return EXIT_OK;
}
