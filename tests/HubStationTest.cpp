// The station with several robots at once, each simulated brain on its own USB port with its
// DFU boot loader appearing at that port: the real engines, brain link workers, DFU updates
// and store in this process, driven from the console as in CommandLineBrainTest.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BrainLinkReports.h"
#include "app/DeviceCatalog.h"
#include "comm/CDC.h"
#include "tests/demo/DemoBrain.h"
#include "tests/demo/DemoMirror.h"
#include "tests/sim/BrainTestbed.h"
#include "tests/sim/FlashModel.h"
#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"
#include "tests/support/ConsoleCommand.h"
#include "tests/support/PrivateSystemBus.h"
#include "tests/support/SharedText.h"
#include "tests/support/StrictLog.h"

namespace {

const char* const kSerials[] = {"0000B001", "0000B002", "0000B003"};

struct StationRun {
    int exitCode = -1;
    std::vector<nlohmann::json> robots;  // the "robot" lines, by port path order
    std::vector<nlohmann::json> started;
    nlohmann::json tally;
    std::string said;
};

class HubStationTest : public ConsoleCommandTest {
protected:
    void TearDown() override {
        m_brains.clear();
        ConsoleCommandTest::TearDown();
    }

    // Robots on USB ports 1-2, 1-3, ... (or from 1-<firstPort> on) each out of date in its
    // brain, controller and port devices.
    void PlugIn(size_t count, int firstPort = 2) {
        for (size_t i = 0; i < count; ++i)
            m_brains.push_back(
                std::make_unique<DemoBrain>(m_testbed, static_cast<int>(i) + firstPort, DemoRobot{kSerials[i]}));
    }

    int Run(std::vector<std::string> words, std::ostream& out, std::ostream& err, bool terminal = false) {
        return RunConsoleCommand(std::move(words), out, err, m_clock, "", terminal, m_makeLink);
    }

    void CheckTheWeb() {
        std::ostringstream out, err;
        ASSERT_EQ(Run({"check"}, out, err), EXIT_OK) << err.str();
    }

    // station --json with the options given; during(out) runs beside it and returns once the
    // station is to be stopped (Ctrl-C).
    StationRun RunStation(std::vector<std::string> options, const std::function<void(SharedText&)>& during) {
        SharedText out, err;
        std::ostream outStream(&out), errStream(&err);
        std::thread classroom([&] {
            during(out);
            kill(getpid(), SIGINT);
        });
        options.insert(options.begin(), {"station", "--json"});
        StationRun run;
        run.exitCode = Run(options, outStream, errStream);
        classroom.join();
        std::istringstream text(out.Text());
        std::map<std::string, nlohmann::json> byPath;
        for (std::string line; std::getline(text, line);) {
            const nlohmann::json json = nlohmann::json::parse(line);
            if (json["type"] == "robot") byPath[json["port_path"].get<std::string>()] = json;
            else if (json["type"] == "robot_started") run.started.push_back(json);
            else run.tally = json;
        }
        for (const auto& [path, robot] : byPath) run.robots.push_back(robot);
        run.said = err.Text();
        return run;
    }
    // Waits until count robot lines have been written.
    static bool RobotsEnded(SharedText& out, size_t count) {
        return Eventually([&] { return out.Count("\"type\":\"robot\"") >= count; });
    }

    bool WrittenWholly(DemoBrain& brain) {
        const std::vector<uint8_t> image = DemoBrainImage();
        if (brain.BrainFlash().Read(brain.BrainFlash().AppStart(), image.size()) != image) return false;
        if (brain.Bootloader(0).flash != DemoTextImageFlash(CONTROLLER)) return false;
        for (const DemoPortDevice& device : kDemoPortDevices)
            if (device.outOfDate && brain.Bootloader(device.port).flash != DemoTextImageFlash(device.type))
                return false;
        return true;
    }

    BrainTestbed m_testbed;  // before the brains, which it outlives
    std::vector<std::unique_ptr<DemoBrain>> m_brains;
    OKTUAppEngine::BrainLinkFactory m_makeLink;  // empty: the real worker
};

// Passes every report of a worker on; when told to, throws on the worker's own thread where
// the controller starts being written, as a fault in the worker would.
class ThrowingAtControllerWrite final : public BrainLinkReports {
public:
    explicit ThrowingAtControllerWrite(BrainLinkReports& reports) : m_reports(reports) {}
    void Throw() { m_throw = true; }

