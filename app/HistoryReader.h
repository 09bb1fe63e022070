#pragma once
// What the window reads of the update history and of the robots seen. Each read says whether
// it worked: an Error naming what was being read, for the window to log and to say.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"
#include "store/RobotsSeen.h"
#include "store/UpdateHistory.h"

class HistoryReader {
public:
    // folder: where the store's file is kept (it may be set after the reader is made).
    HistoryReader(FirmwareStore& store, const std::string& folder) : m_store(store), m_folder(folder) {}

    // How many rows there are and the id of the newest, as one picture for ReadPage.
    Error Count(int64_t& newestId, int64_t& count);
    // Up to count rows of that picture, newest first, from offset on.
    Error ReadPage(int64_t newestId, int64_t offset, int count, std::vector<UpdateHistoryRow>& rows);
    // Every row, in the order asked for, as it is read.
    Error ForEachRow(const std::function<void(const UpdateHistoryRow&)>& each, FirmwareStore::HistoryOrder order);
    Error ReadRobotsSeen(std::vector<RobotSeen>& robots);
    // That the history cannot be read, naming its file (made with MadeSentence).
    std::string UnreadableSentence() const;

private:
    FirmwareStore& m_store;
    const std::string& m_folder;
};
