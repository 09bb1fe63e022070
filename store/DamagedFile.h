#pragma once
// A file the program cannot trust is never deleted: it is renamed beside itself with a
// suffix naming the date and time, so a fresh one can take its place and the old one can
// still be looked at.

#include <string>
#include <vector>

// Renames path to "path.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3"... when that exists) and
// each existing "path<companion>" to the new name plus the same companion suffix. Returns
// the new name, or an empty text with the reason in error when path could not be renamed.
std::string SetDamagedFileAside(const std::string& path, std::string& error,
                                const std::vector<std::string>& companions = {});
