#pragma once
// A second start asks the running copy to bring its window to the front: it connects to
// the running copy's Unix socket, which answers kRaisedReply once the window is up.

#include <string>

#include "lib/clock/Clock.h"

inline constexpr const char kRaisedReply[] = "raised\n";
// How long a second start waits for the answer.
inline constexpr Deadline kRaiseReplyWaitMs{"kRaiseReplyWaitMs", 3000};

// True when the running copy answered that its window is in front within wait on clock.
bool AskRunningInstanceToRaise(const std::string& socketPath, Clock& clock = SystemClock(),
                               const Deadline& wait = kRaiseReplyWaitMs);