    void SetDeviceStatus(int type, int count, const std::string& version) override {
        m_reports.SetDeviceStatus(type, count, version);
    }
    void PostPortState(const PortState& state) override { m_reports.PostPortState(state); }
    void ReportBrainIdentity(const BrainIdentity& identity) override { m_reports.ReportBrainIdentity(identity); }
    void ReportMultipleBrains() override { m_reports.ReportMultipleBrains(); }
    void ReportBrainNotUnderstood() override { m_reports.ReportBrainNotUnderstood(); }
    void ScanFinished() override { m_reports.ScanFinished(); }
    void ReportUnusableBrain(const Error& why) override { m_reports.ReportUnusableBrain(why); }
    void ReportWorkerFailure(const Error& error) override { m_reports.ReportWorkerFailure(error); }
    void FactoryJobEnded(FactoryJob job, const Error& result) override { m_reports.FactoryJobEnded(job, result); }
    void ShowUpgradeWait() override { m_reports.ShowUpgradeWait(); }
    void BrainReappeared() override { m_reports.BrainReappeared(); }
    void ReportUpgradeProgress(int type, int port, int percent) override {
        m_reports.ReportUpgradeProgress(type, port, percent);
    }
    void ReportUpdatePhase(int type, int port, UpdatePhase phase) override {
        if (m_throw && type == CONTROLLER && phase == UpdatePhase::Writing)
            throw std::runtime_error("a fault injected into the worker");
        m_reports.ReportUpdatePhase(type, port, phase);
    }
    void UpgradeSucceeded(int type, int port) override { m_reports.UpgradeSucceeded(type, port); }
    void UpgradeFailed(int type, int port, const Error& error) override { m_reports.UpgradeFailed(type, port, error); }
    void ForcedPortUpdate(int type, int port, bool started) override {
        m_reports.ForcedPortUpdate(type, port, started);
    }

private:
    BrainLinkReports& m_reports;
    bool m_throw = false;  // set before the worker's thread starts
};

struct WithFaultyReports {
    ThrowingAtControllerWrite reports;
};

// The real worker, with a fault injected for the robot at one port path in its own code and
// for the robot at another as its engine starts it (on the robot's own thread).
class FaultyWorker final : private WithFaultyReports, public CDC {
public:
    FaultyWorker(BrainLinkReports& reports, Clock& clock, std::string workerFaultAt, std::string startFaultAt)
        : WithFaultyReports{ThrowingAtControllerWrite(reports)},
          CDC(WithFaultyReports::reports, clock, kSimulatedLinkTimeouts),
          m_workerFaultAt(std::move(workerFaultAt)),
          m_startFaultAt(std::move(startFaultAt)) {}

    Error Init(const WorkerSettings& settings) override {
        if (settings.portPath == m_startFaultAt) throw std::runtime_error("a fault injected into the robot's thread");
        if (settings.portPath == m_workerFaultAt) WithFaultyReports::reports.Throw();
        return CDC::Init(settings);
    }

private:
    const std::string m_workerFaultAt, m_startFaultAt;
};

// Three robots plugged in at once, their brains switching to their boot loaders at about the
// same moment, and a DFU boot loader at a port no robot switched: each robot gets every image
// written exactly, its own through the boot loader at its own port, and the stray one is
// never opened.
TEST_F(HubStationTest, ThreeRobotsAtOnceAreEachWrittenThroughTheirOwnPort) {
    CheckTheWeb();
    UsbTestbed strayUsb(m_testbed.Handle());
    FlashModel strayFlash;
    strayFlash.Fill(0x5A);
    SimulatedDfuDevice stray(strayUsb, strayFlash, 7);
    PlugIn(3);
    const StationRun run = RunStation({}, [](SharedText& out) { RobotsEnded(out, 3); });

    EXPECT_EQ(run.exitCode, EXIT_OK) << run.said;
    ASSERT_EQ(run.robots.size(), 3u) << run.said;
    EXPECT_EQ(run.started.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kSerials[i]);
        EXPECT_TRUE(WrittenWholly(*m_brains[i]));
        EXPECT_EQ(m_brains[i]->DfuAppearances(), 1);
        const nlohmann::json& robot = run.robots[i];
        EXPECT_EQ(robot["port_path"], m_brains[i]->PortPath());
        EXPECT_EQ(robot["serial_number"], kSerials[i]);
        EXPECT_EQ(robot["result"], "updated") << robot;
        ASSERT_EQ(robot["devices"].size(), 5u) << robot;
        EXPECT_EQ(robot["devices"][0]["version_before"], "1.20");
        EXPECT_EQ(robot["devices"][0]["version_after"], "1.22");
    }
    EXPECT_EQ(run.tally["robots_updated"], 3);
    EXPECT_EQ(run.tally["robots_failed"], 0);
    EXPECT_EQ(strayFlash.Read(strayFlash.AppStart(), 4096), std::vector<uint8_t>(4096, 0x5A));
    EXPECT_FALSE(stray.Gone()) << "the stray boot loader was restarted";

