#include "comm/BrainProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/DeviceCatalog.h"
#include "comm/CommunicationLog.h"
#include "comm/LinkTimings.h"
#include "lib/serial/SerialPort.h"
#include "tests/sim/BrainRig.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/StrictLog.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Command = std::function<int(BrainProtocol&)>;

Bytes Frame(std::initializer_list<uint8_t> tail) {
    Bytes frame{0xC9, 0x36, 0xB8, 0x47};
    frame.insert(frame.end(), tail);
    return frame;
}

SimFault Wrong(Bytes bytes) {
    SimFault fault;
    fault.kind = FaultKind::kWrongReply;
    fault.bytes = std::move(bytes);
    return fault;
}

SimFault Kind(FaultKind kind) {
    SimFault fault;
    fault.kind = kind;
    return fault;
}

const Command kQuery = [](BrainProtocol& p) {
    uint8_t reply[kQuery1ReplySize];
    return p.GetQuery1Response(reply);
};
const Command kComponentOfPort3 = [](BrainProtocol& p) {
    uint8_t reply[kComponentReplySize];
    return p.GetComponentResponse(reply, 3);
};

class BrainProtocolTest : public testing::Test {
protected:
    void SetUp() override {
        m_clock.RunInRealTime(kLinkOpenSettleMs);
        m_rig.brain.Change([](BrainState& s) {
            s.ports[2] = {MOTOR, 0x41, 12};  // port 3: a motor that needs an update
            s.eeprom = kDefaultEepromConfig;
        });
        ASSERT_EQ(m_port.Open(m_rig.path), kSerialOk);
    }

    std::vector<Bytes> Frames() { return m_rig.brain.State().frames; }
    // Warnings and errors only: what a failing command says.
    std::vector<LoggedLine> Complaints() {
        std::vector<LoggedLine> complaints;
        for (const LoggedLine& line : m_log.Take())
            if (line.level <= wxLOG_Warning) complaints.push_back(line);
        return complaints;
    }

    LogCapture m_log;
    BrainRig m_rig;
    SerialPort m_port{kSimulatedLinkTimeouts};
    // The protocol's pauses take no time, but for the settle after opening the link, in which
    // the simulated brain ends a leftover session in real time; the serial time-outs are real.
    FakeClock m_clock;
    BrainProtocol m_protocol{m_port, m_clock};
};

