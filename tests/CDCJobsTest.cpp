// The brain link worker's jobs, end to end: controller and port-device updates through the
// simulated brain's bootloader pass-through, the brain update over USB DFU with the
// simulated brain changing personality in one testbed, and the factory jobs.
#include "comm/CDC.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <thread>

#include "app/FailureSentences.h"
#include "app/Settings.h"
#include "comm/BootloaderDownload.h"
#include "comm/DFUManager.h"
#include "tests/sim/BrainFirmware.h"
#include "tests/sim/DeviceNodeAccess.h"
#include "tests/support/StrictLog.h"
#include "tests/support/WorkerFixture.h"

namespace {

using Flash = std::map<uint32_t, uint8_t>;

// 200 bytes from 0xF000 (four 64-byte blocks), and the reset vector.
std::string ImageText() {
    std::string text = "@F000\n";
    for (int i = 0; i < 200; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X%c", (i * 7 + 3) & 0xFF, i % 16 == 15 ? '\n' : ' ');
        text += byte;
    }
    return text + "\n@FFFE\n00 F0\nq\n";
}

Flash ImageFlash() {
    Flash flash;
    for (uint32_t i = 0; i < 200; ++i) flash[0xF000 + i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
    return flash;
}

const std::string kImage = ImageText();
const auto* kImageBytes = reinterpret_cast<const uint8_t*>(kImage.data());

SimFault Fault(FaultKind kind, int times = 1) {
    SimFault fault;
    fault.kind = kind;
    fault.times = times;
    return fault;
}

class CDCJobsTest : public WorkerFixture {
protected:
    // A brain with its controller and a motor on port 3; the worker has scanned it.
    void StartWithBrain() {
        PlugBrain().Change([](BrainState& s) { s.ports[2] = {MOTOR, 0x01, 3}; });
        StartWorker();
        ASSERT_TRUE(WaitForScans(1));
    }
    TextBootloader Bootloader(int which) {
        TextBootloader copy;
        Brain().WithBootloader(which, [&](TextBootloader& b) { copy = b; });
        return copy;
    }
    std::vector<UpgradeProgress> Outcomes() {
        std::vector<UpgradeProgress> outcomes;
        for (const RecordedEvent& e : Events(EVT_DEVICE_UPGRADE_COMPLETE)) outcomes.push_back(e.progress);
        for (const RecordedEvent& e : Events(EVT_DEVICE_UPGRADE_FAILED)) outcomes.push_back(e.progress);
        return outcomes;
    }
    bool WaitForOutcome(std::chrono::milliseconds timeout = 30s) {
        return WaitUntil([&] { return !Outcomes().empty(); }, timeout);
    }
    void ExpectOutcome(wxEventType type, int deviceType, int port) {
        const std::vector<RecordedEvent> events = Events(type);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].progress.type, deviceType);
        EXPECT_EQ(events[0].progress.port, port);
        EXPECT_EQ(Outcomes().size(), 1u);
    }
    std::vector<int> Progress(int type, int port) {
        std::vector<int> percents;
        for (const RecordedEvent& e : Events(EVT_UPGRADE_PROGRESS)) {
            EXPECT_EQ(e.progress.type, type);
            EXPECT_EQ(e.progress.port, port);
            percents.push_back(e.progress.percent);
        }
        return percents;
    }
    // The phases reported for the device of type on port, in order.
    std::vector<UpdatePhase> Phases(int type, int port) {
        std::vector<UpdatePhase> phases;
        for (const RecordedEvent& e : Events(EVT_UPDATE_PHASE)) {
            EXPECT_EQ(e.phase.type, type);
            EXPECT_EQ(e.phase.port, port);
            phases.push_back(e.phase.phase);
        }
        return phases;
    }
    // The engine's lines for failed updates, each whole: what was being done, the cause, and
    // what the user was told.
    std::vector<std::string> FailureLines() {
        std::vector<std::string> lines;
        for (const std::string& line : m_log.Texts(wxLOG_Error))
            if (line.rfind("Update of the ", 0) == 0) lines.push_back(line);
        return lines;
    }
    std::string OnlyFailureLine() {
        const std::vector<std::string> lines = FailureLines();
        EXPECT_EQ(lines.size(), 1u) << "a failure is logged once";
        return lines.empty() ? "" : lines.back();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    std::string InformationAfter(const std::function<Error()>& start) {
        const size_t before = Texts(EVT_INFORMATION).size();
        EXPECT_TRUE(start().Ok());
        EXPECT_TRUE(WaitUntil([&] { return Texts(EVT_INFORMATION).size() > before; }, 10s));
        const std::vector<std::string> texts = Texts(EVT_INFORMATION);
        return texts.size() > before ? texts.back() : "";
    }
};

TEST_F(CDCJobsTest, ControllerUpdateWritesTheImageAndReportsSuccess) {
    StartWithBrain();
    {
        std::vector<uint8_t> callersImage(kImage.begin(), kImage.end());
        ASSERT_TRUE(Worker().StartControllerUpdate(callersImage.data(), callersImage.size()).Ok());
        std::fill(callersImage.begin(), callersImage.end(), 0);  // the job works on its own copy
    }
    ASSERT_TRUE(WaitForOutcome());
    // The controller is given its time to erase, and to restart after the closing "q".
    EXPECT_EQ(m_clock.Waits(Deadline{"kErasePauseMs", 1000}), 1);
    EXPECT_EQ(m_clock.Waits(Deadline{"kControllerEndPauseMs", 2000}), 1);

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, CONTROLLER, 0);
    const TextBootloader controller = Bootloader(0);
    EXPECT_EQ(controller.flash, ImageFlash());
    EXPECT_EQ(controller.startAddress, 0xF000);
    EXPECT_EQ(controller.transcript.back(), 'q');
    EXPECT_EQ(Phases(CONTROLLER, 0), (std::vector<UpdatePhase>{UpdatePhase::Erasing, UpdatePhase::Writing,
                                                               UpdatePhase::Restarting}));
    const std::vector<int> percents = Progress(CONTROLLER, 0);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC download successful"));
    // The engine's empty queue asks for a scan at the end.
    EXPECT_TRUE(WaitForScans(2));
}

