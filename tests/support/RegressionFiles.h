#pragma once
// Inputs that once broke the program, kept by name under tests/data/regressions/<kind>/ and
// read by the tests of every build.

#include <filesystem>
#include <string>
#include <vector>

// tests/data/regressions/<kind> of the source tree.
std::filesystem::path RegressionFolder(const std::string& kind);

// The files of one kind whose names end in extension, sorted by name. A test fails when the
// folder holds none: it would otherwise pass on nothing.
std::vector<std::filesystem::path> RegressionFiles(const std::string& kind, const std::string& extension);

// The file's bytes; a test fails when it cannot be read.
std::string ReadRegressionFile(const std::filesystem::path& file);
