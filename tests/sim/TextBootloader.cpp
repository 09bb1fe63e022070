/*
 * Runs a text protocol one byte at a time against a flash kept in memory. What has arrived of a
 * command is held in the state and m_argument, so input may be split anywhere. In command state a
 * hex digit begins a data byte for the address set by the last '@', while other characters are
 * commands or ignored.
 */
#include "tests/sim/TextBootloader.h"

#include <cstdlib>

namespace {

const unsigned kBlockSize = 64;
// The go command has no line end; its fourth digit completes it.
const size_t kGoDigits = 4;

int Nibble(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

SimAnswer TextBootloader::Feed(uint8_t byte) {
    transcript += static_cast<char>(byte);
    m_ended = false;
    switch (m_state) {
        case State::kAddress:
            if (byte == '\n') {
                m_address = static_cast<uint32_t>(std::strtoul(m_argument.c_str(), nullptr, 16));
                m_bytesInBlock = 0;
                m_state = State::kCommand;
                return Acknowledge('@');
            }
            if (byte != '\r') m_argument += static_cast<char>(byte);
            return {};
        case State::kGo:
            m_argument += static_cast<char>(byte);
            if (m_argument.size() < kGoDigits) return {};
            startAddress = static_cast<int>(std::strtoul(m_argument.c_str(), nullptr, 16));
            m_state = State::kCommand;
            return Acknowledge('g');
        case State::kDataLow:
            // The high digit came first: '4' then 'F' gives 0x4F.
            m_byte = static_cast<uint8_t>(m_byte << 4 | Nibble(byte));
            m_state = State::kDataSeparator;
            return {};
        case State::kDataSeparator:
            // Whatever character follows the two digits is swallowed, and only then is the byte
            // stored.
            m_state = State::kCommand;
            return StoreDataByte();
        case State::kCommand:
            break;
    }

    // Tested before the commands, so no command letter may be a hex digit.
    if (Nibble(byte) >= 0) {
        m_byte = static_cast<uint8_t>(Nibble(byte));
        m_state = State::kDataLow;
        return {};
    }
    switch (byte) {
        case 'z':
            flash.clear();
            ++erases;
            return Acknowledge('z');
        case 's': return AnswerChecksum();
        case '@':
        case 'g':
            m_argument.clear();
            m_state = byte == '@' ? State::kAddress : State::kGo;
            return {};
        case '$': return Acknowledge('$');
        case 'q':
            m_ended = true;
            return Acknowledge('q');
        default: return {};  // line ends and blanks between commands
    }
}

SimAnswer TextBootloader::StoreDataByte() {
    flash[m_address++] = m_byte;
    // The checksum adds up hex digits, not bytes: 0x4F adds 4 + 15 = 19.
    m_sum += (m_byte >> 4) + (m_byte & 0x0F);
    ++m_dataBytes;
    if (m_dataBytes == m_blockFaults.hangUpAfterDataBytes) return SimAnswer{{}, 0, true};
    // Only the 64th byte of a block is acknowledged; the others get no answer.
    if (++m_bytesInBlock < kBlockSize) return {};
    m_bytesInBlock = 0;
    ++m_blockCount;
    if (m_blockCount == m_blockFaults.silentAckAfterBlock) return {};
    return {{0x76}, 0, false};
}

SimAnswer TextBootloader::AnswerChecksum() {
    unsigned sum = m_sum;
    // A fault value of 0 means off. It is cleared after one use, so the next checksum is right
    // again.
    if (m_blockCount > 0 && m_blockCount == m_blockFaults.wrongChecksumAfterBlock) {
        ++sum;
        m_blockFaults.wrongChecksumAfterBlock = 0;
    }
    m_sum = 0;
    // High byte first: a sum of 300 is sent as 01 2C.
    return m_faults.Answer('s', {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum)});
}
