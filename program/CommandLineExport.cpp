#include "program/CommandLineExport.h"

#include <cstdio>
#include <string>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/FailureSentences.h"
#include "app/FirmwareForOtherComputers.h"
#include "app/LogFile.h"
#include "app/LoggedStoreReports.h"
#include "app/ShownText.h"
#include "app/UserFolders.h"
#include "program/CommandLine.h"
#include "store/FirmwareStore.h"
#include "store/MirrorFolder.h"

int ExportMirrorFolder(const std::string& folder) {
    // Only reads the store, which SQLite keeps consistent beside a running window: no
    // single-instance lock is needed.
    EnsureDirectoryExists(DataDirectory());
    // The log is only appended to: trimming it would replace the file a running window writes.
    LogFile::Install(LogFilePath());
    const std::string storePath = DataDirectory() + "/Firmware.db";
    LoggedStoreReports reports;
    FirmwareStore store;
    if (store.Open(storePath, &reports) != STORE_OK) {
        const wxString text = wxString::Format(_("The downloaded firmware in %s cannot be read."),
                                               wxString::FromUTF8(storePath));
        std::fprintf(stderr, "%s\n", text.utf8_string().c_str());
        return EXIT_UPDATE_FAILED;
    }
    const MirrorExportResult result = SaveFirmwareForOtherComputers(store, folder);
    for (const std::string& skipped : result.skipped)
        std::fprintf(stderr, "%s\n",
                     wxString::Format(_("Not saved: %s"), wxString::FromUTF8(skipped)).utf8_string().c_str());
    if (!result.Ok()) {
        std::fprintf(stderr, "%s\n",
                     wxString::Format(_("The firmware could not be saved in %1$s: %2$s."), wxString::FromUTF8(folder),
                                      ShownText(wxString::FromUTF8(MirrorExportFailureText(result.error))))
                         .utf8_string()
                         .c_str());
        return EXIT_UPDATE_FAILED;
    }
    for (const std::string& image : result.images) std::printf("%s\n", image.c_str());
    const int saved = static_cast<int>(result.images.size());
    std::printf("%s\n", wxString::Format(wxPLURAL("%1$d firmware file and its list %2$s were saved in %3$s",
                                                  "%1$d firmware files and their list %2$s were saved in %3$s", saved),
                                         saved, kMirrorManifestName, wxString::FromUTF8(folder))
                             .utf8_string()
                             .c_str());
    return EXIT_OK;
}