    // Each robot's rows carry the port its brain is on.
    std::map<std::string, int> rowsPerRobot;
    for (const UpdateHistoryRow& row : StoredHistory(m_folders)) {
        EXPECT_EQ(row.result, kHistorySucceeded) << row.serialNumber << " " << row.deviceType;
        ++rowsPerRobot[row.serialNumber + " " + row.portPath];
    }
    std::map<std::string, int> expected;
    for (size_t i = 0; i < 3; ++i) expected[std::string(kSerials[i]) + " " + m_brains[i]->PortPath()] = 5;
    EXPECT_EQ(rowsPerRobot, expected);
}

// One of three robots unplugged in the middle of a port device's write: that one failed, the
// other two are updated as if it had never been there.
TEST_F(HubStationTest, ARobotUnpluggedDuringItsWriteFailsAloneAndTheOthersAreUpdated) {
    // Whether the dead line is waited on before the brain leaves the bus is timing.
    AllowLog(wxLOG_Warning, "ReadAck timeout");
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    CheckTheWeb();
    PlugIn(3);
    DemoBrain& pulled = *m_brains[1];
    const int cutPort = kDemoPortDevices[0].port;
    // The line goes dead within the motor's image; the brain then leaves the bus.
    pulled.Brain().WithBootloader(cutPort, [](TextBootloader& b) { b.Blocks().hangUpAfterDataBytes = 100; });
    const StationRun run = RunStation({}, [&](SharedText& out) {
        if (Eventually([&] { return pulled.Bootloader(cutPort).flash.size() >= 100; })) pulled.Unplug();
        RobotsEnded(out, 3);
    });

    EXPECT_EQ(run.exitCode, EXIT_UPDATE_FAILED) << run.said;
    ASSERT_EQ(run.robots.size(), 3u) << run.said;
    for (size_t i : {0u, 2u}) {
        SCOPED_TRACE(kSerials[i]);
        EXPECT_TRUE(WrittenWholly(*m_brains[i]));
        EXPECT_EQ(run.robots[i]["result"], "updated") << run.robots[i];
        EXPECT_EQ(run.robots[i]["serial_number"], kSerials[i]);
    }
    EXPECT_EQ(run.robots[1]["result"], "failed") << run.robots[1].dump();
    EXPECT_EQ(run.robots[1]["serial_number"], kSerials[1]);
    EXPECT_EQ(run.tally["robots_updated"], 2);
    EXPECT_EQ(run.tally["failed_serial_numbers"], nlohmann::json::array({kSerials[1]}));
}

// A fault in one robot's handling, thrown on its worker's thread in the middle of its
// controller's write, or on its own thread as its engine is made, ends that robot alone as
// failed, saying why; the third robot is written wholly.
TEST_F(HubStationTest, AFaultWhileHandlingOneRobotFailsItAloneWithItsReason) {
    ExpectLog(wxLOG_Error, "its handling ended by an exception: a fault injected into the robot's thread");
    ExpectLog(wxLOG_Error, "ended by an exception: a fault injected into the worker");
    ExpectLog(wxLOG_Error, "Update of the Controller failed: a fault injected into the worker (JobFault)");
    CheckTheWeb();
    PlugIn(3);
    const std::string workerFaultAt = m_brains[1]->PortPath(), startFaultAt = m_brains[2]->PortPath();
    m_makeLink = [&](BrainLinkReports& reports) {
        return std::make_unique<FaultyWorker>(reports, m_clock, workerFaultAt, startFaultAt);
    };
    const StationRun run = RunStation({}, [](SharedText& out) { RobotsEnded(out, 3); });

    EXPECT_EQ(run.exitCode, EXIT_UPDATE_FAILED) << run.said;
    ASSERT_EQ(run.robots.size(), 3u) << run.said;
    EXPECT_EQ(run.robots[0]["result"], "updated") << run.robots[0];
    EXPECT_TRUE(WrittenWholly(*m_brains[0]));

    const nlohmann::json& workerFault = run.robots[1];
    EXPECT_EQ(workerFault["result"], "failed") << workerFault;
    EXPECT_EQ(workerFault["serial_number"], kSerials[1]);
    ASSERT_EQ(workerFault["devices"].size(), 5u) << workerFault;
    EXPECT_EQ(workerFault["devices"][0]["result"], kHistorySucceeded) << "its brain was written before the fault";
    EXPECT_EQ(workerFault["devices"][1]["reason"],
              "The program failed while updating the Controller (a fault injected into the worker).\nTurn the Robot "
              "Brain off and on again, then try again.");
    EXPECT_TRUE(m_brains[1]->Bootloader(kDemoPortDevices[0].port).flash.empty()) << "written after the fault";

    const nlohmann::json& startFault = run.robots[2];
    EXPECT_EQ(startFault["result"], "failed") << startFault;
    EXPECT_EQ(startFault["reason"],
              "the program failed while handling this robot (a fault injected into the robot's thread)");
    EXPECT_EQ(m_brains[2]->DfuAppearances(), 0);
    EXPECT_EQ(run.tally["robots_updated"], 1);
}

