#include "app/StoreAndHistory.h"

#include <utility>

#include <wx/translation.h>

#include "app/FailureSentences.h"
#include "app/FirmwareForOtherComputers.h"
#include "app/ShownText.h"

StoreAndHistory::StoreAndHistory(FirmwareStore& store, const std::string& folder,
                                 std::function<void(const std::string&)> tell)
    : m_store(store), m_history(store, folder), m_tell(std::move(tell)) {}

MirrorExportResult StoreAndHistory::ExportFirmware(const std::string& folder) {
    return SaveFirmwareForOtherComputers(m_store, folder);
}

void StoreAndHistory::StoreSetAside(const std::string& path, const std::string& keptAs, const std::string& reason) {
    LoggedStoreReports::StoreSetAside(path, keptAs, reason);
    m_tell(MadeSentence(wxTRANSLATE("The store of downloaded firmware was damaged and has been replaced by an empty "
                                    "one;\nfirmware is downloaded again at the next check for new versions.\n"
                                    "The damaged file is kept as:\n%s"),
                        keptAs));
}

void StoreAndHistory::StoreReopened(const std::string& path) {
    LoggedStoreReports::StoreReopened(path);
    m_tell(kStoreReopenedText);
}

void StoreAndHistory::StoreCannotSave(const std::string& reason, const std::string& folder) {
    LoggedStoreReports::StoreCannotSave(reason, folder);
    m_tell(MadeSentence(wxTRANSLATE("Downloaded firmware cannot be saved: %1$s.\nFolder: %2$s"), reason, folder));
}
