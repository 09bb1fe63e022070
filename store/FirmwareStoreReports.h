#pragma once
// What the firmware store tells the engine about the state of its file. The engine sits
// above the store, so the store knows it only through this interface; the store logs none of
// it, whoever hears it does. Calls come from whichever thread was using the store at the time.

#include <string>

class FirmwareStoreReports {
public:
    // The store file at path was damaged (reason says how); it was renamed to keptAs and a
    // new, empty store now stands in its place.
    virtual void StoreSetAside(const std::string& path, const std::string& keptAs, const std::string& reason) = 0;
    // Downloaded images cannot be written into the store's folder; called at most once
    // per store, at the first failure.
    virtual void StoreCannotSave(const std::string& reason, const std::string& folder) = 0;
    // The file at path was removed or replaced while the store had it open; the store opened
    // what is there now (a new, empty one when nothing was), and writes go there.
    virtual void StoreReopened(const std::string& path) = 0;

protected:
    ~FirmwareStoreReports() = default;
};
