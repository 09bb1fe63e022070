// The brain link worker's scans, change checks and job control, end to end against the
// simulated brain (real sysfs discovery and termios under umockdev). The worker's clock is
// the fixture's fake one: the tests let its idle waits pass, and its pauses take no time.
#include "comm/CDC.h"

#include "app/BrainUpdateSteps.h"
#include "app/FailureSentences.h"
#include "lib/serial/SerialPort.h"
#include "tests/sim/DeviceNodeAccess.h"
#include "tests/support/StrictLog.h"
#include "tests/support/WorkerFixture.h"

namespace {

SimFault Silence(int times) {
    SimFault fault;
    fault.kind = FaultKind::kSilence;
    fault.times = times;
    return fault;
}

// A port's answer that comes late, yet well within the time-out of the read waiting for it.
SimFault LateComponentAnswer() {
    SimFault fault;
    fault.kind = FaultKind::kLate;
    fault.delayMs = static_cast<int>(SilentReadMs(kComponentReplySize) / 2);
    return fault;
}

PortState Port(int port, int type, bool present, bool updateNeeded, const std::string& version) {
    PortState state = PortState::Cleared(port);
    state.type = type;
    state.present = present;
    state.updateNeeded = updateNeeded;
    state.version = version;
    return state;
}

void ExpectPorts(const std::vector<PortState>& actual, const std::vector<PortState>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i + 1));
        EXPECT_EQ(actual[i].port, expected[i].port);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_EQ(actual[i].present, expected[i].present);
        EXPECT_EQ(actual[i].updateNeeded, expected[i].updateNeeded);
        EXPECT_EQ(actual[i].version, expected[i].version);
    }
}

std::vector<PortState> AllCleared() {
    std::vector<PortState> ports;
    for (int port = 1; port <= kPortCount; ++port) ports.push_back(PortState::Cleared(port));
    return ports;
}

using CDCTest = WorkerFixture;

TEST_F(CDCTest, StartUpWithoutBrainScansOnceAndReportsEverythingAbsent) {
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    ASSERT_TRUE(WaitUntil([&] { return LastStatus(BRAIN).count == 0; }, 5s)) << "the DFU probe reports the brain";
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device not found"));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Polling for DFU devices"));
    EXPECT_EQ(LastStatus(CONTROLLER).count, 0);
    ExpectPorts(LastPorts(), AllCleared());

    // Without a brain port nothing runs periodically: no second scan after an idle wait.
    ASSERT_TRUE(PassIdleWait());
    EXPECT_EQ(m_clock.Waits(Deadline{"kIdleWaitMs", 2000}), 2);
    EXPECT_EQ(m_log.Count("Polling for CDC devices"), 1);
    EXPECT_EQ(Scans(), 1);
    EXPECT_TRUE(Texts(EVT_INFORMATION).empty());
}

TEST_F(CDCTest, BrainWaitingInDfuModeIsReportedInItsBootLoader) {
    // A fault left as it is: the stored versions for a brain in its boot loader are read at once,
    // and while the engine's own check of the store at start still holds it, the read is told as
    // the store "locked by another program".
    AllowLog(wxLOG_Warning, "The firmware store is locked by another program");
    m_usb = std::make_unique<UsbTestbed>(m_testbed.Handle());
    m_dfuDevice = std::make_unique<SimulatedDfuDevice>(*m_usb, m_flash, 9);
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    ASSERT_TRUE(WaitUntil([&] { return LastStatus(BRAIN).count == 1; }, 5s));
    EXPECT_TRUE(LastStatus(BRAIN).inBootLoader);
    EXPECT_EQ(LastStatus(BRAIN).deviceVersion, "") << "no firmware runs: no version";
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device not found"));
}

