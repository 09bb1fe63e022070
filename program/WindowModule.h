#pragma once
// The window's half of the program: the application object, its window and all that only they
// need (GTK among it), built as a module that the program loads when it opens its window, so that
// a command run without one loads neither GTK nor what the window alone uses.

#include <string>

// The module's one entry: runs the window as the toolkit's main would; returns the exit code.
extern "C" int OktuRunWindow(int argc, char** argv);
using WindowEntry = decltype(&OktuRunWindow);
inline constexpr const char* kWindowEntryName = "OktuRunWindow";

// Loads the module: from the program's private library folder when installed, from beside the
// program in the build tree. Null, with the reason in problem, when it cannot be loaded.
WindowEntry LoadWindowModule(std::string& problem);

// Says on standard error that the window cannot be opened, and why; returns the exit code.
int TellWindowMissing(const std::string& problem);