TEST_F(CDCJobsTest, PortDeviceUpdateWritesTheImageAndReportsSuccess) {
    StartWithBrain();
    ASSERT_TRUE(Worker().StartDeviceUpdate(kImageBytes, kImage.size(), 3).Ok());
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(m_clock.Waits(Deadline{"kErasePauseMs", 1000}), 1);
    EXPECT_EQ(m_clock.Waits(Deadline{"kPortDeviceEndPauseMs", 2500}), 1);

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, MOTOR, 3);
    EXPECT_EQ(Brain().State().selectedPort, 3);
    EXPECT_EQ(Bootloader(3).flash, ImageFlash());
    EXPECT_EQ(Bootloader(3).transcript.back(), 'q');
    EXPECT_TRUE(Bootloader(0).transcript.empty());
    EXPECT_FALSE(Progress(MOTOR, 3).empty());
    EXPECT_EQ(Phases(MOTOR, 3), (std::vector<UpdatePhase>{UpdatePhase::Erasing, UpdatePhase::Writing,
                                                          UpdatePhase::Restarting}));
    EXPECT_EQ(m_log.Count("StartI2CBootloader failed"), 0);
}

TEST_F(CDCJobsTest, PortDeviceBootloaderRefusingThreeTimesEndsWithoutClosingQ) {
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    Settings::WriteBool(Settings::kLogCommData, true);  // shows every byte written
    StartWithBrain();
    Brain().InjectFault(CMD_START_I2C_BOOTLOADER, Fault(FaultKind::kNack, 3));
    m_log.Take();
    ASSERT_TRUE(Worker().StartDeviceUpdate(kImageBytes, kImage.size(), 3).Ok());
    ASSERT_TRUE(WaitForOutcome());

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, MOTOR, 3);
    EXPECT_EQ(FramesOf(CMD_START_I2C_BOOTLOADER), 3 * kBootloaderStartRepeats);
    EXPECT_EQ(m_log.Count("CDC StartI2CBootloader failed"), 0) << "a refusal is not logged per try";
    EXPECT_EQ(OnlyFailureLine(), "Update of the Motor on port 3 failed: starting the device's boot loader (3 tries): "
                                 "the boot loader answered NACK (Refused). Told the user: The Motor on port 3 refused "
                                 "to take new firmware, so nothing was written. Check that the right device is on its "
                                 "port, turn the Robot Brain off and on, then try again.");
    EXPECT_EQ(m_log.Count("CDC WRITE: 0x71"), 0) << "no closing q";
    EXPECT_TRUE(Bootloader(3).transcript.empty());
}

TEST_F(CDCJobsTest, PortDeviceBootloaderSilentTwiceThenAcceptingIsUpdated) {
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: No response received");
    ExpectLog(wxLOG_Error, "CDC StartI2CBootloader failed");
    StartWithBrain();
    Brain().InjectFault(CMD_START_I2C_BOOTLOADER, Fault(FaultKind::kSilence, 2));
    ASSERT_TRUE(Worker().StartDeviceUpdate(kImageBytes, kImage.size(), 3).Ok());
    ASSERT_TRUE(WaitForOutcome());

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, MOTOR, 3);
    EXPECT_EQ(m_log.Texts(wxLOG_Error), (std::vector<std::string>{"CDC StartI2CBootloader failed (0)",
                                                                  "CDC StartI2CBootloader failed (1)"}));
    EXPECT_EQ(Bootloader(3).flash, ImageFlash());
}

