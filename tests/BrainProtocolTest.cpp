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
using Command = std::function<Error(BrainProtocol&)>;

// Puts the four-byte prefix that the expected frames share before the given bytes, so the command
// code sits at index 4. Frame({0x21}) gives C9 36 B8 47 21, the whole query frame.
Bytes Frame(std::initializer_list<uint8_t> tail) {
    Bytes frame{0xC9, 0x36, 0xB8, 0x47};
    frame.insert(frame.end(), tail);
    return frame;
}

// The bytes stand for the entire reply, header included, so a case can break exactly one field and
// leave the rest valid.
SimFault Wrong(Bytes bytes) {
    SimFault fault;
    fault.kind = FaultKind::kWrongReply;
    fault.bytes = std::move(bytes);
    return fault;
}

// For faults that need no reply bytes. A caller that needs a length or a delay sets it on the
// returned fault, as the short and the late reply do.
SimFault Kind(FaultKind kind) {
    SimFault fault;
    fault.kind = kind;
    return fault;
}

// Keeps only the result code; tests that look at the reply bytes call GetQuery1Response
// themselves. The buffer is left uninitialised, so the zeros logged for an unanswered query have
// to come from the protocol, not from here.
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
        ASSERT_TRUE(m_port.Open(m_rig.path).Ok());
    }

    std::vector<Bytes> Frames() { return m_rig.brain.State().frames; }
    // Warnings and errors only: what a failing command says.
    std::vector<LoggedLine> Complaints() {
        // Takes the log's lines, which also empties it: a second call sees only what was logged
        // since. More severe levels have lower numbers in wxWidgets, so "at most warning" keeps
        // warnings and errors and drops plain messages.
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
        EXPECT_TRUE((c.command(m_protocol)).Ok());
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
        EXPECT_TRUE((s.command(m_protocol)).Ok());
        Bytes sent;
        const std::vector<Bytes> all = Frames();
        for (size_t i = before; i < all.size(); ++i) sent.insert(sent.end(), all[i].begin(), all[i].end());
        EXPECT_EQ(sent, s.frames);
        EXPECT_TRUE(m_protocol.CommandAck("q").Ok());  // back to the binary commands
    }
}