TEST_F(CDCTest, ScanReportsBrainControllerAndPortsInPortOrderAndIdleChecksChangeNothing) {
    PlugBrain().Change([](BrainState& s) {
        s.ports[0] = {MOTOR, 0x01, 3};
        s.ports[2] = {RGB_SENSOR, 0x41, 7};   // needs an update
        s.ports[6] = {GYRO_SENSOR, 0x81, 9};  // present but not to be used
        s.ports[8] = {0, 0x40, 0};            // an update flag without a device
        s.ports[11] = {SONAR_SENSOR, 0x01, 2};
    });
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));

    DeviceStatus brain = LastStatus(BRAIN);
    EXPECT_EQ(brain.count, 1);
    EXPECT_EQ(brain.deviceVersion, "1.20");
    EXPECT_EQ(LastStatus(CONTROLLER).deviceVersion, "1.05");
    std::vector<PortState> expected = AllCleared();
    expected[0] = Port(1, MOTOR, true, false, "3");
    expected[2] = Port(3, RGB_SENSOR, true, true, "7");
    expected[6] = Port(7, 0, true, false, "");
    expected[11] = Port(12, SONAR_SENSOR, true, false, "2");
    ExpectPorts(LastPorts(), expected);
    // The scan's end brings the same as one picture.
    const ScanPicture scan = Events(EVT_SCAN_COMPLETED).back().scan;
    EXPECT_TRUE(scan.brain.present);
    EXPECT_EQ(scan.brain.version, "1.20");
    EXPECT_EQ(scan.controller.version, "1.05");
    ExpectPorts(std::vector<PortState>(scan.ports.begin(), scan.ports.end()), expected);
    for (const char* line : {"CDC device found on /dev/ttyACM0", "Brain master version 1.20",
                             "Brain bootloader version 1.02", "Joystick master version 1.05", "Brain status: 0x04",
                             "Port  3: 0x04 0x41 0x07", "Port 12: 0x07 0x01 0x02"})
        EXPECT_TRUE(m_log.Contains(wxLOG_Message, line)) << line;

    // Two idle checks find nothing changed, ports 7 and 9 included. A check sends its status query
    // before the port queries, so wait for the second check's last port query, not its first frame.
    const int queries = FramesOf(CMD_QUERY1);
    ASSERT_TRUE(PassIdleWait());
    ASSERT_TRUE(PassIdleWait());
    EXPECT_EQ(FramesOf(CMD_QUERY1), queries + 2);
    EXPECT_EQ(FramesOf(CMD_GET_COMPONENT), 3 * kPortCount);
    EXPECT_EQ(m_log.Count("status changed"), 0);
    EXPECT_EQ(Scans(), 1);
}

TEST_F(CDCTest, IdleCheckSeesAChangedPortOrControllerAndRescans) {
    PlugBrain().Change([](BrainState& s) {
        s.ports[2] = {MOTOR, 0x01, 3};
        s.ports[4] = {LED_SENSOR, 0x01, 1};
    });
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));

    Brain().Change([](BrainState& s) { s.ports[2] = {}; });
    ASSERT_TRUE(PassIdleWait());
    ASSERT_TRUE(WaitForLine("Port 3 status changed"));
    ASSERT_TRUE(WaitForScans(2));
    std::vector<PortState> expected = AllCleared();
    expected[4] = Port(5, LED_SENSOR, true, false, "1");
    ExpectPorts(LastPorts(), expected);
    EXPECT_EQ(m_log.Count("status changed"), 1) << "only port 3 changed";

    Brain().Change([](BrainState& s) { s.status = 0; });
    ASSERT_TRUE(PassIdleWait());
    ASSERT_TRUE(WaitForLine("Joystick presence status changed"));
    ASSERT_TRUE(WaitForScans(3));
    EXPECT_EQ(LastStatus(CONTROLLER).count, 0);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Joystick not detected"));
}