TEST_F(CDCJobsTest, FailedUpdatesEndWithTheClosingQAndTheirResult) {
    ExpectLog(wxLOG_Warning, "ReadAck timeout");
    ExpectLog(wxLOG_Error, "Update of the Controller failed: checking the image: line");
    ExpectLog(wxLOG_Error, "Update of the Motor on port");
    StartWithBrain();
    const std::string notAnImage = "31 40\n@F000\n";  // data before any address

    // A controller image that is not firmware text: the bootloader is never started.
    ASSERT_TRUE(
        Worker().StartControllerUpdate(reinterpret_cast<const uint8_t*>(notAnImage.data()), notAnImage.size()).Ok());
    ASSERT_TRUE(WaitForOutcome());
    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, CONTROLLER, 0);
    EXPECT_EQ(OnlyFailureLine(), "Update of the Controller failed: checking the image: line 1: data before the first "
                                 "address line (ImageRefused). Told the user: The firmware for the Controller is not a "
                                 "valid firmware image: line 1: data before the first address line. Nothing was written "
                                 "to the Controller.");
    EXPECT_EQ(FramesOf(CMD_START_JOYSTICK_BOOTLOADER), 0);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Cmd q failed")) << "the closing q went to the brain";

    // A checksum that does not match after the first block of a port device.
    ASSERT_TRUE(WaitForScans(2));
    m_window.Take();
    Brain().WithBootloader(3, [](TextBootloader& b) { b.Blocks().wrongChecksumAfterBlock = 1; });
    m_log.Take();
    ASSERT_TRUE(Worker().StartDeviceUpdate(kImageBytes, kImage.size(), 3).Ok());
    ASSERT_TRUE(WaitForOutcome());
    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, MOTOR, 3);
    const std::string failure = OnlyFailureLine();
    EXPECT_TRUE(Has(failure, "Update of the Motor on port 3 failed: writing the image: sending the segment at 0xF000: "
                             "Checksum failed (calculated 0x"))
        << failure;
    EXPECT_TRUE(Has(failure, ") after the block at 0xF000 (ChecksumMismatch). Told the user: The Motor on port 3 "
                             "received the firmware damaged"))
        << failure;
    EXPECT_EQ(Bootloader(3).transcript.back(), 'q');
    EXPECT_EQ(Phases(MOTOR, 3), (std::vector<UpdatePhase>{UpdatePhase::Erasing, UpdatePhase::Writing}))
        << "a device whose write failed is not said to restart";
}

// A file that is not firmware text, or holds no data, once erased the device and wrote
// nothing (or wrong bytes) while the update reported success. One test per kind of file: the
// closing "q" each refusal still sends waits out the serial link's real answer time-out.
struct RefusedImage {
    const char* name;
    std::string image;
    std::string text;
};

// ctest's test names show the case by its name.
void PrintTo(const RefusedImage& c, std::ostream* out) { *out << c.name; }

class CDCRefusedImageTest : public CDCJobsTest, public testing::WithParamInterface<RefusedImage> {};

TEST_P(CDCRefusedImageTest, NeverReachesTheDeviceAndTheUserIsToldWhy) {
    const RefusedImage& c = GetParam();
    ExpectLog(wxLOG_Warning, "ReadAck timeout");  // the closing q the controller's job sends all the same
    ExpectLog(wxLOG_Error, "Update of the Controller failed: checking the image");
    ExpectLog(wxLOG_Error, "Update of the Motor on port 3 failed: checking the image");
    StartWithBrain();
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.image.data());
    for (int port : {0, 3}) {
        m_window.Take();
        m_log.Take();
        ASSERT_TRUE((port == 0 ? Worker().StartControllerUpdate(bytes, c.image.size())
                               : Worker().StartDeviceUpdate(bytes, c.image.size(), port))
                        .Ok());
        ASSERT_TRUE(WaitForOutcome());
        const int type = port == 0 ? CONTROLLER : MOTOR;
        ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, type, port);
        EXPECT_TRUE(Texts(EVT_INFORMATION).empty()) << "the reason goes with the failure";
        const std::string device = port == 0 ? "Controller" : "Motor on port 3";
        EXPECT_EQ(OnlyFailureLine(), "Update of the " + device + " failed: checking the image: " + c.text +
                                         " (ImageRefused). Told the user: The firmware for the " +
                                         GetDeviceDisplayName(type) + " is not a valid firmware image: " + c.text +
                                         ". Nothing was written to the " + GetDeviceDisplayName(type) + ".");
    }
    EXPECT_EQ(FramesOf(CMD_START_JOYSTICK_BOOTLOADER), 0);
    EXPECT_EQ(FramesOf(CMD_SET_PORT_TO_UPDATE), 0);
    EXPECT_EQ(FramesOf(CMD_START_I2C_BOOTLOADER), 0);
    for (int which : {0, 3}) {
        EXPECT_EQ(Bootloader(which).erases, 0);
        EXPECT_TRUE(Bootloader(which).flash.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, CDCRefusedImageTest,
    testing::Values(RefusedImage{"Empty", "", "the file holds no data bytes"},
                    RefusedImage{"OnlyQ", "q\r\n", "the file holds no data bytes"},
                    RefusedImage{"ALoneDigit", "@F000\n01 02 0\nq\n", "line 2: \"0\" is not a byte of two hex digits"},
                    RefusedImage{"DataAbove0xFFFF", "@10000\n01\n",
                                 "line 1: the address 0x10000 lies above 0xFFFF, the device's last address"}),
    [](const testing::TestParamInfo<RefusedImage>& info) { return std::string(info.param.name); });

TEST_F(CDCJobsTest, JobRequestWhileAnotherRunsIsRefusedAndChangesNothing) {
    StartWithBrain();
    // The controller's erase pause is held, so that its job still runs when the others are
    // asked for, however the threads are scheduled.
    m_clock.Hold(kErasePauseMs);
    ASSERT_TRUE(Worker().StartControllerUpdate(kImageBytes, kImage.size()).Ok());
    EXPECT_EQ(Worker().StartDeviceUpdate(kImageBytes, kImage.size(), 3).Code(), ErrorCode::WorkerBusy);
    EXPECT_EQ(Worker().StartEraseEeprom().Code(), ErrorCode::WorkerBusy);
    m_clock.Pass(kErasePauseMs);
    ASSERT_TRUE(WaitForOutcome());
    ASSERT_TRUE(WaitForScans(2));

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, CONTROLLER, 0);
    EXPECT_EQ(FramesOf(CMD_SET_PORT_TO_UPDATE), 0);
    EXPECT_EQ(FramesOf(CMD_ERASE_EEPROM), 0);
    EXPECT_TRUE(Bootloader(3).transcript.empty());
    EXPECT_EQ(Bootloader(0).flash, ImageFlash());
}

