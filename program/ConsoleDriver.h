#pragma once
// Stands in for the window when a command runs without one: owns the engine and its brain
// link worker, receives the engine's and the web downloader's events on this thread through
// a console event loop (the window's toolkit may be linked, but no display is used), and keeps what they said for the command to print.

#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <wx/event.h>

#include "app/OKTUAppEngine.h"
#include "app/ScanPicture.h"
#include "store/ListFailure.h"

class ProgressShown;
class wxEventLoopBase;

// The longest the loop waits between two looks at what a command waits for.
inline constexpr Deadline kConsoleTurnMs{"kConsoleTurnMs", 50};

class ConsoleDriver : public wxEvtHandler {
public:
    // Messages the window would show in a box go to messages. start and onlyBrainAt are
    // the engine's (OKTUAppEngine.h). A driver may live on a thread of its own, one for each
    // robot handled at once: its events are handled on the thread that runs RunUntil.
    ConsoleDriver(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, std::ostream& messages,
                  Clock& clock = SystemClock(), WorkerStart start = WorkerStart::Now,
                  const std::string& onlyBrainAt = "");
    // The engine, and with it the worker and any web check, stop before the handler goes.
    ~ConsoleDriver() override;

    OKTUAppEngine& Engine() { return *m_engine; }
    // Where the steps of an update run are shown; null for none.
    void ShowProgressOn(ProgressShown* progress) { m_progress = progress; }

    // Handles events until done() holds (true) or limit has passed on the clock (false).
    bool RunUntil(const std::function<bool()>& done, const Deadline& limit);

    // Whether a whole scan with a brain present was reported (since the end of the last
    // update run, which asks for a new scan).
    bool BrainScanned() const { return m_brainScanned; }
    bool MultipleBrains() const { return m_multipleBrains; }
    // Whether several brains were reported since the end of the last update run.
    bool MultipleBrainsSinceRun() const { return m_multipleBrainsSinceRun; }
    // Whether the driver itself tells the user of several brains (a command that says it in
    // its own words turns this off).
    void TellMultipleBrains(bool tell) { m_tellMultipleBrains = tell; }
    // Whether the last scan found a brain (in its boot loader or not).
    bool BrainPresent() const { return m_scan.brain.present; }
    // What the last whole scan found.
    const ScanPicture& Scan() const { return m_scan; }

    enum class WebCheck { NotStarted, Running, Completed, Failed };
    WebCheck WebCheckState() const { return m_webCheck; }
    // After a failed check: why its firmware list could not be used.
    const ListFailure& WebFailure() const { return m_webFailure; }
    bool StartWebCheck();

    // The summary of the update run, once it has ended.
    const std::optional<UpdateSummary>& Summary() const { return m_summary; }
    // Before the next run: its summary is waited for afresh.
    void ForgetSummary() { m_summary.reset(); }

    // Keeps the event for RunUntil, and wakes it. The driver's events never go through the
    // toolkit's list of handlers with pending events: the main thread's loop would handle
    // them there too, at the same time as a robot's thread that owns the driver.
    void QueueEvent(wxEvent* event) override;

private:
    // The first event queued, taken off the queue; null when there is none.
    std::unique_ptr<wxEvent> TakeQueued();
    // Waits for an event queued, at most one turn.
    void WaitOneTurn();
    void OnScanCompleted(wxThreadEvent& event);
    void OnInformation(wxThreadEvent& event);

    std::ostream& m_messages;
    Clock& m_clock;
    ProgressShown* m_progress = nullptr;
    std::unique_ptr<wxEventLoopBase> m_loop;  // used on the main thread only
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::deque<std::unique_ptr<wxEvent>> m_queued;  // guarded by m_wakeLock
    ScanPicture m_scan;
    bool m_brainScanned = false;
    bool m_multipleBrains = false;
    bool m_multipleBrainsSinceRun = false;
    bool m_tellMultipleBrains = true;
    WebCheck m_webCheck = WebCheck::NotStarted;
    ListFailure m_webFailure;
    std::optional<UpdateSummary> m_summary;
    // Declared last so it goes first: its threads post to this handler.
    std::unique_ptr<OKTUAppEngine> m_engine;
};
