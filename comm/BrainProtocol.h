#pragma once
// The brain's binary command set over its serial port, and the byte primitives (logged
// write, logged read, acknowledgement) that the bootloader transfer uses as well. Every
// operation runs on the brain link worker's thread and blocks for at most the serial
// time-outs; nothing here retries a whole command: the callers decide.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "lib/clock/Clock.h"
#include "lib/error/Error.h"

class SerialPort;

inline constexpr uint8_t kAck = 0x76;
inline constexpr uint8_t kNack = 0xFF;

// Command codes, frame header and reply header.
enum BrainCommand : uint8_t {
    CMD_WRITE_DEFAULT_EEPROM = 0x30,
    CMD_ERASE_EEPROM = 0x31,
    CMD_WRITE_SERIAL_NUMBER = 0x34,
    CMD_SET_PORT_TO_UPDATE = 0x38,
    CMD_VERIFY_COMPONENT = 0x5A,
    CMD_QUERY1 = 0x21,
    CMD_READ_EEPROM = 0x22,
    CMD_SWITCH_TO_DFU = 0x23,
    CMD_START_JOYSTICK_BOOTLOADER = 0x25,
    CMD_START_I2C_BOOTLOADER = 0x26,
    CMD_GET_COMPONENT = 0x69,
};
inline constexpr std::array<uint8_t, 4> kFrameHeader{0xC9, 0x36, 0xB8, 0x47};
inline constexpr std::array<uint8_t, 2> kReplyHeader{0xAA, 0x55};
// Reply code of the commands that answer with a status byte.
inline constexpr uint8_t kStatusReply = 0x33;
// The bootloader start frames are sent this many times in one write.
inline constexpr int kBootloaderStartRepeats = 5;

inline constexpr size_t kQuery1ReplySize = 13;
inline constexpr size_t kComponentReplySize = 7;
inline constexpr size_t kStatusReplySize = 5;
inline constexpr size_t kEepromReplySize = 36;
inline constexpr size_t kEepromSize = 32;

// EEPROM areas of EraseEeprom.
inline constexpr uint8_t kEepromAreaCatalog = 0x01;
inline constexpr uint8_t kEepromAreaAll = 0xC9;

// What WriteDefaultEepromConfig writes; bytes 4-7 hold the serial number, most
// significant byte first.
inline constexpr std::array<uint8_t, kEepromSize> kDefaultEepromConfig{
    0xC9, 0x17, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0x02, 0x04,
    0x01, 0x04, 0x01, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x11, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
};
inline constexpr size_t kSerialNumberOffset = 4;
// Validation compares all but the last configuration byte.
inline constexpr size_t kEepromBytesValidated = 31;

class BrainProtocol {
public:
    // The protocol's pauses are waited on clock.
    explicit BrainProtocol(SerialPort& port, Clock& clock = SystemClock()) : m_port(port), m_clock(clock) {}

    // Whether every byte written and read is logged, from the next transfer on. Any thread
    // (the window's switch reaches the worker's transfers this way).
    void SetLogCommunications(bool on) { m_logCommunications = on; }

    // The link-open step after every successful Find: opens the port and ends any
    // bootloader session left running ("q"), then drops what arrived meanwhile. Ok, or why
    // the port could not be opened.
    Error OpenLink(const std::string& portName);

    // Byte primitives. A failure says what was not written or read; nothing of it is logged
    // but ReadAck's tries.
    // CommandNotSent when not every byte could be written.
    Error CommandBin(const uint8_t* bytes, size_t count);
    // CommandNotSent naming the text.
    Error CommandStr(const char* text);
    // BadReply when fewer bytes came.
    Error Read(uint8_t* buffer, size_t count);
    // Bytes read (0 ... count) within the time-outs.
    size_t ReadUpTo(uint8_t* buffer, size_t count);
    // NoAcknowledgement when nothing came in kReadAckTries tries, BadReply for another byte.
    Error ReadAck();
    Error CommandAck(const char* text);
    // CommandAck for a command whose acknowledgement changes nothing for the caller: a
    // missing one is only noted in the log.
    void CommandAckOrNote(const char* text);

    // Commands. Replies go to the caller's buffer where one is taken. Each answers Ok, or
    // CommandNotSent when its frame could not be written, BadReply for a wrong, short or missing
    // reply or acknowledgement, Refused when the brain answered NACK, NoAnswer when a bootloader
    // start or the version query was not answered at all, VerifyFailed when the EEPROM read back
    // is not the default configuration; the detail names the reply. Nothing of it is logged.
    Error GetQuery1Response(uint8_t (&reply)[kQuery1ReplySize]);
    // The count of port devices needing an update, or -1 when the query failed.
    int GetSensorUpdateCount();
    Error GetComponentResponse(uint8_t (&reply)[kComponentReplySize], int port);
    Error VerifyComponent(int port, int type);
    // type: the device type the port table holds for the port.
    Error SetPortToUpdate(int port, int type);
    Error SwitchToDfuMode();
    Error EraseEeprom(uint8_t area);
    Error WriteBrainSerialNumber(uint32_t number);
    Error WriteDefaultEepromConfig();
    Error ValidateDefaultEepromConfig(uint32_t serialNumber);
    Error StartJoystickBootloader();
    Error StartI2CBootloader();

private:
    enum class Exchange { kNotSent, kNoReply, kShortReply, kComplete };
    // The one path of every binary command: purge, send the frame, read the fixed reply.
    // reply is zeroed first, so a short reply shows zeros where bytes are missing.
    Exchange Transact(uint8_t code, const uint8_t* payload, size_t payloadSize, uint8_t* reply, size_t replySize);
    // A command answered with exactly AA 55 33 01 76. Logs success when accepted; a failure
    // says failure when it cannot be sent, and otherwise failureWithReply (failure when
    // empty) with the five reply bytes.
    Error StatusCommand(uint8_t code, const uint8_t* payload, size_t payloadSize, const char* failure,
                      const wxString& success, const wxString& failureWithReply = wxString());
    // Purges, then writes the start frames of a bootloader pass-through.
    bool SendBootloaderStart(uint8_t code);

    SerialPort& m_port;
    Clock& m_clock;
    std::atomic<bool> m_logCommunications{false};
};
