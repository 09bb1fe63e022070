#pragma once
// One run of the update queue, from the first accepted request until the last one ended:
// what was asked for, what happened to each device and why. The engine keeps one under its
// lock; the window shows the step being written and, at the end, the summary.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/BrainIdentity.h"
#include "store/UpdateHistory.h"

enum class UpdateOutcome : int {
    Waiting,     // queued, not started yet
    Running,
    Succeeded,
    Failed,
    NotStarted,  // dropped: an earlier update failed, the user stopped the queue, or it was refused
    Unconfirmed, // written and checked, but the device was not seen running the new firmware
};

inline constexpr const char* kStoreSource = "store";

struct UpdateStep {
    // The brain the device is in or on, as the scan before the step found it.
    BrainIdentity Brain() const { return {serialNumber, brainPortPath}; }

    int type = 0;
    int port = 0;                // 1-12 for a port device; 0 for the brain and the controller
    std::string source;          // kStoreSource or the file's path: two requests of one source are one
    std::string versionBefore;   // as the device last reported it; empty when unknown
    std::string versionAfter;    // the stored version written, or the file's name
    std::string versionSeenAfter;  // what the device reported when it started after its write; empty: not seen
    std::string origin;          // where the image came from, in the history's words
    std::string serialNumber;    // of the brain the device is in or on; empty when unknown
    std::string brainPortPath;   // the USB port path of that brain; empty when unknown
    std::string sha256;          // of the image
    std::string startedUtc;      // when it started (ISO 8601); empty while waiting
    std::string endedUtc;        // when it ended
    UpdateOutcome outcome = UpdateOutcome::Waiting;
    std::string reason;          // why it failed or did not start, in the user's words
    int64_t historyId = 0;       // its history row, once written (0: none yet)
};

// Payload of the step-started event: which step of how many. The run may grow after the
// event was posted (requests are queued one by one), so a reader takes the total from the
// engine at the time it shows the step.
struct UpdateStepStarted {
    int type = 0;
    int port = 0;
    int number = 0;  // 1-based
    int total = 0;   // when the step started
};

struct UpdateSummary {
    std::vector<UpdateStep> steps;
    bool stoppedByUser = false;
    // Why the history does not show how the run ended (a row it could not write); "" when it does.
    std::string historyNotSaved;
};

// What the history keeps of a step that has ended; its version after is the version the device
// was seen with after the write, or is left for the scan after it.
UpdateHistoryRow HistoryRowOf(const UpdateStep& step, const std::string& deviceType);

// The device of a step in English, its translation kept for the user: "Robot Brain",
// "Motor on port 3".
std::string StepDeviceSentence(int type, int port);

// Reasons are kept in English; what shows them translates them.
inline constexpr const char* kNotStartedAfterFailureText =
    wxTRANSLATE("Not started, because an earlier update failed.");
inline constexpr const char* kNotStartedAfterStopText = wxTRANSLATE("Not started: the updates were stopped.");
// A device that needs an update while nothing is stored for it: the others are written, it
// is left out.
inline constexpr const char* kNoFirmwareAvailableText = wxTRANSLATE("no firmware available");
inline constexpr const char* kNotStartedNoFirmwareText = wxTRANSLATE("Not started: no firmware available.");
// Why a written device is not called updated: it did not start again after its write, or
// started with another version than the one written.
inline constexpr const char* kNotBackAfterWriteText =
    wxTRANSLATE("Written and checked, but the %s did not start again: turn it off and on, then check its version");
inline constexpr const char* kOtherVersionAfterWriteText =
    wxTRANSLATE("Written and checked, but the %1$s started with version %2$s instead of %3$s: turn it off and on, "
                "then check its version");
inline constexpr const char* kUnexplainedFailureText =
    wxTRANSLATE("The update did not finish. Turn the Robot Brain off and on again, then try again.\n"
                "If it keeps failing, contact support.");

// Whether the step was left out of its run because nothing was stored to write.
bool LeftOut(const UpdateStep& step);

class UpdateSession {
public:
    bool Active() const { return !m_steps.empty(); }
    // How many steps are written or to be written, done ones included: the left out are not.
    int Length() const;
    // Whether a request for this device from this source is waiting or running.
    bool Holds(int type, int port, const std::string& source) const;
    void Add(UpdateStep step);
    // A device of the run with nothing stored to write: ended as not started at once.
    void AddLeftOut(UpdateStep step);
    // Marks the first waiting step running; its number and the total, both counted without
    // the left out. False when none waits.
    bool StartNext(UpdateStepStarted& started);
    // The running step; null when none runs.
    const UpdateStep* Current() const;
    // Ends the running step and returns what became of it (still Waiting when none ran). A failure,
    // and a write that is not confirmed, drop every waiting step.
    UpdateStep Succeed();
    // reason: the failure table's sentence, which is never empty.
    UpdateStep Fail(const std::string& reason);
    UpdateStep Unconfirm(const std::string& reason);
    // Ends the running step as not started, before anything was written; every waiting step
    // is dropped for the same reason.
    UpdateStep Refuse(const std::string& reason);
    // The running step's history row was written with this id.
    void RecordedAs(int64_t historyId);
    // The running step's device was seen after its write, running version.
    void SeenAfterWrite(const std::string& version);
    // The history could not record how a step ended (the sentence says why); the first one counts.
    void HistoryNotSaved(const std::string& sentence);
    // Drops every waiting step; the running one goes on.
    void StopAfterCurrent();
    // Nothing waits and nothing runs: the session is over.
    bool Finished() const;
    // The summary of a finished session; the session is empty again afterwards.
    UpdateSummary Take();

private:
    UpdateStep* Running();
    UpdateStep End(UpdateOutcome outcome, const std::string& reason);
    void DropWaiting(const std::string& reason);

    std::vector<UpdateStep> m_steps;
    bool m_stoppedByUser = false;
    std::string m_historyNotSaved;
};