TEST_F(BrainProtocolTest, EveryCommandSendsItsFrameAndAcceptsTheProperReply) {
    Bytes defaultWrite = Frame({0x30, 0x20});
    defaultWrite.insert(defaultWrite.end(), kDefaultEepromConfig.begin(), kDefaultEepromConfig.end());
    Bytes joystickStart, i2cStart;
    for (int copy = 0; copy < 5; ++copy) {
        const Bytes j = Frame({0x25}), i = Frame({0x26});
        joystickStart.insert(joystickStart.end(), j.begin(), j.end());
        i2cStart.insert(i2cStart.end(), i.begin(), i.end());
    }
    struct Case {
        const char* name;
        Command command;
        std::vector<Bytes> frames;
    };
    const Case cases[] = {
        {"query", kQuery, {Frame({0x21})}},
        {"component", kComponentOfPort3, {Frame({0x69, 0x01, 0x03})}},
        {"verify", [](BrainProtocol& p) { return p.VerifyComponent(3, MOTOR); }, {Frame({0x5A, 0x02, 0x03, 0x02})}},
        {"select port", [](BrainProtocol& p) { return p.SetPortToUpdate(3, MOTOR); },
         {Frame({0x5A, 0x02, 0x03, 0x02}), Frame({0x38, 0x01, 0x03})}},
        {"erase catalog", [](BrainProtocol& p) { return p.EraseEeprom(kEepromAreaCatalog); }, {Frame({0x31, 0x01, 0x01})}},
        {"erase all", [](BrainProtocol& p) { return p.EraseEeprom(kEepromAreaAll); }, {Frame({0x31, 0x01, 0xC9})}},
        {"serial number", [](BrainProtocol& p) { return p.WriteBrainSerialNumber(1000); },
         {Frame({0x34, 0x04, 0x00, 0x00, 0x03, 0xE8})}},
        {"default EEPROM", [](BrainProtocol& p) { return p.WriteDefaultEepromConfig(); }, {defaultWrite}},
        {"validate", [](BrainProtocol& p) { return p.ValidateDefaultEepromConfig(0); }, {Frame({0x22})}},
        {"switch to DFU", [](BrainProtocol& p) { return p.SwitchToDfuMode(); }, {Frame({0x23})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Frames().size();
        EXPECT_EQ(c.command(m_protocol), kBrainOk);
        const std::vector<Bytes> all = Frames();
        EXPECT_EQ(std::vector<Bytes>(all.begin() + before, all.end()), c.frames);
        EXPECT_EQ(Complaints(), std::vector<LoggedLine>{});
    }

    struct Start {
        const char* name;
        Command command;
        Bytes frames;
    };
    for (const Start& s : {Start{"controller bootloader", [](BrainProtocol& p) { return p.StartJoystickBootloader(); },
                                 joystickStart},
                           Start{"port bootloader", [](BrainProtocol& p) { return p.StartI2CBootloader(); }, i2cStart}}) {
        SCOPED_TRACE(s.name);
        const size_t before = Frames().size();
        EXPECT_EQ(s.command(m_protocol), kBrainOk);
        Bytes sent;
        const std::vector<Bytes> all = Frames();
        for (size_t i = before; i < all.size(); ++i) sent.insert(sent.end(), all[i].begin(), all[i].end());
        EXPECT_EQ(sent, s.frames);
        EXPECT_TRUE(m_protocol.CommandAck("q"));  // back to the binary commands
    }
}

TEST_F(BrainProtocolTest, CommandsChangeTheBrainAndSaySo) {
    EXPECT_EQ(m_protocol.WriteBrainSerialNumber(1000), kBrainOk);
    EXPECT_EQ(m_protocol.SetPortToUpdate(3, MOTOR), kBrainOk);
    EXPECT_EQ(m_protocol.EraseEeprom(kEepromAreaAll), kBrainOk);
    BrainState state = m_rig.brain.State();
    EXPECT_EQ(state.serialNumber, 1000u);
    EXPECT_EQ(state.selectedPort, 3);
    EXPECT_EQ(state.eeprom[0], 0xFF);
    EXPECT_EQ(m_protocol.WriteDefaultEepromConfig(), kBrainOk);
    EXPECT_EQ(m_rig.brain.State().eeprom, kDefaultEepromConfig);
    EXPECT_EQ(m_protocol.SwitchToDfuMode(), kBrainOk);
    EXPECT_TRUE(m_rig.brain.State().dfuRequested);
    EXPECT_EQ(m_log.Texts(wxLOG_Message),
              (std::vector<std::string>{"Successfully set brain serial number to 1000",
                                        "Successfully set sensor 3 for update", "Successfully erased EEPROM type 0xC9",
                                        "Successfully wrote default EEPROM data"}));
}

// The brain leaves the serial bus once it accepted the switch, as a real one does to
// come back as its DFU bootloader.
TEST_F(BrainProtocolTest, BrainCanLeaveTheSerialBusAfterTheDfuSwitch) {
    std::promise<void> left;
    m_rig.brain.SetDfuSwitchHandler([&] {
        m_rig.testbed.Unplug("ttyACM0");
        m_rig.brain.HangUp();
        left.set_value();
    });
    EXPECT_EQ(m_protocol.SwitchToDfuMode(), kBrainOk);
    ASSERT_EQ(left.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(SerialPort::Find(), kSerialNoBrain);
    EXPECT_EQ(kQuery(m_protocol), kBrainQueryNotSent);
}

TEST_F(BrainProtocolTest, QueryReplyIsHandedOver) {
    ExpectLog(wxLOG_Error, "Invalid response header");
    m_rig.brain.Change([](BrainState& s) { s.devicesNeedingUpdate = 3; });
    uint8_t reply[kQuery1ReplySize];
    ASSERT_EQ(m_protocol.GetQuery1Response(reply), kBrainOk);
    EXPECT_EQ(Bytes(reply, reply + sizeof reply),
              (Bytes{0xAA, 0x55, 0x21, 0x09, 1, 5, 1, 20, 3, 0, 1, 2, kSimControllerAttached}));
    EXPECT_EQ(m_protocol.GetSensorUpdateCount(), 3);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Found 3 sensor(s) needing update"));
    m_rig.brain.InjectFault(CMD_QUERY1, Wrong({0xAA, 0x55, 0x21, 0x08, 1, 5, 1, 20, 3, 0, 1, 2, 4}));
    EXPECT_EQ(m_protocol.GetSensorUpdateCount(), -1);
}

TEST_F(BrainProtocolTest, RejectedRepliesGiveTheirResultAndLogLine) {
    ExpectLog(wxLOG_Error, "Invalid response header");
    ExpectLog(wxLOG_Warning, "GetComponentResponse command failed");
    ExpectLog(wxLOG_Warning, "VerifyComponent command failed");
    ExpectLog(wxLOG_Error, "SetPortToUpdate command failed");
    ExpectLog(wxLOG_Error, "EraseEeprom type");
    ExpectLog(wxLOG_Error, "WriteBrainSerialNumber");
    ExpectLog(wxLOG_Warning, "WriteDefaultEepromConfig command failed");
    ExpectLog(wxLOG_Warning, "ValidateDefaultEepromConfig command failed");
    ExpectLog(wxLOG_Warning, "StartJoystickBootloader: No response received");
    ExpectLog(wxLOG_Warning, "StartJoystickBootloader: Received NACK");
    ExpectLog(wxLOG_Warning, "StartJoystickBootloader: Received invalid response");
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: Received NACK");
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: Received invalid response");
    struct Case {
        const char* name;
        uint8_t code;
        SimFault fault;
        Command command;
        int result;
        std::vector<LoggedLine> complaints;
    };
    const Command verify = [](BrainProtocol& p) { return p.VerifyComponent(3, MOTOR); };
    const Command selectPort = [](BrainProtocol& p) { return p.SetPortToUpdate(3, MOTOR); };
    const Command switchToDfu = [](BrainProtocol& p) { return p.SwitchToDfuMode(); };
    const Command eraseCatalog = [](BrainProtocol& p) { return p.EraseEeprom(kEepromAreaCatalog); };
    const Command serialNumber = [](BrainProtocol& p) { return p.WriteBrainSerialNumber(1000); };
    const Command writeDefault = [](BrainProtocol& p) { return p.WriteDefaultEepromConfig(); };
    const Command validate = [](BrainProtocol& p) { return p.ValidateDefaultEepromConfig(0); };
    const Command joystick = [](BrainProtocol& p) { return p.StartJoystickBootloader(); };
    const Command i2c = [](BrainProtocol& p) { return p.StartI2CBootloader(); };
    SimFault shortQuery = Kind(FaultKind::kShortReply);
    shortQuery.length = 12;
    const Case cases[] = {
        {"query length 8", CMD_QUERY1, Wrong({0xAA, 0x55, 0x21, 0x08, 1, 5, 1, 20, 0, 0, 1, 2, 4}), kQuery,
         kBrainBadReply, {{wxLOG_Error, "Invalid response header: 0x55AA 0x21 0x08"}}},
        {"query one byte short", CMD_QUERY1, shortQuery, kQuery, kBrainBadReply,
         {{wxLOG_Error, "Invalid response header: 0x55AA 0x21 0x09"}}},
        {"query unanswered", CMD_QUERY1, Kind(FaultKind::kSilence), kQuery, kBrainNoAnswer,
         {{wxLOG_Error, "Invalid response header: 0x0000 0x00 0x00"}}},
        {"component of another command", CMD_GET_COMPONENT, Wrong({0xAA, 0x55, 0x68, 0x03, 2, 1, 12}),
         kComponentOfPort3, kBrainBadReply, {{wxLOG_Warning, "GetComponentResponse command failed: 0x55aa 0x68 0x03"}}},
        {"component length 2", CMD_GET_COMPONENT, Wrong({0xAA, 0x55, 0x69, 0x02, 2, 1, 12}), kComponentOfPort3,
         kBrainBadReply, {{wxLOG_Warning, "GetComponentResponse command failed: 0x55aa 0x69 0x02"}}},
        {"verify refused", CMD_VERIFY_COMPONENT, Kind(FaultKind::kNack), verify, kBrainRefused, {}},
        {"verify status 0", CMD_VERIFY_COMPONENT, Wrong({0xAA, 0x55, 0x33, 0x01, 0x00}), verify, kBrainNotSent, {}},
        {"verify wrong reply code", CMD_VERIFY_COMPONENT, Wrong({0xAA, 0x55, 0x34, 0x01, 0x76}), verify,
         kBrainBadReply, {{wxLOG_Warning, "VerifyComponent command failed: 0x55aa 0x34 0x76"}}},
        {"port selection refused", CMD_SET_PORT_TO_UPDATE, Kind(FaultKind::kNack), selectPort, kBrainBadReply,
         {{wxLOG_Error, "SetPortToUpdate command failed: 0xaa 0x55 0x33 0x01 0xff"}}},
        {"DFU switch refused", CMD_SWITCH_TO_DFU, Kind(FaultKind::kNack), switchToDfu, kBrainBadReply, {}},
        {"DFU switch length 0", CMD_SWITCH_TO_DFU, Wrong({0xAA, 0x55, 0x23, 0x00, 0x76}), switchToDfu,
         kBrainBadReply, {}},
        {"erase refused", CMD_ERASE_EEPROM, Kind(FaultKind::kNack), eraseCatalog, kBrainBadReply,
         {{wxLOG_Error, "EraseEeprom type 0x01 command failed: 0xaa 0x55 0x33 0x01 0xff"}}},
        {"erase with length 2", CMD_ERASE_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x02, 0x76}), eraseCatalog,
         kBrainBadReply, {{wxLOG_Error, "EraseEeprom type 0x01 command failed: 0xaa 0x55 0x33 0x02 0x76"}}},
        {"serial number refused", CMD_WRITE_SERIAL_NUMBER, Kind(FaultKind::kNack), serialNumber, kBrainBadReply,
         {{wxLOG_Error, "WriteBrainSerialNumber 1000 command failed: 0xaa 0x55 0x33 0x01 0xff"}}},
        {"default EEPROM length 0", CMD_WRITE_DEFAULT_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x00, 0x76}), writeDefault,
         kBrainBadReply, {{wxLOG_Warning, "WriteDefaultEepromConfig command failed: 0x55aa 0x33 0x00 0x76"}}},
        {"default EEPROM length 2 is fine", CMD_WRITE_DEFAULT_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x02, 0x76}),
         writeDefault, kBrainOk, {}},
        {"EEPROM read length 31", CMD_READ_EEPROM,
         Wrong(Bytes{0xAA, 0x55, 0x22, 0x1F, 0xC9, 0x17, 0x32, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 0, 2, 4,
                     1, 4, 1, 1, 0, 0, 1, 1, 0, 0x11, 2, 0, 0, 0, 0, 0}),
         validate, kBrainBadReply, {{wxLOG_Warning, "ValidateDefaultEepromConfig command failed: 0x55aa 0x22 0x1f"}}},
        {"controller bootloader unanswered", CMD_START_JOYSTICK_BOOTLOADER, Kind(FaultKind::kSilence), joystick,
         kBrainNoAnswer, {{wxLOG_Warning, "StartJoystickBootloader: No response received"}}},
        {"controller bootloader refused", CMD_START_JOYSTICK_BOOTLOADER, Kind(FaultKind::kNack), joystick,
         kBrainRefused, {{wxLOG_Warning, "StartJoystickBootloader: Received NACK"}}},
        {"controller bootloader other byte", CMD_START_JOYSTICK_BOOTLOADER, Wrong({0x41}), joystick, kBrainBadReply,
         {{wxLOG_Warning, "StartJoystickBootloader: Received invalid response: 0x41"}}},
        {"port bootloader refused", CMD_START_I2C_BOOTLOADER, Kind(FaultKind::kNack), i2c, kBrainRefused,
         {{wxLOG_Warning, "StartI2CBootloader: Received NACK"}}},
        {"port bootloader other byte", CMD_START_I2C_BOOTLOADER, Wrong({0x00}), i2c, kBrainBadReply,
         {{wxLOG_Warning, "StartI2CBootloader: Received invalid response: 0x00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
        m_rig.brain.InjectFault(c.code, c.fault);
        m_log.Take();
        EXPECT_EQ(c.command(m_protocol), c.result);
        EXPECT_EQ(Complaints(), c.complaints);
        if (c.result == kBrainOk && (c.code == CMD_START_I2C_BOOTLOADER || c.code == CMD_START_JOYSTICK_BOOTLOADER))
            m_protocol.CommandAck("q");
    }
}

TEST_F(BrainProtocolTest, RefusedVerificationNeverSelectsThePort) {
    m_rig.brain.InjectFault(CMD_VERIFY_COMPONENT, Kind(FaultKind::kNack));
    EXPECT_EQ(m_protocol.SetPortToUpdate(3, MOTOR), kBrainRefused);
    EXPECT_EQ(m_protocol.SetPortToUpdate(3, SONAR_SENSOR), kBrainRefused);  // not what is on port 3
    for (const Bytes& frame : Frames()) EXPECT_NE(frame[4], CMD_SET_PORT_TO_UPDATE);
    EXPECT_EQ(m_rig.brain.State().selectedPort, 0);
}

TEST_F(BrainProtocolTest, ClosedPortSendsNothing) {
    ExpectLog(wxLOG_Warning, "GetComponentResponse command failed");
    ExpectLog(wxLOG_Warning, "VerifyComponent command failed");
    ExpectLog(wxLOG_Error, "EraseEeprom command failed");
    ExpectLog(wxLOG_Error, "WriteBrainSerialNumber command failed");
    ExpectLog(wxLOG_Warning, "WriteDefaultEepromConfig command failed");
    ExpectLog(wxLOG_Warning, "ValidateDefaultEepromConfig command failed");
    m_port.Close();
    struct Case {
        const char* name;
        Command command;
        int result;
    };
    const Case cases[] = {
        {"query", kQuery, kBrainQueryNotSent},
        {"component", kComponentOfPort3, kBrainNotSent},
        {"verify", [](BrainProtocol& p) { return p.VerifyComponent(3, MOTOR); }, kBrainNotSent},
        {"select port", [](BrainProtocol& p) { return p.SetPortToUpdate(3, MOTOR); }, kBrainNotSent},
        {"switch to DFU", [](BrainProtocol& p) { return p.SwitchToDfuMode(); }, kBrainBadReply},
        {"erase", [](BrainProtocol& p) { return p.EraseEeprom(kEepromAreaAll); }, kBrainNotSent},
        {"serial number", [](BrainProtocol& p) { return p.WriteBrainSerialNumber(7); }, kBrainNotSent},
        {"default EEPROM", [](BrainProtocol& p) { return p.WriteDefaultEepromConfig(); }, kBrainNotSent},
        {"validate", [](BrainProtocol& p) { return p.ValidateDefaultEepromConfig(0); }, kBrainNotSent},
        {"controller bootloader", [](BrainProtocol& p) { return p.StartJoystickBootloader(); }, kBrainNotSent},
        {"port bootloader", [](BrainProtocol& p) { return p.StartI2CBootloader(); }, kBrainNotSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.command(m_protocol), c.result);
    }
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(m_log.Texts(wxLOG_Warning),
              (std::vector<std::string>{"GetComponentResponse command failed", "VerifyComponent command failed",
                                        "VerifyComponent command failed", "WriteDefaultEepromConfig command failed",
                                        "ValidateDefaultEepromConfig command failed"}));
    EXPECT_EQ(m_log.Texts(wxLOG_Error), (std::vector<std::string>{"EraseEeprom command failed",
                                                                  "WriteBrainSerialNumber command failed"}));
}

TEST_F(BrainProtocolTest, ValidationComparesAllButTheLastByte) {
    ExpectLog(wxLOG_Warning, "EEPROM byte");
    struct Case {
        const char* name;
        uint32_t serialNumber;
        std::function<void(std::array<uint8_t, 32>&)> stored;
        int result;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"default, serial 0", 0, [](auto&) {}, kBrainOk, {}},
        {"only byte 31 differs", 0, [](auto& e) { e[31] = 0x5A; }, kBrainOk, {}},
        {"bytes 5 and 20 differ", 0, [](auto& e) { e[5] = 0x01, e[20] = 0x7F; }, kBrainEepromMismatch,
         {"EEPROM byte 5 did not match: got 0x01 expected 0x00",
          "EEPROM byte 20 did not match: got 0x7F expected 0x00"}},
        {"serial 1000 stored", 1000, [](auto& e) { e[6] = 0x03, e[7] = 0xE8; }, kBrainOk, {}},
        {"serial 1000 expected, none stored", 1000, [](auto&) {}, kBrainEepromMismatch,
         {"EEPROM byte 6 did not match: got 0x00 expected 0x03",
          "EEPROM byte 7 did not match: got 0x00 expected 0xE8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.brain.Change([&](BrainState& s) {
            s.eeprom = kDefaultEepromConfig;
            c.stored(s.eeprom);
        });
        m_log.Take();
        EXPECT_EQ(m_protocol.ValidateDefaultEepromConfig(c.serialNumber), c.result);
        EXPECT_EQ(m_log.Texts(wxLOG_Warning), c.warnings);
        EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Successfully read EEPROM data"));
    }
}

