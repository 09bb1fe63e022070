#include "comm/BrainProtocol.h"

#include <cstring>
#include <vector>

#include <wx/log.h>

#include "comm/CommunicationLog.h"
#include "comm/LinkTimings.h"
#include "lib/serial/SerialPort.h"

namespace {

const int kReadAckTries = 3;
const int kI2CBootloaderTries = 5;
const uint8_t kQuit = 'q';

// The first two reply bytes as one number, first byte low: a good header shows as 0x55aa.
unsigned HeaderWord(const uint8_t* reply) { return reply[0] | reply[1] << 8; }

// The code at index 2 ties a reply to its request: some commands are answered under their own
// code, others under the common kStatusReply, so callers pass the one they expect.
bool HasHeader(const uint8_t* reply, uint8_t code) {
    return reply[0] == kReplyHeader[0] && reply[1] == kReplyHeader[1] && reply[2] == code;
}

// The exact status reply AA 55 33 01 76.
bool IsStatusAck(const uint8_t* reply) {
    return HasHeader(reply, kStatusReply) && reply[3] == 0x01 && reply[4] == kAck;
}

std::string Formatted(const wxString& text) { return text.ToStdString(); }

Error NotSent(const std::string& failure) { return Error(ErrorCode::CommandNotSent, failure); }

}  // namespace

Error BrainProtocol::OpenLink(const std::string& portName) {
    Error opened = m_port.Open(portName);
    if (opened.Failed()) return std::move(opened.Within("opening the brain's serial port"));
    m_port.Write(&kQuit, 1);
    m_clock.Sleep(kLinkOpenSettleMs);
    m_port.Purge();
    return opened;
}

Error BrainProtocol::CommandBin(const uint8_t* bytes, size_t count) {
    const size_t written = m_port.Write(bytes, count);
    if (m_logCommunications) LogCommunication(kCommWritePrefix, bytes, written);
    if (written == count) return Error();
    return Error(ErrorCode::CommandNotSent,
                 std::to_string(written) + " of " + std::to_string(count) + " bytes could be written");
}

Error BrainProtocol::CommandStr(const char* text) {
    if (CommandBin(reinterpret_cast<const uint8_t*>(text), std::strlen(text)).Ok()) return Error();
    std::string shown(text);
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == ' ')) shown.pop_back();
    return Error(ErrorCode::CommandNotSent, "\"" + shown + "\" could not be written");
}

Error BrainProtocol::Read(uint8_t* buffer, size_t count) {
    const size_t got = ReadUpTo(buffer, count);
    if (got == count) return Error();
    return Error(ErrorCode::BadReply, std::to_string(got) + " of " + std::to_string(count) + " bytes came");
}

size_t BrainProtocol::ReadUpTo(uint8_t* buffer, size_t count) {
    const size_t got = m_port.Read(buffer, count);
    if (m_logCommunications) LogCommunication(kCommReadPrefix, buffer, got);
    return got;
}

Error BrainProtocol::ReadAck() {
    for (int attempt = 0; attempt < kReadAckTries; ++attempt) {
        uint8_t answer = 0;
        if (Read(&answer, 1).Ok()) {
            if (answer == kAck) return Error();
            return Error(ErrorCode::BadReply, wxString::Format("0x%02X came instead of the acknowledgement",
                                                               unsigned(answer)).ToStdString());
        }
        wxLogWarning("ReadAck timeout (%d)", attempt);
        m_clock.Sleep(kAckRetryPauseMs);
    }
    return Error(ErrorCode::NoAcknowledgement, "no acknowledgement in " + std::to_string(kReadAckTries) + " tries");
}

Error BrainProtocol::CommandAck(const char* text) {
    Error result = CommandStr(text);
    if (result.Ok()) result = ReadAck();
    return result;
}

void BrainProtocol::CommandAckOrNote(const char* text) {
    if (CommandAck(text).Failed()) wxLogMessage("Cmd %s failed", text);
}

BrainProtocol::Exchange BrainProtocol::Transact(uint8_t code, const uint8_t* payload, size_t payloadSize,
                                                uint8_t* reply, size_t replySize) {
    std::memset(reply, 0, replySize);
    m_port.Purge();
    std::vector<uint8_t> frame(kFrameHeader.begin(), kFrameHeader.end());
    frame.push_back(code);
    if (payloadSize > 0) {
        frame.push_back(static_cast<uint8_t>(payloadSize));
        frame.insert(frame.end(), payload, payload + payloadSize);
    }
    if (CommandBin(frame.data(), frame.size()).Failed()) return Exchange::kNotSent;
    const size_t got = ReadUpTo(reply, replySize);
    if (got == replySize) return Exchange::kComplete;
    return got == 0 ? Exchange::kNoReply : Exchange::kShortReply;
}