TEST_F(BrainProtocolTest, CommandsChangeTheBrainAndSaySo) {
    EXPECT_TRUE((m_protocol.WriteBrainSerialNumber(1000)).Ok());
    EXPECT_TRUE((m_protocol.SetPortToUpdate(3, MOTOR)).Ok());
    EXPECT_TRUE((m_protocol.EraseEeprom(kEepromAreaAll)).Ok());
    BrainState state = m_rig.brain.State();
    EXPECT_EQ(state.serialNumber, 1000u);
    EXPECT_EQ(state.selectedPort, 3);
    EXPECT_EQ(state.eeprom[0], 0xFF);
    EXPECT_TRUE((m_protocol.WriteDefaultEepromConfig()).Ok());
    EXPECT_EQ(m_rig.brain.State().eeprom, kDefaultEepromConfig);
    EXPECT_TRUE((m_protocol.SwitchToDfuMode()).Ok());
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
    EXPECT_TRUE((m_protocol.SwitchToDfuMode()).Ok());
    ASSERT_EQ(left.get_future().wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(SerialPort::Find().Code(), ErrorCode::DeviceNotFound);
    EXPECT_EQ((kQuery(m_protocol)).Code(), ErrorCode::CommandNotSent);
}

TEST_F(BrainProtocolTest, QueryReplyIsHandedOver) {
    m_rig.brain.Change([](BrainState& s) { s.devicesNeedingUpdate = 3; });
    uint8_t reply[kQuery1ReplySize];
    ASSERT_TRUE((m_protocol.GetQuery1Response(reply)).Ok());
    EXPECT_EQ(Bytes(reply, reply + sizeof reply),
              (Bytes{0xAA, 0x55, 0x21, 0x09, 1, 5, 1, 20, 3, 0, 1, 2, kSimControllerAttached}));
    EXPECT_EQ(m_protocol.GetSensorUpdateCount(), 3);
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Found 3 sensor(s) needing update"));
    m_rig.brain.InjectFault(CMD_QUERY1, Wrong({0xAA, 0x55, 0x21, 0x08, 1, 5, 1, 20, 3, 0, 1, 2, 4}));
    EXPECT_EQ(m_protocol.GetSensorUpdateCount(), -1);
}

TEST_F(BrainProtocolTest, RejectedRepliesGiveTheirResultAndLogLine) {
    struct Case {
        const char* name;
        uint8_t code;
        SimFault fault;
        Command command;
        ErrorCode result;
        std::string detail;  // what the failure says, for the log where it ends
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
         ErrorCode::BadReply, "Invalid response header: 0x55AA 0x21 0x08"},
        {"query one byte short", CMD_QUERY1, shortQuery, kQuery, ErrorCode::BadReply,
         "Invalid response header: 0x55AA 0x21 0x09"},
        {"query unanswered", CMD_QUERY1, Kind(FaultKind::kSilence), kQuery, ErrorCode::NoAnswer,
         "Invalid response header: 0x0000 0x00 0x00"},
        {"component of another command", CMD_GET_COMPONENT, Wrong({0xAA, 0x55, 0x68, 0x03, 2, 1, 12}),
         kComponentOfPort3, ErrorCode::BadReply, "GetComponentResponse command failed: 0x55aa 0x68 0x03"},
        {"component length 2", CMD_GET_COMPONENT, Wrong({0xAA, 0x55, 0x69, 0x02, 2, 1, 12}), kComponentOfPort3,
         ErrorCode::BadReply, "GetComponentResponse command failed: 0x55aa 0x69 0x02"},
        {"verify refused", CMD_VERIFY_COMPONENT, Kind(FaultKind::kNack), verify, ErrorCode::Refused, ""},
        {"verify status 0", CMD_VERIFY_COMPONENT, Wrong({0xAA, 0x55, 0x33, 0x01, 0x00}), verify, ErrorCode::CommandNotSent, ""},
        {"verify wrong reply code", CMD_VERIFY_COMPONENT, Wrong({0xAA, 0x55, 0x34, 0x01, 0x76}), verify,
         ErrorCode::BadReply, "VerifyComponent command failed: 0x55aa 0x34 0x76"},
        {"port selection refused", CMD_SET_PORT_TO_UPDATE, Kind(FaultKind::kNack), selectPort, ErrorCode::BadReply,
         "SetPortToUpdate command failed: 0xaa 0x55 0x33 0x01 0xff"},
        {"DFU switch refused", CMD_SWITCH_TO_DFU, Kind(FaultKind::kNack), switchToDfu, ErrorCode::BadReply, ""},
        {"DFU switch length 0", CMD_SWITCH_TO_DFU, Wrong({0xAA, 0x55, 0x23, 0x00, 0x76}), switchToDfu,
         ErrorCode::BadReply, ""},
        {"erase refused", CMD_ERASE_EEPROM, Kind(FaultKind::kNack), eraseCatalog, ErrorCode::BadReply,
         "EraseEeprom type 0x01 command failed: 0xaa 0x55 0x33 0x01 0xff"},
        {"erase with length 2", CMD_ERASE_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x02, 0x76}), eraseCatalog,
         ErrorCode::BadReply, "EraseEeprom type 0x01 command failed: 0xaa 0x55 0x33 0x02 0x76"},
        {"serial number refused", CMD_WRITE_SERIAL_NUMBER, Kind(FaultKind::kNack), serialNumber, ErrorCode::BadReply,
         "WriteBrainSerialNumber 1000 command failed: 0xaa 0x55 0x33 0x01 0xff"},
        {"default EEPROM length 0", CMD_WRITE_DEFAULT_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x00, 0x76}), writeDefault,
         ErrorCode::BadReply, "WriteDefaultEepromConfig command failed: 0x55aa 0x33 0x00 0x76"},
        {"default EEPROM length 2 is fine", CMD_WRITE_DEFAULT_EEPROM, Wrong({0xAA, 0x55, 0x33, 0x02, 0x76}),
         writeDefault, ErrorCode::None, ""},
        {"EEPROM read length 31", CMD_READ_EEPROM,
         Wrong(Bytes{0xAA, 0x55, 0x22, 0x1F, 0xC9, 0x17, 0x32, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 0, 2, 4,
                     1, 4, 1, 1, 0, 0, 1, 1, 0, 0x11, 2, 0, 0, 0, 0, 0}),
         validate, ErrorCode::BadReply, "ValidateDefaultEepromConfig command failed: 0x55aa 0x22 0x1f"},
        {"controller bootloader unanswered", CMD_START_JOYSTICK_BOOTLOADER, Kind(FaultKind::kSilence), joystick,
         ErrorCode::NoAnswer, "StartJoystickBootloader: No response received"},
        {"controller bootloader refused", CMD_START_JOYSTICK_BOOTLOADER, Kind(FaultKind::kNack), joystick,
         ErrorCode::Refused, "StartJoystickBootloader: Received NACK"},
        {"controller bootloader other byte", CMD_START_JOYSTICK_BOOTLOADER, Wrong({0x41}), joystick, ErrorCode::BadReply,
         "StartJoystickBootloader: Received invalid response: 0x41"},
        {"port bootloader refused", CMD_START_I2C_BOOTLOADER, Kind(FaultKind::kNack), i2c, ErrorCode::Refused,
         "StartI2CBootloader: Received NACK"},
        {"port bootloader other byte", CMD_START_I2C_BOOTLOADER, Wrong({0x00}), i2c, ErrorCode::BadReply,
         "StartI2CBootloader: Received invalid response: 0x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
        m_rig.brain.InjectFault(c.code, c.fault);
        m_log.Take();
        const Error result = c.command(m_protocol);
        EXPECT_EQ(result.Code(), c.result);
        if (!c.detail.empty()) {
            EXPECT_EQ(result.Detail(), c.detail);
        }
        EXPECT_EQ(Complaints(), std::vector<LoggedLine>{}) << "the caller logs a failure";
        if (c.result == ErrorCode::None && (c.code == CMD_START_I2C_BOOTLOADER || c.code == CMD_START_JOYSTICK_BOOTLOADER))
            m_protocol.CommandAckOrNote("q");
    }
}