TEST_F(BrainProtocolTest, PortBootloaderAnswerMayComeOnALaterTry) {
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: No response received");
    m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
    SimFault late = Kind(FaultKind::kLate);
    // Each try reads one byte until its time-out: the answer comes half-way through the third.
    late.delayMs = static_cast<int>(5 * SilentReadMs(1) / 2);
    m_rig.brain.InjectFault(CMD_START_I2C_BOOTLOADER, late);
    EXPECT_EQ(m_protocol.StartI2CBootloader(), kBrainOk);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning), (std::vector<std::string>{"StartI2CBootloader: No response received (0)",
                                                                    "StartI2CBootloader: No response received (1)"}));
    EXPECT_EQ(m_clock.Waits(Deadline{"kBootloaderStartPauseMs", 150}), 3) << "a pause before each try";
}

TEST_F(BrainProtocolTest, PortBootloaderGivesUpAfterFiveEmptyTries) {
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: No response received");
    m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
    m_rig.brain.InjectFault(CMD_START_I2C_BOOTLOADER, Kind(FaultKind::kSilence));
    EXPECT_EQ(m_protocol.StartI2CBootloader(), kBrainNoAnswer);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning).size(), 5u);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning).back(), "StartI2CBootloader: No response received (4)");
}

// The acknowledgement primitives, through the controller's bootloader.
TEST_F(BrainProtocolTest, AcknowledgementRefusedAtOnceOrAfterThreeEmptyTries) {
    ExpectLog(wxLOG_Warning, "ReadAck timeout");
    ASSERT_EQ(m_protocol.StartJoystickBootloader(), kBrainOk);
    m_rig.brain.WithBootloader(0, [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kNack)); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_protocol.CommandAck("$"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SilentReadMs(1)))
        << "no read waited for its time-out";
    EXPECT_EQ(m_log.Texts(wxLOG_Warning), std::vector<std::string>{});
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Cmd $ failed"));

    m_rig.brain.WithBootloader(0, [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kSilence)); });
    EXPECT_FALSE(m_protocol.CommandAck("$"));
    EXPECT_EQ(m_log.Texts(wxLOG_Warning),
              (std::vector<std::string>{"ReadAck timeout (0)", "ReadAck timeout (1)", "ReadAck timeout (2)"}));
    EXPECT_EQ(m_clock.Waits(Deadline{"kAckRetryPauseMs", 150}), 3);
    EXPECT_TRUE(m_protocol.CommandAck("$"));
}

