#include "app/RobotHub.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

#include <wx/log.h>
#include <wx/translation.h>

#include "app/LogFile.h"
#include "app/ShownText.h"

namespace {

const char kHandlingFaultText[] = wxTRANSLATE("the program failed while handling this robot (%s)");

}  // namespace

// One robot being handled, on its own thread.
class RobotHub::Slot final : public RobotWatch {
public:
    Slot(HubRobots& robots, const std::string& portPath, const std::string& environment,
         const std::function<bool()>& stop)
        : m_portPath(portPath), m_thread([this, &robots, environment, stop] { Handle(robots, environment, stop); }) {}
    ~Slot() override { m_thread.join(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    const std::string& PortPath() const { return m_portPath; }
    void Scanned(const BrainIdentity& brain) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_brain = brain;
        m_scanned = true;
    }
    ProgressShown& Progress() override { return m_progress; }
    // The brain as its first scan found it, once it has been scanned; then, once, true.
    bool TakeScanned(BrainIdentity& brain) {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_scanned || m_announced) return false;
        m_announced = true;
        brain = m_brain;
        return true;
    }
    bool Finished() const { return m_finished; }
    const RobotLine& Line() const { return m_line; }
    HubRobotNow Now() const {
        HubRobotNow now;
        now.portPath = m_portPath;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            now.scanned = m_scanned;
            now.brain = m_brain;
        }
        now.progress = m_progress.Now();
        now.progressText = m_progress.Text();
        return now;
    }

private:
    void Handle(HubRobots& robots, const std::string& environment, const std::function<bool()>& stop) {
        LogFile::WriteFromThisThread();
        RobotLine line;
        std::string fault;
        try {
            line = robots.Handle(m_portPath, environment, *this, stop);
        } catch (const std::exception& thrown) {
            fault = thrown.what();
        } catch (...) {
            fault = "an unknown exception";
        }
        if (!fault.empty()) {
            wxLogError("Station, robot at USB port %s: its handling ended by an exception: %s", m_portPath, fault);
            std::lock_guard<std::mutex> hold(m_lock);
            line = RobotLine{};
            line.brain = m_scanned ? m_brain : BrainIdentity{};
            line.result = RobotResult::Failed;
            line.reason = MadeSentence(kHandlingFaultText, fault);
        }
        line.brain.portPath = m_portPath;
        m_line = line;
        m_finished = true;
    }

    const std::string m_portPath;
    RobotProgressLine m_progress;
    mutable std::mutex m_lock;
    BrainIdentity m_brain;
    bool m_scanned = false;
    bool m_announced = false;
    RobotLine m_line;  // written by the thread before m_finished
    std::atomic<bool> m_finished{false};
    std::thread m_thread;  // last: it uses everything above
};

RobotHub::RobotHub(HubRobots& robots, int atOnce, std::string environment)
    : m_robots(robots), m_atOnce(atOnce), m_environment(std::move(environment)) {}

RobotHub::~RobotHub() {
    Stop();
    m_running.clear();
}

HubTurn RobotHub::Step() {
    HubTurn turn;
    for (auto slot = m_running.begin(); slot != m_running.end();) {
        BrainIdentity brain;
        if ((*slot)->TakeScanned(brain)) turn.scanned.emplace_back((*slot)->PortPath(), brain);
        if (!(*slot)->Finished()) {
            ++slot;
            continue;
        }
        turn.ended.emplace_back((*slot)->PortPath(), (*slot)->Line());
        m_handled.insert((*slot)->PortPath());
        slot = m_running.erase(slot);
    }
    const std::vector<std::string> present = m_robots.BrainsConnected();
    for (auto path = m_handled.begin(); path != m_handled.end();) {
        if (std::find(present.begin(), present.end(), *path) != present.end()) {
            ++path;
            continue;
        }
        turn.unplugged.push_back(*path);
        path = m_handled.erase(path);
    }
    if (m_stop) return turn;
    bool waiting = false;
    for (const std::string& path : present) {
        if (path.empty() || m_handled.count(path) ||
            std::any_of(m_running.begin(), m_running.end(),
                        [&](const std::unique_ptr<Slot>& slot) { return slot->PortPath() == path; }))
            continue;
        if (m_running.size() >= static_cast<size_t>(m_atOnce)) {
            waiting = true;
            continue;
        }
        wxLogMessage("Station: robot at USB port %s connected", path);
        m_running.push_back(std::make_unique<Slot>(m_robots, path, m_environment, [this] { return m_stop.load(); }));
        turn.started.push_back(path);
    }
    turn.moreThanAtOnce = waiting;
    turn.moreThanAtOnceBegan = waiting && !m_moreThanAtOnce;
    m_moreThanAtOnce = waiting;
    return turn;
}

std::vector<HubRobotNow> RobotHub::Running() const {
    std::vector<HubRobotNow> robots;
    for (const auto& slot : m_running) robots.push_back(slot->Now());
    return robots;
}