Error BrainProtocol::StatusCommand(uint8_t code, const uint8_t* payload, size_t payloadSize, const char* failure,
                                   const wxString& success, const wxString& failureWithReply) {
    uint8_t reply[kStatusReplySize];
    const Exchange exchange = Transact(code, payload, payloadSize, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent(failure);
    if (exchange == Exchange::kComplete && IsStatusAck(reply)) {
        wxLogMessage("%s", success);
        return Error();
    }
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("%s: 0x%02x 0x%02x 0x%02x 0x%02x 0x%02x",
                                            failureWithReply.empty() ? wxString(failure) : failureWithReply,
                                            unsigned(reply[0]), unsigned(reply[1]), unsigned(reply[2]),
                                            unsigned(reply[3]), unsigned(reply[4]))));
}

Error BrainProtocol::GetQuery1Response(uint8_t (&reply)[kQuery1ReplySize]) {
    const Exchange exchange = Transact(CMD_QUERY1, nullptr, 0, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("the version query could not be sent");
    if (exchange == Exchange::kComplete && HasHeader(reply, CMD_QUERY1) && reply[3] > 8) return Error();
    // Bytes that make no reply tell a brain that talks but cannot be understood; none, one that is silent.
    return Error(exchange == Exchange::kNoReply ? ErrorCode::NoAnswer : ErrorCode::BadReply,
                 Formatted(wxString::Format("Invalid response header: 0x%04X 0x%02X 0x%02X", HeaderWord(reply),
                                            unsigned(reply[2]), unsigned(reply[3]))));
}

int BrainProtocol::GetSensorUpdateCount() {
    uint8_t reply[kQuery1ReplySize];
    if (GetQuery1Response(reply).Failed()) return -1;
    wxLogMessage("Found %d sensor(s) needing update", int(reply[8]));
    return reply[8];
}

Error BrainProtocol::GetComponentResponse(uint8_t (&reply)[kComponentReplySize], int port) {
    const uint8_t payload[] = {static_cast<uint8_t>(port)};
    const Exchange exchange = Transact(CMD_GET_COMPONENT, payload, sizeof payload, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("GetComponentResponse command failed");
    if (exchange == Exchange::kComplete && HasHeader(reply, CMD_GET_COMPONENT) && reply[3] > 2) return Error();
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("GetComponentResponse command failed: 0x%04x 0x%02x 0x%02x",
                                            HeaderWord(reply), unsigned(reply[2]), unsigned(reply[3]))));
}

Error BrainProtocol::VerifyComponent(int port, int type) {
    const uint8_t payload[] = {static_cast<uint8_t>(port), static_cast<uint8_t>(type)};
    uint8_t reply[kStatusReplySize];
    const Exchange exchange = Transact(CMD_VERIFY_COMPONENT, payload, sizeof payload, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("VerifyComponent command failed");
    if (exchange == Exchange::kComplete && HasHeader(reply, kStatusReply)) {
        if (reply[4] == kAck) return Error();
        if (reply[4] == kNack) return Error(ErrorCode::Refused, "answered NACK");
        return NotSent(Formatted(wxString::Format("VerifyComponent answered status 0x%02x", unsigned(reply[4]))));
    }
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("VerifyComponent command failed: 0x%04x 0x%02x 0x%02x", HeaderWord(reply),
                                            unsigned(reply[2]), unsigned(reply[4]))));
}

Error BrainProtocol::SetPortToUpdate(int port, int type) {
    Error verified = VerifyComponent(port, type);
    if (verified.Failed()) return verified;
    const uint8_t payload[] = {static_cast<uint8_t>(port)};
    return StatusCommand(CMD_SET_PORT_TO_UPDATE, payload, sizeof payload, "SetPortToUpdate command failed",
                         wxString::Format("Successfully set sensor %d for update", port));
}

Error BrainProtocol::SwitchToDfuMode() {
    uint8_t reply[kStatusReplySize];
    const Exchange exchange = Transact(CMD_SWITCH_TO_DFU, nullptr, 0, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("SwitchToDfuMode command failed");
    const bool accepted = exchange == Exchange::kComplete && HasHeader(reply, CMD_SWITCH_TO_DFU) &&
                          reply[3] != 0 && reply[4] == kAck;
    if (accepted) return Error();
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("SwitchToDfuMode command failed: 0x%04x 0x%02x 0x%02x 0x%02x",
                                            HeaderWord(reply), unsigned(reply[2]), unsigned(reply[3]),
                                            unsigned(reply[4]))));
}

Error BrainProtocol::EraseEeprom(uint8_t area) {
    const uint8_t payload[] = {area};
    return StatusCommand(CMD_ERASE_EEPROM, payload, sizeof payload, "EraseEeprom command failed",
                         wxString::Format("Successfully erased EEPROM type 0x%02X", unsigned(area)),
                         wxString::Format("EraseEeprom type 0x%02X command failed", unsigned(area)));
}

