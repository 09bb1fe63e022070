#pragma once
// Faults a simulated device can be told to make in its answer to one command.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

enum class FaultKind {
    kSilence,     // no answer at all
    kShortReply,  // only the first `length` bytes of the proper answer
    kWrongReply,  // `bytes` instead of the proper answer
    kNack,        // the proper answer with its last byte replaced by 0xFF
    kLate,        // the proper answer, `delayMs` later
    kHangUp,      // the device is unplugged instead of answering
};

struct SimFault {
    FaultKind kind = FaultKind::kSilence;
    int times = 1;  // answers spoiled before the device behaves again
    size_t length = 0;
    std::vector<uint8_t> bytes;
    int delayMs = 0;
};

// What a simulated device does in reply to one command.
struct SimAnswer {
    std::vector<uint8_t> bytes;
    int delayMs = 0;
    bool hangUp = false;
};

// Faults by command (a binary command code or a text command character).
class FaultTable {
public:
    void Inject(int command, const SimFault& fault) { m_faults[command] = fault; }
    bool Holds(int command) const { return m_faults.count(command) != 0; }
    // The proper answer, spoiled by the command's fault while it lasts.
    SimAnswer Answer(int command, std::vector<uint8_t> proper);

private:
    std::map<int, SimFault> m_faults;
};
