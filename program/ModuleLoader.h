#pragma once
// Finding and loading the program's own modules (MainModule.h, WindowModule.h).

#include <string>

// Loads the module of this file name with the dlopen flags and returns its entry of this name:
// from the program's private library folder when installed, from beside the program in the
// build tree. Null, with the reason in problem, when it cannot be loaded.
void* LoadModuleEntry(const char* fileName, const char* entryName, int flags, std::string& problem);