// A device change arriving between a job's acceptance and its start once took the job's
// place: the job never ran and the worker stayed busy for good.
TEST_F(CDCJobsTest, ScanAskedForWhileAJobWaitsRunsAfterTheJob) {
    StartWithBrain();
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForLine("Polling for CDC devices", 2)) << "the worker is scanning";
    ASSERT_TRUE(Worker().StartControllerUpdate(kImageBytes, kImage.size()).Ok());
    Worker().RequestRescan();
    ASSERT_TRUE(WaitForOutcome());
    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, CONTROLLER, 0);
    EXPECT_EQ(Bootloader(0).flash, ImageFlash());
}

TEST_F(CDCJobsTest, EngineClosingDuringAJobStopsTheWorkerAfterItsReport) {
    StartWithBrain();
    ASSERT_TRUE(Worker().StartControllerUpdate(kImageBytes, kImage.size()).Ok());
    ASSERT_TRUE(WaitUntil([&] { return Bootloader(0).erases > 0; }, 10s));
    // The job's report at its end calls back into the worker (the engine asks for a scan)
    // while the worker is being destroyed.
    m_engine.reset();
    EXPECT_EQ(Outcomes().size(), 1u);
    EXPECT_EQ(Bootloader(0).flash, ImageFlash());
}

TEST_F(CDCJobsTest, FactoryJobsShowTheirTexts) {
    ExpectLog(wxLOG_Error, "Write Default EEPROM failed");
    StartWithBrain();
    // No serial-number job yet: the default configuration is expected with zeros there.
    EXPECT_EQ(InformationAfter([&] { return Worker().StartWriteDefaultEeprom(); }),
              "Default EEPROM Config was successfully written and verified.");
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Write Default EEPROM successful"));

    EXPECT_EQ(InformationAfter([&] { return Worker().StartSetSerialNumber(1000); }),
              "Serial number was set successfully!");
    EXPECT_EQ(Brain().State().serialNumber, 1000u);
    EXPECT_EQ(InformationAfter([&] { return Worker().StartEraseCatalog(); }), "Erasing the catalog data was successful!");
    EXPECT_EQ(Brain().State().catalogErases, 1);
    EXPECT_EQ(InformationAfter([&] { return Worker().StartEraseEeprom(); }), "EEPROM was successfully erased!");

    // Now validated against 1000 (00 00 03 E8), which the default configuration overwrote.
    EXPECT_EQ(InformationAfter([&] { return Worker().StartWriteDefaultEeprom(); }),
              "Default EEPROM Config was written but failed validation.");
    EXPECT_TRUE(m_log.Contains(wxLOG_Error, "Write Default EEPROM failed: EEPROM byte 6 did not match: got 0x00 "
                                            "expected 0x03; EEPROM byte 7 did not match: got 0x00 expected 0xE8 "
                                            "(VerifyFailed)"));
    for (const char* line : {"Set Serial Number successful", "Erase Catalog successful", "Erase EEPROM successful"})
        EXPECT_TRUE(m_log.Contains(wxLOG_Message, line)) << line;
}