// Ctrl-C while three brains are being written: each finishes the device it is writing, and
// nothing after it is started.
TEST_F(HubStationTest, CtrlCLetsEveryRobotFinishTheDeviceItIsWriting) {
    CheckTheWeb();
    PlugIn(3);
    const StationRun run = RunStation({}, [&](SharedText&) {
        Eventually([&] {
            for (const auto& brain : m_brains)
                if (brain->DfuAppearances() == 0) return false;
            return true;
        });
    });

    EXPECT_EQ(run.exitCode, EXIT_UPDATE_FAILED) << run.said;
    ASSERT_EQ(run.robots.size(), 3u) << run.said;
    const std::vector<uint8_t> image = DemoBrainImage();
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kSerials[i]);
        EXPECT_EQ(m_brains[i]->BrainFlash().Read(m_brains[i]->BrainFlash().AppStart(), image.size()), image);
        EXPECT_TRUE(m_brains[i]->Bootloader(0).flash.empty()) << "the controller was started after the stop";
        EXPECT_EQ(run.robots[i]["result"], "failed");
        EXPECT_EQ(run.robots[i]["devices"][0]["result"], kHistorySucceeded) << run.robots[i];
    }
}

// More robots than the station runs at once, on a terminal: it says so, shows a live line
// for each robot being written, and the one left waiting is updated once another is done.
TEST_F(HubStationTest, ARobotBeyondTheLimitWaitsItsTurnAndEachRobotIsShownLive) {
    CheckTheWeb();
    PlugIn(3);
    SharedText out, err;
    std::ostream outStream(&out), errStream(&err);
    std::thread classroom([&] {
        Eventually([&] { return out.Count(": updated ") >= 3; });
        kill(getpid(), SIGINT);
    });
    const int exitCode = Run({"station", "--at-once", "2"}, outStream, errStream, true);
    classroom.join();
    const std::string text = out.Text();

    EXPECT_EQ(exitCode, EXIT_OK) << text << err.Text();
    EXPECT_NE(text.find("More Robot Brains are connected than are updated at once (2): the others wait until a "
                        "robot is done.\n"),
              std::string::npos)
        << text;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kSerials[i]);
        EXPECT_TRUE(WrittenWholly(*m_brains[i]));
        const std::string path = m_brains[i]->PortPath();
        EXPECT_NE(text.find(path + " " + kSerials[i] + ": updated Robot Brain 1.20 -> 1.22, Controller 1.05 -> 1.06"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(path + " " + kSerials[i] + " [1/5] Robot Brain: writing the new firmware"),
                  std::string::npos)
            << "the live line while its brain was written";
    }
    EXPECT_LT(std::min(text.find(m_brains[0]->PortPath() + " " + kSerials[0] + ": updated"),
                       text.find(m_brains[1]->PortPath() + " " + kSerials[1] + ": updated")),
              text.find(m_brains[2]->PortPath() + ": started"))
        << "the third robot waited for one of the first two";
    EXPECT_NE(text.find("Robots updated: 3, already up to date: 0, failed: 0\n"), std::string::npos) << text;
}

}  // namespace

// The robots' engines follow the station's --force as its own engine does: on a nearly empty
// battery every robot is refused without it, and written with it.
TEST_F(HubStationTest, ALowBatteryRefusesEveryRobotUnlessForced) {
    ExpectLog(wxLOG_Warning, "The computer runs on its battery");
    CheckTheWeb();
    PrivateSystemBus bus(PrivateSystemBus::Peers::LogindAndUPower, true, 9.7);
    ASSERT_EQ(bus.Failure(), "");
    PlugIn(2);
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "without --force");
        const StationRun run = RunStation(force ? std::vector<std::string>{"--force"} : std::vector<std::string>{},
                                          [](SharedText& out) { RobotsEnded(out, 2); });
        ASSERT_EQ(run.robots.size(), 2u) << run.said;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(run.robots[i]["result"], force ? "updated" : "failed") << run.robots[i];
            EXPECT_EQ(m_brains[i]->DfuAppearances(), force ? 1 : 0);
            EXPECT_EQ(WrittenWholly(*m_brains[i]), force);
        }
    }
}
