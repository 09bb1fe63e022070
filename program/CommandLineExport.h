#pragma once
// "export-mirror FOLDER": the store's latest firmware written into a mirror folder, as the
// window's "Save Firmware for Other Computers..." does, for a script preparing a USB stick.

#include <string>

// The exit code: 0, or 1 when the store cannot be read or the folder cannot be written.
int ExportMirrorFolder(const std::string& folder);
