#pragma once
// A brain command as the program runs it: the only running copy, writing the program's log,
// on the real brain link and the process's standard streams.

#include "program/CommandLine.h"

// The exit code; EXIT_ANOTHER_COPY when a window or another command holds the lock.
int RunBrainCommandAsOnlyCopy(const CommandLineRequest& request);
