#pragma once
// Every timing of the window, in one place.

// How long the window waits for a brain to come back during its update before it asks the
// user to turn it on.
inline constexpr int kTurnOnReminderMs = 5000;