TEST_F(BrainProtocolTest, RefusedVerificationNeverSelectsThePort) {
    m_rig.brain.InjectFault(CMD_VERIFY_COMPONENT, Kind(FaultKind::kNack));
    EXPECT_EQ((m_protocol.SetPortToUpdate(3, MOTOR)).Code(), ErrorCode::Refused);
    EXPECT_EQ((m_protocol.SetPortToUpdate(3, SONAR_SENSOR)).Code(), ErrorCode::Refused);  // not what is on port 3
    for (const Bytes& frame : Frames()) EXPECT_NE(frame[4], CMD_SET_PORT_TO_UPDATE);
    EXPECT_EQ(m_rig.brain.State().selectedPort, 0);
}

TEST_F(BrainProtocolTest, ClosedPortSendsNothing) {
    m_port.Close();
    struct Case {
        const char* name;
        Command command;
        ErrorCode result;
    };
    const Case cases[] = {
        {"query", kQuery, ErrorCode::CommandNotSent},
        {"component", kComponentOfPort3, ErrorCode::CommandNotSent},
        {"verify", [](BrainProtocol& p) { return p.VerifyComponent(3, MOTOR); }, ErrorCode::CommandNotSent},
        {"select port", [](BrainProtocol& p) { return p.SetPortToUpdate(3, MOTOR); }, ErrorCode::CommandNotSent},
        {"switch to DFU", [](BrainProtocol& p) { return p.SwitchToDfuMode(); }, ErrorCode::CommandNotSent},
        {"erase", [](BrainProtocol& p) { return p.EraseEeprom(kEepromAreaAll); }, ErrorCode::CommandNotSent},
        {"serial number", [](BrainProtocol& p) { return p.WriteBrainSerialNumber(7); }, ErrorCode::CommandNotSent},
        {"default EEPROM", [](BrainProtocol& p) { return p.WriteDefaultEepromConfig(); }, ErrorCode::CommandNotSent},
        {"validate", [](BrainProtocol& p) { return p.ValidateDefaultEepromConfig(0); }, ErrorCode::CommandNotSent},
        {"controller bootloader", [](BrainProtocol& p) { return p.StartJoystickBootloader(); }, ErrorCode::CommandNotSent},
        {"port bootloader", [](BrainProtocol& p) { return p.StartI2CBootloader(); }, ErrorCode::CommandNotSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.command(m_protocol).Code(), c.result);
    }
    EXPECT_TRUE(Frames().empty());
    EXPECT_EQ(Complaints(), std::vector<LoggedLine>{}) << "the caller logs a failure";
}

