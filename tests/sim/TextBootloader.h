#pragma once
// The text bootloader of the controller or of a port device, as the brain's pass-through
// presents it: "z" erases, "@addr\r\n" sets the address, "HH " writes one byte (with an
// acknowledgement after every 64th byte since the last address), "s" answers the running
// checksum (high byte first) and restarts it, "$" ends a segment, "gADDR" starts the
// program, "q" ends the session. Every command but a data byte is acknowledged with 0x76.
// What it receives is kept as its flash, so tests can compare it with the image.

#include <cstdint>
#include <map>
#include <string>

#include "tests/sim/SimFault.h"

// Faults tied to the data blocks rather than to one command.
struct BlockFaults {
    int wrongChecksumAfterBlock = 0;    // the "s" answer after this 64-byte block (1-based) is off by one
    int silentAckAfterBlock = 0;        // no acknowledgement after this block
    long hangUpAfterDataBytes = -1;     // unplugged once this many data bytes came
};

class TextBootloader {
public:
    // One received byte; the answer may be empty.
    SimAnswer Feed(uint8_t byte);
    // True once "q" ended the session (cleared by the next Feed).
    bool SessionEnded() const { return m_ended; }

    FaultTable& Faults() { return m_faults; }
    BlockFaults& Blocks() { return m_blockFaults; }

    std::map<uint32_t, uint8_t> flash;
    int erases = 0;
    int startAddress = -1;    // from "g", -1 while not started
    std::string transcript;   // every byte received, in order

private:
    enum class State { kCommand, kAddress, kGo, kDataLow, kDataSeparator };
    SimAnswer Acknowledge(char command) { return m_faults.Answer(command, {0x76}); }
    SimAnswer StoreDataByte();
    SimAnswer AnswerChecksum();

    State m_state = State::kCommand;
    std::string m_argument;
    uint8_t m_byte = 0;
    uint32_t m_address = 0;
    unsigned m_sum = 0;
    unsigned m_bytesInBlock = 0;
    int m_blockCount = 0;
    long m_dataBytes = 0;
    bool m_ended = false;
    FaultTable m_faults;
    BlockFaults m_blockFaults;
};
