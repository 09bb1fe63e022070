#pragma once
// A second start asks the running copy to bring its window to the front: it connects to
// the running copy's Unix socket, which answers kRaisedReply once the window is up.

#include <string>

inline constexpr const char kRaisedReply[] = "raised\n";
// How long a second start waits for the answer.
inline constexpr int kRaiseReplyWaitMs = 3000;

// True when the running copy answered that its window is in front.
bool AskRunningInstanceToRaise(const std::string& socketPath, int waitMs = kRaiseReplyWaitMs);
