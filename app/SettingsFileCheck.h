#pragma once
// Whether the configuration reader can be trusted with a settings file: every line must be
// one it parses without a complaint, and a value written into the file must read back.
// Anything else (a UTF-16 byte order mark, a line that is only "=", a NUL byte...) would
// make the reader drop lines, trip its own checks or lose what the program writes.

#include <string>

// An empty text when the file's contents can be used; otherwise what is wrong with them.
std::string SettingsFileProblem(const std::string& contents);
