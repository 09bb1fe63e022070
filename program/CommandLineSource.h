#pragma once
// "source" and "source set": the update source in use and what chose it, and the user's
// choice of it, with the checks the Preferences dialog makes.

#include <string>

// Prints the source in use; the exit code is 0.
int PrintUpdateSource(bool json);
// Sets the user's source to value (a web address, a folder, "official" or "none"). The exit
// code: 0, 2 when value (or the key) cannot be used, 1 when the settings file did not keep it.
// With keyArgument (a minisign public key file or its line), lists from the source must be
// signed by that key; without it the user's key setting is removed.
int SetUpdateSource(const std::string& value, const std::string& keyArgument);