TEST_F(BrainProtocolTest, CommunicationDumpShowsEveryByteMoved) {
    ExpectLog(wxLOG_Error, "Invalid response header");
    EXPECT_EQ(kQuery(m_protocol), kBrainOk);
    EXPECT_EQ(m_log.Texts(wxLOG_Message), std::vector<std::string>{});

    m_protocol.SetLogCommunications(true);
    EXPECT_EQ(kQuery(m_protocol), kBrainOk);
    m_rig.brain.InjectFault(CMD_QUERY1, Kind(FaultKind::kSilence));
    EXPECT_EQ(kQuery(m_protocol), kBrainNoAnswer);
    EXPECT_EQ(m_log.Texts(wxLOG_Message),
              (std::vector<std::string>{
                  "CDC WRITE: 0xC9 0x36 0xB8 0x47 0x21",
                  "CDC READ:  0xAA 0x55 0x21 0x09 0x01 0x05 0x01 0x14 0x00 0x00 0x01 0x02 0x04",
                  "CDC WRITE: 0xC9 0x36 0xB8 0x47 0x21",
                  "CDC READ: ",
              }));
}

TEST_F(BrainProtocolTest, OpeningTheLinkEndsALeftoverBootloaderSession) {
    ExpectLog(wxLOG_Error, "Error opening serial port");
    ExpectLog(wxLOG_Error, "Unable to open serial port");
    ASSERT_EQ(m_protocol.StartJoystickBootloader(), kBrainOk);
    m_port.Close();
    EXPECT_EQ(m_protocol.OpenLink(m_rig.path), kBrainOk);
    EXPECT_EQ(kQuery(m_protocol), kBrainOk);  // the brain takes binary commands again
    std::string received;
    m_rig.brain.WithBootloader(0, [&](TextBootloader& b) { received = b.transcript; });
    EXPECT_EQ(received, "q");
    EXPECT_EQ(m_clock.Waits(Deadline{"kLinkOpenSettleMs", 150}), 1) << "the session's end is waited for";

    SerialPort other;
    BrainProtocol second(other);
    EXPECT_EQ(second.OpenLink(m_rig.path), kBrainQueryNotSent);
    EXPECT_TRUE(m_log.Contains(wxLOG_Error, "Unable to open serial port /dev/ttyACM0: 2"));
}

}  // namespace
