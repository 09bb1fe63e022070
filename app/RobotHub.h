#pragma once
// A station for a whole hub of robots: every Robot Brain connected is updated at the same
// time, up to a cap. A robot is the USB port path its brain was first seen at; each is
// handled on a thread of its own by what the composition root gives (HubRobots: an engine
// and a brain link worker of its own, looking at no brain elsewhere). A robot starts as soon
// as it is seen; one done stays handled until it is unplugged; a stop lets every robot finish
// the device it is writing. Whatever is thrown while one robot is handled ends that robot
// alone, failed with the reason: the others' writes go on untouched. The command line and the
// window both drive it, on their own thread, by Step.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/BrainIdentity.h"
#include "app/RobotLine.h"
#include "app/RobotProgressLine.h"

// What a robot's handling tells the station while it runs (from the robot's thread).
class RobotWatch {
public:
    virtual ~RobotWatch() = default;
    // The robot's first whole scan found brain.
    virtual void Scanned(const BrainIdentity& brain) = 0;
    // Where its update run is shown as it goes.
    virtual ProgressShown& Progress() = 0;
};

// Made by the composition root: the robots' hardware and their handling.
class HubRobots {
public:
    virtual ~HubRobots() = default;
    // The USB port paths of the Robot Brains connected now (any thread).
    virtual std::vector<std::string> BrainsConnected() = 0;
    // On the robot's own thread: scans the brain at portPath and writes what it needs, with the
    // firmware of environment, until its run has ended or stop holds (then after the device
    // being written). Any thread may call it for another robot at the same time.
    virtual RobotLine Handle(const std::string& portPath, const std::string& environment, RobotWatch& watch,
                             const std::function<bool()>& stop) = 0;
};

// A robot being handled, as a view shows it.
struct HubRobotNow {
    std::string portPath;
    bool scanned = false;
    BrainIdentity brain;  // once scanned
    RobotProgressNow progress;
    std::string progressText;  // the progress on one line ("[2/5] Controller: writing ... 40%")
};

// What changed at a step of the station.
struct HubTurn {
    std::vector<std::string> started;  // port paths of robots that began to be handled
    std::vector<std::pair<std::string, BrainIdentity>> scanned;  // robots whose first scan ended
    std::vector<std::pair<std::string, RobotLine>> ended;        // robots whose handling ended
    std::vector<std::string> unplugged;  // robots done before and now unplugged
    bool moreThanAtOnce = false;         // brains are waiting for a robot to be done
    bool moreThanAtOnceBegan = false;    // ... and were not at the step before
};

class RobotHub {
public:
    RobotHub(HubRobots& robots, int atOnce, std::string environment);
    // Stops every robot after the device being written, and waits for them.
    ~RobotHub();
    RobotHub(const RobotHub&) = delete;
    RobotHub& operator=(const RobotHub&) = delete;

    // For robots started from now on.
    void SetAtOnce(int atOnce) { m_atOnce = atOnce; }
    int AtOnce() const { return m_atOnce; }
    void SetEnvironment(const std::string& environment) { m_environment = environment; }

    // Ends the robots that finished, forgets the ones done and unplugged, and starts the
    // robots connected while there is room: once in a while, on the owner's thread.
    HubTurn Step();
    // Every robot stops after the device being written; none is started any more.
    void Stop() { m_stop = true; }
    bool Stopping() const { return m_stop; }
    // Whether no robot is being handled.
    bool Idle() const { return m_running.empty(); }
    // The robots being handled, in the order they started.
    std::vector<HubRobotNow> Running() const;

private:
    class Slot;

    HubRobots& m_robots;
    int m_atOnce;
    std::string m_environment;
    std::atomic<bool> m_stop{false};
    std::set<std::string> m_handled;  // port paths of robots done and not yet unplugged
    bool m_moreThanAtOnce = false;
    std::list<std::unique_ptr<Slot>> m_running;  // last: their threads use the rest
};