TEST_F(CDCJobsTest, FailedFactoryJobsShowTheirTexts) {
    ExpectLog(wxLOG_Error, "WriteBrainSerialNumber");
    ExpectLog(wxLOG_Error, "Set Serial Number failed");
    ExpectLog(wxLOG_Error, "EraseEeprom type");
    ExpectLog(wxLOG_Error, "Erase Catalog failed");
    ExpectLog(wxLOG_Error, "Erase EEPROM failed");
    ExpectLog(wxLOG_Error, "Write Default EEPROM failed");
    StartWithBrain();
    Brain().InjectFault(CMD_WRITE_SERIAL_NUMBER, Fault(FaultKind::kNack));
    EXPECT_EQ(InformationAfter([&] { return Worker().StartSetSerialNumber(7); }), "Setting the serial number failed.");
    EXPECT_TRUE(m_log.Contains(wxLOG_Error, "Set Serial Number failed: WriteBrainSerialNumber 7 command failed: 0xaa "
                                            "0x55 0x33 0x01 0xff (BadReply)"));
    Brain().InjectFault(CMD_ERASE_EEPROM, Fault(FaultKind::kNack, 2));
    EXPECT_EQ(InformationAfter([&] { return Worker().StartEraseCatalog(); }), "Erasing the catalog data failed.");
    EXPECT_EQ(InformationAfter([&] { return Worker().StartEraseEeprom(); }), "Erasing EEPROM failed.");
    Brain().InjectFault(CMD_WRITE_DEFAULT_EEPROM, Fault(FaultKind::kNack));
    EXPECT_EQ(InformationAfter([&] { return Worker().StartWriteDefaultEeprom(); }),
              "Writing Default EEPROM config failed.");
    EXPECT_EQ(FramesOf(CMD_READ_EEPROM), 0) << "nothing to validate";
    for (const char* line : {"Erase Catalog failed: EraseEeprom type 0x01 command failed: 0xaa 0x55 0x33 0x01 0xff "
                             "(BadReply)",
                             "Erase EEPROM failed: EraseEeprom type 0xC9 command failed: 0xaa 0x55 0x33 0x01 0xff "
                             "(BadReply)",
                             "Write Default EEPROM failed: WriteDefaultEepromConfig command failed: 0x55aa 0x33 0x01 "
                             "0xff (BadReply)"})
        EXPECT_TRUE(m_log.Contains(wxLOG_Error, line)) << line;
}

TEST_F(CDCJobsTest, ForcePortUpdateSelectsThePortThenChecksForChanges) {
    StartWithBrain();
    ASSERT_TRUE(Worker().StartForcePortUpdate(3).Ok());
    ASSERT_TRUE(WaitForLine("Force Port Update successful", 1, 5s));
    EXPECT_EQ(Brain().State().selectedPort, 3);

    // Port 4 has no device, so the selection fails; the change check runs all the same.
    const int queries = FramesOf(CMD_QUERY1);
    ASSERT_TRUE(Worker().StartForcePortUpdate(4).Ok());
    ASSERT_TRUE(WaitUntil([&] { return FramesOf(CMD_QUERY1) > queries; }, 1500ms));
    EXPECT_EQ(m_log.Count("Force Port Update successful"), 1);
    EXPECT_EQ(Brain().State().selectedPort, 3);

    // Both are in the history, newest first, with what the brain said.
    std::vector<UpdateHistoryRow> rows;
    ASSERT_EQ(m_engine->Store().ReadHistory(rows), STORE_OK);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].port, 4);
    EXPECT_EQ(rows[0].result, kHistoryFailed);
    EXPECT_EQ(rows[1].port, 3);
    EXPECT_EQ(rows[1].result, kHistorySucceeded);
    EXPECT_EQ(rows[1].source, "factory command");
}

// The brain update: the brain leaves the serial bus after the switch and its DFU boot
// loader appears in the same testbed; once that has restarted, the brain is back as a
// serial device.
class BrainUpdateTest : public CDCJobsTest {
protected:
    void SetUp() override {
        m_usb = std::make_unique<UsbTestbed>(m_testbed.Handle());
        m_flash.Fill(0x00);
        StartWithBrain();
        m_window.Take();
        m_log.Take();
    }
    void WaitForSwitch() {
        ASSERT_TRUE(WaitUntil([&] { return Brain().State().dfuRequested; }, 10s));
        Brain().HangUp();
        m_testbed.Unplug("ttyACM0");
    }
    // The worker's looks for the boot loader, and for the serial port's return, wait until
    // the test has plugged them (not held, they run out at once).
    void HoldTheLooksForTheBrain() {
        m_clock.Hold(kDfuWaitStepMs);
        m_clock.Hold(kSerialReturnStepMs);
    }
    void PlugDfuDevice(const DfuFaults& faults = {}) {
        m_dfuDevice = std::make_unique<SimulatedDfuDevice>(*m_usb, m_flash, kDfuPort, DfuDeviceDescription{}, faults);
        m_clock.Pass(kDfuWaitStepMs);
    }
    void ComeBackAsSerialDevice() {
        ASSERT_TRUE(WaitUntil([&] { return m_dfuDevice->Resets() > 0; }, 30s));
        m_dfuDevice->Unplug();
        m_testbed.AddUsbSerial("ttyACM1");
        Brain().Attach(m_testbed.TakeLine("ttyACM1"));
        m_clock.Pass(kSerialReturnStepMs);
    }
    std::vector<uint8_t> BrainImage() { return SimBrainImage(20 * 1024); }
    // A whole update whose boot loader has the faults.
    void UpdateWithFaults(const DfuFaults& faults) {
        HoldTheLooksForTheBrain();
        const std::vector<uint8_t> image = BrainImage();
        ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
        WaitForSwitch();
        PlugDfuDevice(faults);
        ComeBackAsSerialDevice();
        ASSERT_TRUE(WaitForOutcome());
    }

    static constexpr int kDfuPort = 9;  // clear of the serial devices' USB ports
};

