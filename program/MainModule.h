#pragma once
// The program itself, built as a module that a small launcher loads: the launcher's process then
// starts with no library but the C and C++ runtimes in its global scope. A module's libraries
// (the toolkit, GTK and all theirs) search that scope before their own for every symbol they
// bind, thirty thousand of them as the window opens; loaded with the program itself, that scope
// held its twenty libraries, and binding took a few milliseconds longer than for a program
// linked against the window's libraries directly.

// The module's one entry: the program's main; returns the exit code.
extern "C" int OktuMain(int argc, char** argv);
using MainEntry = decltype(&OktuMain);
inline constexpr const char* kMainEntryName = "OktuMain";
