#pragma once
// What the engine offers of the firmware store beside the stored versions: the history and the
// robots seen for the window to read, the firmware saved into a folder for computers without a
// connection, and what the store says about its file, logged and told to the user.

#include <functional>
#include <string>

#include "app/HistoryReader.h"
#include "app/LoggedStoreReports.h"
#include "store/MirrorExport.h"

class FirmwareStore;

class StoreAndHistory final : public LoggedStoreReports {
public:
    // tell shows a sentence (made with MadeSentence) to the user; folder is where the store's
    // file is kept (it may be set after this is made).
    StoreAndHistory(FirmwareStore& store, const std::string& folder, std::function<void(const std::string&)> tell);

    HistoryReader& History() { return m_history; }
    // Writes every stored image and their list into folder, as the update source's key signs
    // for (when it names one); what was left out and why it stopped go into the log.
    MirrorExportResult ExportFirmware(const std::string& folder);

    void StoreSetAside(const std::string& path, const std::string& keptAs, const std::string& reason) override;
    void StoreCannotSave(const std::string& reason, const std::string& folder) override;
    void StoreReopened(const std::string& path) override;

private:
    FirmwareStore& m_store;
    HistoryReader m_history;
    const std::function<void(const std::string&)> m_tell;
};