TEST_F(BrainUpdateTest, ImageIsWrittenOverDfuAndTheBrainComesBack) {
    HoldTheLooksForTheBrain();
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    WaitForSwitch();
    PlugDfuDevice();
    ComeBackAsSerialDevice();
    ASSERT_TRUE(WaitForOutcome());
    ASSERT_TRUE(WaitForScans(1));

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, BRAIN, 0);
    EXPECT_TRUE(m_flash.Read(m_flash.AppStart(), image.size()) == image);
    EXPECT_EQ(Brain().State().catalogErases, 1);
    EXPECT_EQ(Events(EVT_SHOW_UPGRADE_WAIT).size(), 2u);
    EXPECT_EQ(Events(EVT_BRAIN_REAPPEARED).size(), 2u);
    EXPECT_EQ(Phases(BRAIN, 0),
              (std::vector<UpdatePhase>{UpdatePhase::WaitingForBootLoader, UpdatePhase::Erasing, UpdatePhase::Writing,
                                        UpdatePhase::Verifying, UpdatePhase::Restarting}));
    EXPECT_FALSE(Progress(BRAIN, 0).empty());
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "DFU update successful"));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device found on /dev/ttyACM1"));
    EXPECT_EQ(LastStatus(BRAIN).count, 1);
    // The boot loader is given its pause before the download, the brain its pause after its return.
    EXPECT_EQ(m_clock.Waits(Deadline{"kDfuDownloadPauseMs", 500}), 1);
    EXPECT_EQ(m_clock.Waits(Deadline{"kAfterSerialReturnPauseMs", 2000}), 1);
}

TEST_F(BrainUpdateTest, BrainThatNeverEntersDfuModeFailsAfterTheWaitLimit) {
    ExpectLog(wxLOG_Error, "waiting for the DFU boot loader: Timeout while waiting for DFU");
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    ASSERT_TRUE(WaitForOutcome());
    // 30 s of looks every 250 ms, and not one more.
    EXPECT_EQ(m_clock.Limits(Deadline{"kDfuWaitLimitMs", 30000}), 1);
    EXPECT_EQ(m_clock.Waits(Deadline{"kDfuWaitStepMs", 250}), 120);
    EXPECT_EQ(m_clock.Limits(kDfuWaitLimitNoDriverMs), 0) << "the USB library was there at start";

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_EQ(OnlyFailureLine(),
              "Update of the Robot Brain failed: waiting for the DFU boot loader: Timeout while waiting for DFU (30000 ms) "
              "(BootLoaderNotSeen). Told the user: The Robot Brain did not switch to its update mode in time, so nothing "
              "was written. Unplug it, turn it off and on, plug it back in, then try again.");
    EXPECT_EQ(Events(EVT_BRAIN_REAPPEARED).size(), 0u);
    // The brain stayed on the serial bus; the scan after the failure finds it.
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "CDC device found on /dev/ttyACM0"));
}

TEST_F(BrainUpdateTest, SerialPortNotBackInTimeStillReportsTheDownload) {
    // The brain's boot loader may have left by the time it is opened once more (-4: no device),
    // and so may a serial port the scan found (2: no such file).
    AllowLog(wxLOG_Error, "failed: -4");
    AllowLog(wxLOG_Error, "serial port /dev/ttyACM");
    ExpectLog(wxLOG_Error, "Timeout while waiting for CDC after DFU update");
    m_clock.Hold(kDfuWaitStepMs);
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    WaitForSwitch();
    PlugDfuDevice();
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(m_dfuDevice->Resets(), 1);
    EXPECT_EQ(m_clock.Limits(Deadline{"kSerialReturnLimitMs", 30000}), 1);
    EXPECT_EQ(m_clock.Waits(Deadline{"kSerialReturnStepMs", 250}), 120);

    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, BRAIN, 0);
    EXPECT_TRUE(m_log.Contains(wxLOG_Error, "Timeout while waiting for CDC after DFU update"));
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "DFU update successful"));
    EXPECT_EQ(Events(EVT_BRAIN_REAPPEARED).size(), 1u) << "only for the DFU device";
}

TEST_F(BrainUpdateTest, FailedDownloadIsReportedAfterTheScan) {
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: writing the image: DFU_ERR_UNKNOWN, state");
    DfuFaults faults;
    faults.failDataBlock = 3;
    faults.dataStatus = 0x0A;
    UpdateWithFaults(faults);

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_FALSE(m_log.Contains(wxLOG_Message, "DFU update successful"));
    EXPECT_TRUE(Has(OnlyFailureLine(), "Update of the Robot Brain failed: writing the image: DFU_ERR_UNKNOWN, "
                                       "state(10) = dfuERROR, status(10) = errFIRMWARE (DeviceReportedError)"))
        << OnlyFailureLine();
    // The scan comes before the failure is reported.
    const std::vector<RecordedEvent>& events = m_window.Deliver();
    const auto isLastPort = [](const RecordedEvent& e) { return e.type == EVT_PORT_STATE && e.port.port == kPortCount; };
    const auto isFailure = [](const RecordedEvent& e) { return e.type == EVT_DEVICE_UPGRADE_FAILED; };
    EXPECT_LT(std::find_if(events.begin(), events.end(), isLastPort) - events.begin(),
              std::find_if(events.begin(), events.end(), isFailure) - events.begin());
}

