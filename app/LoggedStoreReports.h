#pragma once
// What the store tells of its file, written into the log once by whoever hears it: the engine,
// which also tells the user, or a command that opens the store itself and has no one to tell.

#include <string>

#include "store/FirmwareStoreReports.h"

class LoggedStoreReports : public FirmwareStoreReports {
public:
    void StoreSetAside(const std::string& path, const std::string& keptAs, const std::string& reason) override;
    void StoreCannotSave(const std::string& reason, const std::string& folder) override;
    void StoreReopened(const std::string& path) override;
};
