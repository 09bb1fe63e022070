/*
 * Turns a proper answer into the spoiled one a test asked for, and counts the fault down until it
 * is used up.
 */
#include "tests/sim/SimFault.h"

#include <algorithm>

SimAnswer FaultTable::Answer(int command, std::vector<uint8_t> proper) {
    SimAnswer answer;
    answer.bytes = std::move(proper);
    const auto found = m_faults.find(command);
    if (found == m_faults.end()) return answer;
    // Copied because the entry may be erased on the next line. With times 2 two answers are
    // spoiled; 0 still spoils one.
    const SimFault fault = found->second;
    if (--found->second.times <= 0) m_faults.erase(found);

    switch (fault.kind) {
        case FaultKind::kSilence: answer.bytes.clear(); break;
        // The smaller length wins, so a short reply is never padded with zeros.
        case FaultKind::kShortReply: answer.bytes.resize(std::min(fault.length, answer.bytes.size())); break;
        case FaultKind::kWrongReply: answer.bytes = fault.bytes; break;
        case FaultKind::kNack:
            if (!answer.bytes.empty()) answer.bytes.back() = 0xFF;
            break;
        case FaultKind::kLate: answer.delayMs = fault.delayMs; break;
        case FaultKind::kHangUp:
            answer.bytes.clear();
            answer.hangUp = true;
            break;
    }
    return answer;
}