TEST_F(BrainUpdateTest, ImageThatIsNotBrainFirmwareNeverSwitchesTheBrain) {
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: checking the image: its initial stack pointer");
    std::vector<uint8_t> image = BrainImage();
    image[3] = 0x00;  // the stack pointer 0x00008000 is not in RAM
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    ASSERT_TRUE(WaitForOutcome(10s));

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_EQ(FramesOf(CMD_SWITCH_TO_DFU), 0);
    EXPECT_EQ(Brain().State().catalogErases, 0);
    const std::string problem =
        "its initial stack pointer 0x00008000 does not lie in the Robot Brain's RAM (0x20000000 to 0x20100000, word "
        "aligned)";
    EXPECT_EQ(OnlyFailureLine(), "Update of the Robot Brain failed: checking the image: " + problem +
                                     " (ImageRefused). Told the user: The firmware for the Robot Brain is not a valid "
                                     "firmware image: " + problem + ". Nothing was written to the Robot Brain.");
}

// Which of two brains in DFU mode is the one being updated cannot be told, so neither is written.
TEST_F(BrainUpdateTest, BrainAlreadyWaitingInDfuModeStopsTheUpdateBeforeTheSwitch) {
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed");
    PlugDfuDevice();
    ASSERT_TRUE(WaitForLine("Device change detected")) << "libusb knows the boot loader";
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    ASSERT_TRUE(WaitForOutcome(10s));

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_EQ(FramesOf(CMD_SWITCH_TO_DFU), 0);
    EXPECT_EQ(OnlyFailureLine(), "Update of the Robot Brain failed: 2 Robot Brains are connected, one of them in DFU "
                                 "mode: none is updated (SeveralBrains). Told the user: " +
                                     std::string(kSeveralDfuBrainsText));
    EXPECT_EQ(m_flash.Read(m_flash.AppStart(), 16), std::vector<uint8_t>(16, 0x00));
    EXPECT_EQ(m_dfuDevice->Resets(), 0);
}

TEST_F(BrainUpdateTest, TwoBootLoadersAppearingAfterTheSwitchAreNeitherWritten) {
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: waiting for the DFU boot loader");
    // The worker's look for the boot loader waits until both are there.
    m_clock.Hold(kDfuWaitStepMs);
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    WaitForSwitch();
    m_dfuDevice = std::make_unique<SimulatedDfuDevice>(*m_usb, m_flash, kDfuPort);
    FlashModel otherFlash;
    otherFlash.Fill(0x00);
    SimulatedDfuDevice other(*m_usb, otherFlash, kDfuPort + 1);
    m_clock.Pass(kDfuWaitStepMs);
    ASSERT_TRUE(WaitForOutcome());

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_EQ(OnlyFailureLine(), "Update of the Robot Brain failed: waiting for the DFU boot loader: 2 Robot Brains are "
                                 "waiting in DFU mode: none is updated (SeveralBrains). Told the user: " +
                                     std::string(kSeveralDfuBrainsText));
    for (const FlashModel* flash : {&m_flash, &otherFlash})
        EXPECT_EQ(flash->Read(flash->AppStart(), 16), std::vector<uint8_t>(16, 0x00));
    for (const SimulatedDfuDevice* device : {m_dfuDevice.get(), &other})
        for (const std::vector<uint8_t>& command : device->Commands()) EXPECT_NE(command[0], CMD_ERASE);
    m_engine.reset();  // the worker's look at the boot loaders ends before the second one goes
}

// A flash that keeps one byte wrong however often it is written.
DfuFaults CorruptingFlash() {
    DfuFaults faults;
    faults.corruptAddress = 0x2800 + 100;
    return faults;
}

TEST_F(BrainUpdateTest, WriteThatCannotBeVerifiedFailsWithAClearMessage) {
    ExpectLog(wxLOG_Warning, "Verify: the flash differs from the image first at");
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed: verifying the write");
    UpdateWithFaults(CorruptingFlash());
    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    // Written twice: the second write erases again first.
    EXPECT_EQ(Phases(BRAIN, 0),
              (std::vector<UpdatePhase>{UpdatePhase::WaitingForBootLoader, UpdatePhase::Erasing, UpdatePhase::Writing,
                                        UpdatePhase::Verifying, UpdatePhase::Erasing, UpdatePhase::Writing,
                                        UpdatePhase::Verifying, UpdatePhase::Restarting}));
    EXPECT_EQ(OnlyFailureLine(), "Update of the Robot Brain failed: verifying the write (2 of 2): the flash differs from "
                                 "the image first at 0x00002864 (written 0x1C, read 0xE3) (VerifyFailed). Told the user: " +
                                     OneLine(kBrainNotVerifiedText).utf8_string());
    EXPECT_FALSE(m_log.Contains(wxLOG_Message, "DFU update successful"));
}

// A boot loader that cannot take the write is left at once: it was not restarted, so
// waiting for the brain's return would only delay the failure by half a minute.
struct UntouchedBootLoader {
    const char* name;
    DfuDeviceDescription description;
    DfuFaults faults;
    std::string told;
};

