#pragma once
// "history": the update history of the store, as text, JSON or CSV, on standard output. Rows
// are written as they are read: however long the history, none of it is held whole.

#include <functional>
#include <string>
#include <vector>

#include "app/LoggedStoreReports.h"
#include "program/CommandLine.h"
#include "store/FirmwareStore.h"
#include "store/RobotsSeen.h"
#include "store/UpdateHistory.h"

enum class HistoryFormat { Text, Json, Csv };
HistoryFormat HistoryFormatOf(const CommandLineRequest& request);

// The exit code: 0, or 1 when the store cannot be read (with --json also said as one object,
// {"error": ..., "code": 1}, on standard output).
int PrintHistory(HistoryFormat format, int limit);
// The same, one entry per robot (brain serial number); limit counts robots.
int PrintHistoryByRobot(HistoryFormat format, int limit);

// The user's history, opened to be read; each read says on standard error when it fails.
class StoredHistory {
public:
    // False when the history cannot be read.
    bool Open();
    // Each row as it is read (see FirmwareStore::ForEachHistoryRow), a row still running taken
    // as interrupted when no copy of the program runs.
    bool ForEachRow(const std::function<void(const UpdateHistoryRow&)>& each, int limit,
                    FirmwareStore::HistoryOrder order = FirmwareStore::HistoryOrder::NewestFirst);
    bool ReadRobotsSeen(std::vector<RobotSeen>& seen);
    // Why the last read failed, in English.
    const std::string& Failure() const { return m_failure; }

private:
    bool Failed();

    LoggedStoreReports m_reports;  // before the store, which tells it
    FirmwareStore m_store;
    std::string m_path;
    std::string m_failure;
    bool m_noCopyRunning = false;
};

// Says that the history cannot be read, as the format asks; the exit code.
int HistoryUnreadable(HistoryFormat format, const StoredHistory& history);
// A device of the history as the user reads it: "Motor on port 4".
std::string HistoryDeviceName(const std::string& deviceType, int port);