// The window reaches the worker through the engine (an environment change asks for a scan,
// a factory command starts a job). While an idle check waits for a brain whose ports answer
// late, those calls still return at once; the job runs after the check.
TEST_F(CDCTest, WindowCallsReturnAtOnceWhileTheIdleCheckWaitsForLateAnswers) {
    PlugBrain();
    // Reads that wait long for a late answer: the worker is still inside its query for as
    // long as the brain keeps the answer back, however busy the machine.
    SerialTimeouts patient = kSimulatedLinkTimeouts;
    patient.readTotalMs = patient.readIntervalMs = 60000;
    StartWorker(patient);
    ASSERT_TRUE(WaitForScans(1));
    const SimFault late = LateComponentAnswer();
    for (int port = 1; port <= kPortCount; ++port) Brain().InjectComponentFault(port, late);
    Brain().KeepNextLateAnswer();
    ASSERT_TRUE(WaitForIdle());
    m_clock.Pass(kIdleWaitMs);
    // The check has sent its first late port query, and waits for the answer kept back.
    ASSERT_TRUE(WaitUntil([&] { return Brain().KeepsAnAnswer(); }, 15s));
    const int queries = FramesOf(CMD_GET_COMPONENT);

    m_engine->RequestPoll();
    const Error accepted = m_engine->EraseCatalog();
    EXPECT_TRUE(accepted.Ok()) << accepted.Text();
    // Calls that waited for the worker would have returned only after the answer, once no
    // longer kept, had let the check go on.
    EXPECT_TRUE(Brain().KeepsAnAnswer()) << "the calls did not wait for the worker's query";
    EXPECT_EQ(FramesOf(CMD_GET_COMPONENT), queries);
    Brain().LetKeptAnswerGo();

    ASSERT_TRUE(WaitForEvent(EVT_INFORMATION, 1, 15s));
    EXPECT_EQ(Texts(EVT_INFORMATION)[0], "Erasing the catalog data was successful!");
    EXPECT_EQ(Brain().State().catalogErases, 1);
    ASSERT_TRUE(WaitForScans(2));
}

TEST_F(CDCTest, TwoBrainsAreReportedAndCountAsNone) {
    PlugBrain("ttyACM0");
    PlugBrain("ttyACM1");
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    ASSERT_TRUE(WaitForEvent(EVT_MULTIPLE_BRAINS));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "More than 1 CDC device found"));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device not found"));
    EXPECT_EQ(LastStatus(BRAIN).count, 0);
    ExpectPorts(LastPorts(), AllCleared());
    EXPECT_TRUE(Texts(EVT_INFORMATION).empty()) << "no connection problem is claimed";
    EXPECT_EQ(FramesOf(CMD_QUERY1), 0);
}

TEST_F(CDCTest, ConnectionProblemIsShownOnceUntilAGoodScan) {
    ExpectLog(wxLOG_Error, "Error opening serial port");
    const std::string path = m_testbed.AddUsbSerial("ttyACM0");
    m_brains.push_back(std::make_unique<SimulatedBrain>(m_testbed.TakeLine("ttyACM0")));
    SerialPort otherProgram;
    ASSERT_TRUE(otherProgram.Open(path).Ok());
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    EXPECT_EQ(m_log.Count("Brain found but could not get version"), kScanAttempts);
    EXPECT_EQ(m_log.Count("CDC device not found"), 1);
    ASSERT_TRUE(WaitForEvent(EVT_INFORMATION));
    EXPECT_EQ(Texts(EVT_INFORMATION), std::vector<std::string>{kPortBusyText}) << "the user is told who holds it";

    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(2));
    EXPECT_EQ(Texts(EVT_INFORMATION).size(), 1u) << "a second scan does not repeat it";

    otherProgram.Close();
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(3));
    EXPECT_EQ(LastStatus(BRAIN).count, 1);

    // The brain now cannot be written to at all: after the good scan the text comes again.
    Brain().HangUp();
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(4));
    ASSERT_EQ(Texts(EVT_INFORMATION).size(), 2u);
    EXPECT_EQ(Texts(EVT_INFORMATION)[1], kConnectionProblemText);
}