void PrintTo(const UntouchedBootLoader& c, std::ostream* out) { *out << c.name; }

class UntouchedBootLoaderTest : public BrainUpdateTest, public testing::WithParamInterface<UntouchedBootLoader> {};

TEST_P(UntouchedBootLoaderTest, FailsWithoutWaitingForTheBrainsReturn) {
    ExpectLog(wxLOG_Error, "Update of the Robot Brain failed");
    m_clock.Hold(kDfuWaitStepMs);
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    WaitForSwitch();
    m_dfuDevice =
        std::make_unique<SimulatedDfuDevice>(*m_usb, m_flash, kDfuPort, GetParam().description, GetParam().faults);
    m_clock.Pass(kDfuWaitStepMs);
    ASSERT_TRUE(WaitForOutcome());

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_TRUE(Has(OnlyFailureLine(), "Told the user: " + GetParam().told)) << OnlyFailureLine();
    EXPECT_EQ(m_clock.Limits(kSerialReturnLimitMs), 0);
    EXPECT_EQ(Phases(BRAIN, 0), std::vector<UpdatePhase>{UpdatePhase::WaitingForBootLoader});
    EXPECT_EQ(m_flash.Read(0, m_flash.Top()), std::vector<uint8_t>(m_flash.Top(), 0x00)) << "nothing was erased";
}

DfuDeviceDescription WithTransferSize(uint16_t size) {
    DfuDeviceDescription description;
    description.transferSize = size;
    return description;
}

DfuFaults WithStatusLength(size_t length) {
    DfuFaults faults;
    faults.statusLength = length;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntouchedBootLoaderTest,
    testing::Values(UntouchedBootLoader{"TransferSizeOne", WithTransferSize(1), {},
                                        "The Robot Brain's boot loader reports a transfer size of 1, too small to "
                                        "carry firmware, so nothing was erased."},
                    UntouchedBootLoader{"ThreeByteStatus", {}, WithStatusLength(3),
                                        "The Robot Brain's boot loader gave answers that could not be understood, so "
                                        "nothing was erased."}),
    [](const testing::TestParamInfo<UntouchedBootLoader>& info) { return std::string(info.param.name); });

// The setting is given to the worker when the engine starts it.
class UnverifiedBrainUpdateTest : public BrainUpdateTest {
protected:
    void SetUp() override {
        Settings::WriteBool(Settings::kVerifyBrainWrites, false);
        BrainUpdateTest::SetUp();
    }
};

TEST_F(UnverifiedBrainUpdateTest, VerificationCanBeTurnedOff) {
    UpdateWithFaults(CorruptingFlash());
    ExpectOutcome(EVT_DEVICE_UPGRADE_COMPLETE, BRAIN, 0);
    EXPECT_EQ(m_log.Count("UPLOAD"), 0) << "nothing was read back";
    EXPECT_EQ(Phases(BRAIN, 0), (std::vector<UpdatePhase>{UpdatePhase::WaitingForBootLoader, UpdatePhase::Erasing,
                                                          UpdatePhase::Writing, UpdatePhase::Restarting}));
}

// Without the udev rule the boot loader appears but cannot be opened: waiting the whole
// limit for it would only delay the failure and its explanation.
class DeniedBrainUpdateTest : public BrainUpdateTest {
protected:
    WithoutFileAccessOverride m_asUser;  // before the worker starts: its threads inherit it
};

TEST_F(DeniedBrainUpdateTest, BootLoaderThatCannotBeOpenedFailsAtOnceNamingTheMissingRule) {
    ExpectLog(wxLOG_Error, "the DFU boot loader is there, but this user may not open it (AccessDenied)");
    // Plugged early so that no look for it comes before it is denied; while the brain is on
    // the serial bus nothing looks.
    PlugDfuDevice();
    DeniedDeviceNode denied(m_usb->Get(), UsbTestbed::DeviceNode(kDfuPort));
    const std::vector<uint8_t> image = BrainImage();
    ASSERT_TRUE(Worker().StartBrainUpdate(image.data(), image.size()).Ok());
    ASSERT_TRUE(WaitForOutcome());
    EXPECT_EQ(m_clock.Waits(kDfuWaitStepMs), 0) << "not one look more";

    ExpectOutcome(EVT_DEVICE_UPGRADE_FAILED, BRAIN, 0);
    EXPECT_EQ(FramesOf(CMD_SWITCH_TO_DFU), 1);
    EXPECT_TRUE(Texts(EVT_INFORMATION).empty()) << "said with the failure, not again by a scan";
    EXPECT_EQ(OnlyFailureLine(), "Update of the Robot Brain failed: waiting for the DFU boot loader: the DFU boot loader "
                                 "is there, but this user may not open it (AccessDenied). Told the user: " +
                                     OneLine(kDfuPermissionProblemText).utf8_string());
    EXPECT_EQ(m_flash.Read(m_flash.AppStart(), 16), std::vector<uint8_t>(16, 0x00)) << "nothing was written";
}

}  // namespace
