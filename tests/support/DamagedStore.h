#pragma once
// Damage to a store file that only SQLite's check of every page finds.

#include <string>

// Overwrites every page after the root pages of the file's tables and indexes: the images,
// and the tables' further pages. The schema and the index roots stay readable.
void OverwritePagesAfterTheRoots(const std::string& path);