// A brain unplugged in the middle of its scan cannot be opened again: it is gone, and the
// user, who just unplugged it, is told of no connection problem.
TEST_F(CDCTest, BrainUnpluggedDuringItsScanIsNotAConnectionProblem) {
    // A robot's serial port may be found on the bus before its node can be opened (just plugged in) or
    // after it has gone (just unplugged), and a robot may leave while its answer is read: timing.
    AllowLog(wxLOG_Error, "Invalid response header");
    AllowLog(wxLOG_Error, "Error opening serial port");
    PlugBrain();
    SimFault unplugged;
    unplugged.kind = FaultKind::kHangUp;
    Brain().InjectFault(CMD_QUERY1, unplugged);
    m_clock.Hold(kScanRetryPauseMs);
    StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return m_clock.Waiting(kScanRetryPauseMs) == 1; }, 15s));
    m_testbed.Unplug("ttyACM0");
    for (int attempt = 0; attempt < kScanAttempts; ++attempt) m_clock.Pass(kScanRetryPauseMs);
    ASSERT_TRUE(WaitForScans(1));
    EXPECT_GE(m_log.Count("Error opening serial port /dev/ttyACM0"), 1) << "the brain was gone when it was opened";
    EXPECT_EQ(LastStatus(BRAIN).count, 0);
    EXPECT_TRUE(Texts(EVT_INFORMATION).empty());
}

// Without the udev rule the brain's nodes are there but cannot be opened: the user is told
// the fix, once, rather than only that something went wrong.
TEST_F(CDCTest, BrainPortThatCannotBeOpenedNamesTheMissingRuleOnce) {
    ExpectLog(wxLOG_Error, "Error opening serial port");
    ExpectLog(wxLOG_Error, "Permission to use");
    PlugBrain();
    WithoutFileAccessOverride asUser;
    DeniedDeviceNode denied(m_testbed.Handle(), "/dev/ttyACM0");
    StartWorker();
    ASSERT_TRUE(WaitForEvent(EVT_INFORMATION));
    EXPECT_EQ(Texts(EVT_INFORMATION), std::vector<std::string>{kPermissionProblemText});
    EXPECT_GE(m_log.Count("the udev rule that gives users access"), 1);
    ASSERT_TRUE(WaitForScans(1));

    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(2));
    EXPECT_EQ(Texts(EVT_INFORMATION).size(), 1u);

    denied.Allow();
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(3));
    EXPECT_EQ(LastStatus(BRAIN).count, 1);
}

TEST_F(CDCTest, DfuBootLoaderThatCannotBeOpenedNamesTheMissingRuleOnce) {
    ExpectLog(wxLOG_Error, "Permission to use the Robot Brain's DFU boot loader was denied");
    m_usb = std::make_unique<UsbTestbed>(m_testbed.Handle());
    m_dfuDevice = std::make_unique<SimulatedDfuDevice>(*m_usb, m_flash, 9);
    WithoutFileAccessOverride asUser;
    DeniedDeviceNode denied(m_usb->Get(), UsbTestbed::DeviceNode(9));
    StartWorker();
    ASSERT_TRUE(WaitForEvent(EVT_INFORMATION));
    EXPECT_EQ(Texts(EVT_INFORMATION), std::vector<std::string>{kDfuPermissionProblemText});
    EXPECT_EQ(m_log.Count("DFU boot loader was denied"), 1);
    EXPECT_EQ(LastStatus(BRAIN).count, 0);

    Worker().RequestRescan();
    ASSERT_TRUE(WaitForLine("Polling for DFU devices", 2));
    ASSERT_TRUE(WaitForScans(2));
    EXPECT_EQ(Texts(EVT_INFORMATION).size(), 1u);
    EXPECT_EQ(m_log.Count("DFU boot loader was denied"), 1);

    denied.Allow();
    Worker().RequestRescan();
    ASSERT_TRUE(WaitUntil([&] { return LastStatus(BRAIN).count == 1; }, 5s));
    EXPECT_TRUE(LastStatus(BRAIN).inBootLoader);
}