TEST_F(BrainProtocolTest, ValidationComparesAllButTheLastByte) {
    struct Case {
        const char* name;
        uint32_t serialNumber;
        std::function<void(std::array<uint8_t, 32>&)> stored;
        ErrorCode result;
        std::string differences;
    };
    const Case cases[] = {
        {"default, serial 0", 0, [](auto&) {}, ErrorCode::None, ""},
        {"only byte 31 differs", 0, [](auto& e) { e[31] = 0x5A; }, ErrorCode::None, ""},
        {"bytes 5 and 20 differ", 0, [](auto& e) { e[5] = 0x01, e[20] = 0x7F; }, ErrorCode::VerifyFailed,
         "EEPROM byte 5 did not match: got 0x01 expected 0x00; EEPROM byte 20 did not match: got 0x7F expected 0x00"},
        {"serial 1000 stored", 1000, [](auto& e) { e[6] = 0x03, e[7] = 0xE8; }, ErrorCode::None, ""},
        {"serial 1000 expected, none stored", 1000, [](auto&) {}, ErrorCode::VerifyFailed,
         "EEPROM byte 6 did not match: got 0x00 expected 0x03; EEPROM byte 7 did not match: got 0x00 expected 0xE8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.brain.Change([&](BrainState& s) {
            s.eeprom = kDefaultEepromConfig;
            c.stored(s.eeprom);
        });
        m_log.Take();
        const Error validated = m_protocol.ValidateDefaultEepromConfig(c.serialNumber);
        EXPECT_EQ(validated.Code(), c.result);
        EXPECT_EQ(validated.Detail(), c.differences);
        EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Successfully read EEPROM data"));
        EXPECT_TRUE(Complaints().empty()) << "the caller logs a failure";
    }
}

TEST_F(BrainProtocolTest, PortBootloaderAnswerMayComeOnALaterTry) {
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: No response received");
    m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
    SimFault late = Kind(FaultKind::kLate);
    // Each try reads one byte until its time-out: the answer comes half-way through the third.
    late.delayMs = static_cast<int>(5 * SilentReadMs(1) / 2);
    m_rig.brain.InjectFault(CMD_START_I2C_BOOTLOADER, late);
    EXPECT_TRUE((m_protocol.StartI2CBootloader()).Ok());
    EXPECT_EQ(m_log.Texts(wxLOG_Warning), (std::vector<std::string>{"StartI2CBootloader: No response received (0)",
                                                                    "StartI2CBootloader: No response received (1)"}));
    EXPECT_EQ(m_clock.Waits(Deadline{"kBootloaderStartPauseMs", 150}), 3) << "a pause before each try";
}

TEST_F(BrainProtocolTest, PortBootloaderGivesUpAfterFiveEmptyTries) {
    ExpectLog(wxLOG_Warning, "StartI2CBootloader: No response received");
    m_rig.brain.Change([](BrainState& s) { s.selectedPort = 3; });
    m_rig.brain.InjectFault(CMD_START_I2C_BOOTLOADER, Kind(FaultKind::kSilence));
    EXPECT_EQ((m_protocol.StartI2CBootloader()).Code(), ErrorCode::NoAnswer);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning).size(), 5u);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning).back(), "StartI2CBootloader: No response received (4)");
}

