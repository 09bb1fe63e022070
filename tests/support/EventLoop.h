#pragma once
// Running the GUI event loop from a test: queued events, timers, drawing.

#include <chrono>
#include <functional>

// Handles everything waiting now (queued wx events, GTK events, idle work).
void PumpEvents();
// Pumps until condition holds or timeout passes; the final answer of condition.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
