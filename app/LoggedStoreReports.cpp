#include "app/LoggedStoreReports.h"

#include <wx/log.h>

void LoggedStoreReports::StoreSetAside(const std::string& path, const std::string& keptAs, const std::string& reason) {
    wxLogError("Firmware store %s is damaged (%s): kept as %s, a new one was created", path, reason, keptAs);
}

void LoggedStoreReports::StoreCannotSave(const std::string& reason, const std::string& folder) {
    wxLogError("Downloaded firmware cannot be saved in %s: %s", folder, reason);
}

void LoggedStoreReports::StoreReopened(const std::string& path) {
    // Writes into a file no longer at its path are gone at the next start.
    wxLogWarning("Firmware store %s was removed or replaced while the program ran: it is opened again", path);
}