// The acknowledgement primitives, through the controller's bootloader.
TEST_F(BrainProtocolTest, AcknowledgementRefusedAtOnceOrAfterThreeEmptyTries) {
    ExpectLog(wxLOG_Warning, "ReadAck timeout");
    ASSERT_TRUE((m_protocol.StartJoystickBootloader()).Ok());
    m_rig.brain.WithBootloader(0, [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kNack)); });
    const Error refused = m_protocol.CommandAck("$");
    EXPECT_EQ(refused.Text(), "0xFF came instead of the acknowledgement (BadReply)");
    // Every read that runs out its time-out is logged and followed by a pause.
    EXPECT_EQ(m_log.Texts(wxLOG_Warning), std::vector<std::string>{});
    EXPECT_EQ(m_clock.Waits(Deadline{"kAckRetryPauseMs", 150}), 0) << "no read waited for its time-out";
    m_rig.brain.WithBootloader(0, [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kNack)); });
    m_protocol.CommandAckOrNote("$");
    EXPECT_TRUE(m_log.Contains(wxLOG_Message, "Cmd $ failed")) << "an acknowledgement that changes nothing is noted";

    m_rig.brain.WithBootloader(0, [](TextBootloader& b) { b.Faults().Inject('$', Kind(FaultKind::kSilence)); });
    EXPECT_EQ(m_protocol.CommandAck("$").Code(), ErrorCode::NoAcknowledgement);
    EXPECT_EQ(m_log.Texts(wxLOG_Warning),
              (std::vector<std::string>{"ReadAck timeout (0)", "ReadAck timeout (1)", "ReadAck timeout (2)"}));
    EXPECT_EQ(m_clock.Waits(Deadline{"kAckRetryPauseMs", 150}), 3);
    EXPECT_TRUE(m_protocol.CommandAck("$").Ok());
}

TEST_F(BrainProtocolTest, CommunicationDumpShowsEveryByteMoved) {
    EXPECT_TRUE((kQuery(m_protocol)).Ok());
    EXPECT_EQ(m_log.Texts(wxLOG_Message), std::vector<std::string>{});

    m_protocol.SetLogCommunications(true);
    EXPECT_TRUE((kQuery(m_protocol)).Ok());
    m_rig.brain.InjectFault(CMD_QUERY1, Kind(FaultKind::kSilence));
    EXPECT_EQ((kQuery(m_protocol)).Code(), ErrorCode::NoAnswer);
    EXPECT_EQ(m_log.Texts(wxLOG_Message),
              (std::vector<std::string>{
                  "CDC WRITE: 0xC9 0x36 0xB8 0x47 0x21",
                  "CDC READ:  0xAA 0x55 0x21 0x09 0x01 0x05 0x01 0x14 0x00 0x00 0x01 0x02 0x04",
                  "CDC WRITE: 0xC9 0x36 0xB8 0x47 0x21",
                  "CDC READ: ",
              }));
}

TEST_F(BrainProtocolTest, OpeningTheLinkEndsALeftoverBootloaderSession) {
    ASSERT_TRUE((m_protocol.StartJoystickBootloader()).Ok());
    m_port.Close();
    EXPECT_TRUE(m_protocol.OpenLink(m_rig.path).Ok());
    EXPECT_TRUE((kQuery(m_protocol)).Ok());  // the brain takes binary commands again
    std::string received;
    m_rig.brain.WithBootloader(0, [&](TextBootloader& b) { received = b.transcript; });
    EXPECT_EQ(received, "q");
    EXPECT_EQ(m_clock.Waits(Deadline{"kLinkOpenSettleMs", 150}), 1) << "the session's end is waited for";

    SerialPort other;
    BrainProtocol second(other);
    const Error held = second.OpenLink(m_rig.path);
    EXPECT_EQ(held.Code(), ErrorCode::PortInUse);
    EXPECT_EQ(held.Context(), std::vector<std::string>{"opening the brain's serial port"});
}

}  // namespace