TEST(UnusableBrainSentenceTest, NamesTheCauseWhereTheWorkerKnowsIt) {
    struct Case { Error why; const char* text; };
    const Case cases[] = {
        {Error(ErrorCode::AccessDenied), kPermissionProblemText},
        {Error(ErrorCode::AccessDenied).Within(kOpeningBootLoaderStep), kDfuPermissionProblemText},
        {Error(ErrorCode::PortInUse), kPortBusyText},
        {Error(ErrorCode::PortNotOpened, "Input/output error"), kConnectionProblemText},
        {Error(ErrorCode::CommandNotSent), kConnectionProblemText},
    };
    for (const Case& c : cases) EXPECT_EQ(UnusableBrainSentence(c.why), c.text) << c.why.Text();
}

TEST_F(CDCTest, FailedQueryOfPort7OnlyClearsThatPort) {
    ExpectLog(wxLOG_Error, "asking the brain for a port's device: GetComponentResponse command failed");
    PlugBrain().Change([](BrainState& s) {
        s.ports[6] = {MOTOR, 0x01, 3};
        s.ports[7] = {MOTOR, 0x01, 4};
    });
    Brain().InjectComponentFault(7, Silence(1));
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    std::vector<PortState> expected = AllCleared();
    expected[7] = Port(8, MOTOR, true, false, "4");
    ExpectPorts(LastPorts(), expected);
    EXPECT_EQ(m_log.Count("CDC device found on"), 1) << "the scan was complete";
    EXPECT_EQ(LastStatus(BRAIN).count, 1);
}

TEST_F(CDCTest, FailedQueryOfPort12RepeatsTheWholeScan) {
    ExpectLog(wxLOG_Error, "asking the brain for a port's device: GetComponentResponse command failed");
    PlugBrain().Change([](BrainState& s) { s.ports[0] = {MOTOR, 0x01, 3}; });
    Brain().InjectComponentFault(12, Silence(kScanAttempts));
    StartWorker();
    ASSERT_TRUE(WaitForLine("CDC device not found"));
    ASSERT_TRUE(WaitForScans(1)) << "every attempt belongs to one scan";
    EXPECT_EQ(m_log.Count("CDC device found on"), kScanAttempts);
    EXPECT_EQ(FramesOf(CMD_QUERY1), kScanAttempts);
    EXPECT_EQ(FramesOf(CMD_GET_COMPONENT), kScanAttempts * kPortCount);
    ExpectPorts(LastPorts(), AllCleared());
    EXPECT_EQ(LastStatus(CONTROLLER).count, 0);
    EXPECT_TRUE(Texts(EVT_INFORMATION).empty()) << "the brain answered its queries";
}

TEST_F(CDCTest, RescanRequestedAfterTheScanListedThePortsGetsAScanOfItsOwn) {
    PlugBrain();
    Brain().InjectComponentFault(6, LateComponentAnswer());
    StartWorker();
    // The scan has listed the ports once the brain is queried; it then waits for port 6.
    ASSERT_TRUE(WaitUntil([&] { return FramesOf(CMD_QUERY1) == 1; }, 10s));
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForScans(2, 5s));
    EXPECT_EQ(m_log.Count("Polling for CDC devices"), 2);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(m_log.Count("Polling for CDC devices"), 2) << "one request, one scan";
}

TEST_F(CDCTest, BrainPluggedInWhileIdleIsFoundThroughTheDeviceChangeWatcher) {
    // The brain's port may be found on the bus before its node can be opened: the scans that
    // try it then log that they could not, until it can.
    AllowLog(wxLOG_Error, "serial port /dev/ttyACM0: 2");
    StartWorker();
    ASSERT_TRUE(WaitForScans(1));
    PlugBrain();
    // Only the watcher can tell: without a brain port there is no periodic check at all.
    ASSERT_TRUE(WaitUntil([&] { return LastStatus(BRAIN).count == 1; }, 5s));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Device change detected"));
    EXPECT_EQ(LastStatus(BRAIN).deviceVersion, "1.20");
}

}  // namespace
