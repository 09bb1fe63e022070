#pragma once
// One run of updates as one model: the images waiting to be handed to the worker, the one
// being written, what the worker last said of that device, and the session of steps that
// the summary and the history are made of. Any thread; every operation holds its lock.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/UpdateSession.h"

struct UpgradeRequest {
    int type = 0;
    std::vector<uint8_t> image;
    int port = 0;
};

class UpdateRun {
public:
    // Whether a run is under way: from the first accepted request until it was taken.
    bool Active() const;
    // How many steps the run writes, done ones included.
    int Length() const;
    // Whether a request for this device from this source is waiting or being written.
    bool Holds(int type, int port, const std::string& source) const;
    void Add(UpdateStep step, UpgradeRequest request);
    // A device of the run with nothing stored to write: it is in the summary, never written.
    void AddLeftOut(UpdateStep step);

    enum class Next {
        Writing,   // a step is being written: nothing starts
        Started,   // request and started describe the step now marked running
        Idle,      // nothing waits, and no run is under way
        Finished,  // every step has ended: the run is ready to be taken
    };
    Next StartNext(UpgradeRequest& request, UpdateStepStarted& started);
    // The step being written; outcome Waiting when none is.
    UpdateStep Current() const;
    // The step being written has its history row under this id.
    void RecordedAs(int64_t historyId);
    // The history could not record how a step of the run ended: the summary says so.
    void HistoryNotSaved(const std::string& sentence);
    // What a scan found of the device of type on port; counts only for the step being written.
    // runsFirmware: false for a brain present only as its boot loader.
    void DeviceSeen(int type, int port, bool present, bool runsFirmware, const std::string& version);
    // Which brain a scan found; while a step is written, another one than its own (or several)
    // means nothing seen afterwards confirms the step.
    void BrainSeen(const BrainIdentity& identity);
    void SeveralBrainsSeen();

    // Ends the step being written as written: Succeeded, or Unconfirmed (and every waiting
    // step dropped) when the device was seen after the write and is not running what was
    // written. Returns the ended step.
    UpdateStep Succeed();
    // Ends the step being written as failed and drops every waiting step.
    UpdateStep Fail(const std::string& reason);
    // Ends the step marked running, before it was handed to the worker, as not started; every
    // waiting step is dropped for the same reason.
    UpdateStep Refuse(const std::string& reason);
    // Drops every waiting step; the one being written goes on.
    void StopAfterCurrent();
    // Hands nothing more to the worker; the steps stay as they are.
    void DropQueuedImages();
    // The summary of a finished run; no run is under way afterwards.
    UpdateSummary Take();

private:
    // Why the step being written, reported written, is not known to run what was written; ""
    // when it is (or when nothing was seen of it after the write).
    std::string UnconfirmedReason() const;
    // Ends the step being written and empties the queue; under the lock.
    void StopWriting();

    mutable std::mutex m_lock;
    std::deque<UpgradeRequest> m_queue;
    bool m_writing = false;
    struct DeviceSeenAfterWrite {
        bool reported = false;
        bool present = false;
        std::string version;
        bool otherRobot = false;  // another brain was on USB since the write began
    };
    DeviceSeenAfterWrite m_seen;
    UpdateSession m_session;
};
