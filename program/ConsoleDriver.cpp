#include "program/ConsoleDriver.h"

#include <algorithm>
#include <ostream>

#include <wx/evtloop.h>
#include <wx/thread.h>
#include <wx/translation.h>
#include <wx/unix/evtloop.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/ShownText.h"
#include "program/ConsoleProgress.h"
#include "store/WebDownloader.h"

ConsoleDriver::ConsoleDriver(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, std::ostream& messages,
                             Clock& clock, WorkerStart start, const std::string& onlyBrainAt)
    : m_messages(messages), m_clock(clock), m_loop(wxIsMainThread() ? new wxConsoleEventLoop : nullptr) {
    Bind(EVT_SCAN_COMPLETED, &ConsoleDriver::OnScanCompleted, this);
    Bind(EVT_INFORMATION, &ConsoleDriver::OnInformation, this);
    Bind(EVT_MULTIPLE_BRAINS, [this](wxThreadEvent&) {
        // Every scan reports the brains again: told once until one brain is scanned alone.
        const bool told = m_multipleBrains;
        m_multipleBrains = m_multipleBrainsSinceRun = true;
        if (told || !m_tellMultipleBrains) return;
        m_messages << wxGetTranslation(kSeveralBrainsText).utf8_string() << "\n";
    });
    Bind(EVT_UPGRADE_STARTED, [this](wxThreadEvent& event) {
        UpdateStepStarted step = event.GetPayload<UpdateStepStarted>();
        step.total = std::max(step.total, m_engine->UpdateRunLength());
        if (m_progress) m_progress->ShowStep(step);
    });
    Bind(EVT_UPDATE_PHASE, [this](wxThreadEvent& event) {
        if (m_progress) m_progress->ShowPhase(event.GetPayload<UpdatePhaseReport>());
    });
    Bind(EVT_UPGRADE_PROGRESS, [this](wxThreadEvent& event) {
        if (m_progress) m_progress->ShowPercent(event.GetPayload<UpgradeProgress>().percent);
    });
    Bind(EVT_UPDATE_SESSION_FINISHED, [this](wxThreadEvent& event) {
        if (m_progress) m_progress->End();
        m_summary = event.GetPayload<UpdateSummary>();
        // The devices written have restarted: what was scanned before is gone.
        m_brainScanned = false;
        m_multipleBrainsSinceRun = false;
    });
    Bind(EVT_WEB_DOWNLOADER_COMPLETE, [this](wxThreadEvent&) {
        m_webCheck = WebCheck::Completed;
        m_engine->RefreshStoredVersions();
        m_engine->WebCheck().WebDownloaderComplete();
    });
    Bind(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, [this](wxThreadEvent& event) {
        m_webCheck = WebCheck::Failed;
        m_webFailure = event.GetPayload<ListFailure>();
        m_engine->WebCheck().WebDownloaderFinished();
    });
    m_engine = std::make_unique<OKTUAppEngine>(this, makeBrainLink, clock, start, onlyBrainAt);
    // A damaged store is set aside by its check: only the engine of the whole program may do
    // that, never one of several robots' that write into it at the same time.
    if (onlyBrainAt.empty()) m_engine->CheckStoreInBackground();
}

ConsoleDriver::~ConsoleDriver() { m_engine.reset(); }

bool ConsoleDriver::StartWebCheck() {
    if (!m_engine->WebCheck().CheckForNewVersions()) return false;
    m_webCheck = WebCheck::Running;
    return true;
}

bool ConsoleDriver::RunUntil(const std::function<bool()>& done, const Deadline& limit) {
    const Clock::TimePoint end = m_clock.Start(limit);
    // The toolkit's active loop is one for the whole program: a driver on another thread
    // waits on its own.
    std::unique_ptr<wxEventLoopActivator> active;
    if (m_loop) active = std::make_unique<wxEventLoopActivator>(m_loop.get());
    for (;;) {
        while (const std::unique_ptr<wxEvent> event = TakeQueued()) ProcessEvent(*event);
        if (done()) return true;
        if (m_clock.Now() >= end) return false;
        // The toolkit's loop waits for its own sources, which the clock cannot wait on.
        if (m_loop) m_loop->DispatchTimeout(static_cast<unsigned long>(kConsoleTurnMs.ms));
        else WaitOneTurn();
    }
}

void ConsoleDriver::QueueEvent(wxEvent* event) {
    {
        std::lock_guard<std::mutex> hold(m_wakeLock);
        m_queued.emplace_back(event);
        m_woken = true;
    }
    m_wake.notify_all();
    // The toolkit's loop of the main thread's driver waits for its own sources.
    if (m_loop) m_loop->WakeUp();
}

std::unique_ptr<wxEvent> ConsoleDriver::TakeQueued() {
    std::lock_guard<std::mutex> hold(m_wakeLock);
    if (m_queued.empty()) return nullptr;
    std::unique_ptr<wxEvent> event = std::move(m_queued.front());
    m_queued.pop_front();
    return event;
}

void ConsoleDriver::WaitOneTurn() {
    std::unique_lock<std::mutex> hold(m_wakeLock);
    m_clock.WaitFor(kConsoleTurnMs, hold, m_wake, [this] { return m_woken; });
    m_woken = false;
}

void ConsoleDriver::OnScanCompleted(wxThreadEvent& event) {
    m_scan = event.GetPayload<ScanPicture>();
    m_brainScanned = m_scan.brain.present;
    // A scan without a brain leaves the flag standing; only one that finds a brain clears it.
    if (m_brainScanned) m_multipleBrains = false;
}

void ConsoleDriver::OnInformation(wxThreadEvent& event) {
    if (m_progress) m_progress->End();
    m_messages << ShownText(event.GetString()).utf8_string() << "\n";  // the engine's English, translated
}
