#pragma once
// The robots of a hub as the station handles them: each with an engine and a brain link
// worker of its own, bound to its brain's USB port path, given what "update all --yes" gives
// a robot. Made here, where the engine meets the worker, for the command line's station and
// the window's Classroom Mode alike.

#include "app/OKTUAppEngine.h"
#include "app/RobotHub.h"
#include "program/BrainCommand.h"

class StationRobots final : public HubRobots {
public:
    // request: the station's options (--force, the wait for a brain's first scan); the
    // environment comes with each robot.
    StationRobots(OKTUAppEngine::BrainLinkFactory makeBrainLink, Clock& clock, const CommandLineRequest& request);

    std::vector<std::string> BrainsConnected() override;
    RobotLine Handle(const std::string& portPath, const std::string& environment, RobotWatch& watch,
                     const std::function<bool()>& stop) override;

private:
    const OKTUAppEngine::BrainLinkFactory m_makeBrainLink;
    Clock& m_clock;
    const CommandLineRequest m_request;
};
