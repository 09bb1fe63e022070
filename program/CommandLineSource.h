#pragma once
// "source" and "source set": the update source in use and what chose it, and the user's
// choice of it, with the checks the Preferences dialog makes.

#include <string>

// Prints the source in use; the exit code is 0.
int PrintUpdateSource(bool json);
// Sets the user's source to value (a web address, a folder, "official" or "none"). The exit
// code: 0, 2 when value cannot be used, 1 when the settings file did not keep it.
int SetUpdateSource(const std::string& value);