Error BrainProtocol::WriteBrainSerialNumber(uint32_t number) {
    const uint8_t payload[] = {static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
                               static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
    return StatusCommand(CMD_WRITE_SERIAL_NUMBER, payload, sizeof payload, "WriteBrainSerialNumber command failed",
                         wxString::Format("Successfully set brain serial number to %d", int(number)),
                         wxString::Format("WriteBrainSerialNumber %d command failed", int(number)));
}

Error BrainProtocol::WriteDefaultEepromConfig() {
    uint8_t reply[kStatusReplySize];
    const Exchange exchange = Transact(CMD_WRITE_DEFAULT_EEPROM, kDefaultEepromConfig.data(),
                                       kDefaultEepromConfig.size(), reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("WriteDefaultEepromConfig command failed");
    if (exchange == Exchange::kComplete && HasHeader(reply, kStatusReply) && reply[3] != 0 && reply[4] == kAck) {
        wxLogMessage("Successfully wrote default EEPROM data");
        return Error();
    }
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("WriteDefaultEepromConfig command failed: 0x%04x 0x%02x 0x%02x 0x%02x",
                                            HeaderWord(reply), unsigned(reply[2]), unsigned(reply[3]),
                                            unsigned(reply[4]))));
}

Error BrainProtocol::ValidateDefaultEepromConfig(uint32_t serialNumber) {
    uint8_t reply[kEepromReplySize];
    const Exchange exchange = Transact(CMD_READ_EEPROM, nullptr, 0, reply, sizeof reply);
    if (exchange == Exchange::kNotSent) return NotSent("ValidateDefaultEepromConfig command failed");
    if (exchange != Exchange::kComplete || !HasHeader(reply, CMD_READ_EEPROM) || reply[3] < kEepromSize)
        return Error(ErrorCode::BadReply,
                     Formatted(wxString::Format("ValidateDefaultEepromConfig command failed: 0x%04x 0x%02x 0x%02x",
                                                HeaderWord(reply), unsigned(reply[2]), unsigned(reply[3]))));
    wxLogMessage("Successfully read EEPROM data");

    std::array<uint8_t, kEepromSize> expected = kDefaultEepromConfig;
    for (size_t i = 0; i < 4; ++i)
        expected[kSerialNumberOffset + i] = static_cast<uint8_t>(serialNumber >> (24 - 8 * i));
    const uint8_t* stored = reply + 4;
    std::string differences;
    for (size_t i = 0; i < kEepromBytesValidated; ++i) {
        if (stored[i] == expected[i]) continue;
        differences += (differences.empty() ? "" : "; ") +
                       Formatted(wxString::Format("EEPROM byte %d did not match: got 0x%02X expected 0x%02X", int(i),
                                                  unsigned(stored[i]), unsigned(expected[i])));
    }
    return differences.empty() ? Error() : Error(ErrorCode::VerifyFailed, differences);
}

namespace {

// The five copies of a bootloader start frame, sent in one write.
std::vector<uint8_t> BootloaderStartFrames(uint8_t code) {
    // Each copy is a complete frame without a size byte, since the start commands have no payload.
    std::vector<uint8_t> frames;
    for (int copy = 0; copy < kBootloaderStartRepeats; ++copy) {
        frames.insert(frames.end(), kFrameHeader.begin(), kFrameHeader.end());
        frames.push_back(code);
    }
    return frames;
}

Error JudgeBootloaderAnswer(const char* operation, uint8_t answer) {
    if (answer == kAck) return Error();
    if (answer == kNack) return Error(ErrorCode::Refused, std::string(operation) + ": Received NACK");
    return Error(ErrorCode::BadReply,
                 Formatted(wxString::Format("%s: Received invalid response: 0x%02X", operation, unsigned(answer))));
}

}  // namespace

bool BrainProtocol::SendBootloaderStart(uint8_t code) {
    m_port.Purge();
    const std::vector<uint8_t> frames = BootloaderStartFrames(code);
    return CommandBin(frames.data(), frames.size()).Ok();
}

Error BrainProtocol::StartJoystickBootloader() {
    if (!SendBootloaderStart(CMD_START_JOYSTICK_BOOTLOADER)) return NotSent("StartJoystickBootloader: not sent");
    m_clock.Sleep(kBootloaderStartPauseMs);
    uint8_t answer = 0;
    if (Read(&answer, 1).Ok()) return JudgeBootloaderAnswer("StartJoystickBootloader", answer);
    return Error(ErrorCode::NoAnswer, "StartJoystickBootloader: No response received");
}

Error BrainProtocol::StartI2CBootloader() {
    if (!SendBootloaderStart(CMD_START_I2C_BOOTLOADER)) return NotSent("StartI2CBootloader: not sent");
    for (int attempt = 0; attempt < kI2CBootloaderTries; ++attempt) {
        m_clock.Sleep(kBootloaderStartPauseMs);
        uint8_t answer = 0;
        if (Read(&answer, 1).Ok()) return JudgeBootloaderAnswer("StartI2CBootloader", answer);
        wxLogWarning("StartI2CBootloader: No response received (%d)", attempt);
    }
    return Error(ErrorCode::NoAnswer,
                 "StartI2CBootloader: No response received in " + std::to_string(kI2CBootloaderTries) + " tries");
}
