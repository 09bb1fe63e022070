#pragma once
// The engine's part of the update history: each device's row written before the device is
// touched and completed when its update ends, the version after taken from the next scan
// that sees the device, and rows a crash left running found at the next start. It also
// keeps what the last scan said of each device, which a new row starts from. Any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/BrainIdentity.h"
#include "app/UpdateSession.h"

class FirmwareStore;

class HistoryRecorder {
public:
    // changed is called whenever a row was written or changed.
    HistoryRecorder(FirmwareStore& store, std::function<void()> changed);
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Rows left running by a program that ended in the middle of a write become interrupted;
    // what to tell the user once (which devices may be without firmware), "" when none was.
    std::string MarkInterrupted();
    // Writes the running step's row as running; its id, 0 when it could not be written.
    int64_t WriteRunning(const UpdateStep& step);
    // Completes each ended step's row (or writes it, for a step that never ran). A device
    // written gets its version after from the next scan that finds it.
    void Record(const std::vector<UpdateStep>& steps);

    // What a scan found: the device of type on port (0 for the brain and the controller).
    void DeviceSeen(int type, int port, bool present, const std::string& version);
    // Which brain a scan found. Rows still waiting for their version after take it only from
    // their own brain: one written and then followed by another brain (or several) is unconfirmed.
    void BrainSeen(const BrainIdentity& identity);
    void SeveralBrainsSeen();
    // Fills in the step's version before and its brain's identity, from the last scan.
    void FillFromLastScan(UpdateStep& step) const;

private:
    struct AwaitingVersion {
        UpdateHistoryRow row;
        BrainIdentity brain;  // the brain the device was written in or on
    };
    // Ends the wait of every row whose brain is not the one seen (every row with a known
    // brain when seen is null, for several brains); a succeeded one becomes unconfirmed.
    void OtherBrainSeen(const BrainIdentity* seen);

    FirmwareStore& m_store;
    const std::function<void()> m_changed;
    mutable std::mutex m_lock;
    BrainIdentity m_brain;
    // The version each present device last reported, by (type, port).
    std::map<std::pair<int, int>, std::string> m_deviceVersions;
    // Rows of devices written, by (type, port): their version after is what the next scan of
    // their brain reports.
    std::map<std::pair<int, int>, AwaitingVersion> m_awaitingVersion;
};
