#include "app/HistoryReader.h"

#include <wx/translation.h>

#include "app/ShownText.h"

namespace {

// The store's answer as an Error: a store held by another program is told apart, for it
// goes away by itself.
Error ReadError(int result, const char* what) {
    if (result == STORE_OK) return {};
    const ErrorCode code = result == STORE_BUSY ? ErrorCode::StoreLocked : ErrorCode::StoreFailed;
    return Error(code, "the store did not answer the read").Within(what);
}

}  // namespace

Error HistoryReader::Count(int64_t& newestId, int64_t& count) {
    return ReadError(m_store.CountHistory(newestId, count), "counting the update history");
}

Error HistoryReader::ReadPage(int64_t newestId, int64_t offset, int count, std::vector<UpdateHistoryRow>& rows) {
    return ReadError(m_store.ReadHistoryPage(newestId, offset, count, rows), "reading a page of the update history");
}

Error HistoryReader::ForEachRow(const std::function<void(const UpdateHistoryRow&)>& each,
                                FirmwareStore::HistoryOrder order) {
    return ReadError(m_store.ForEachHistoryRow(each, 0, order), "reading the update history");
}

Error HistoryReader::ReadRobotsSeen(std::vector<RobotSeen>& robots) {
    return ReadError(m_store.ReadRobotsSeen(robots), "reading the robots seen");
}

std::string HistoryReader::UnreadableSentence() const {
    return MadeSentence(wxTRANSLATE("The update history in %s cannot be read."), m_folder + "/Firmware.db");
}
