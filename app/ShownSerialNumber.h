#pragma once
// A brain's USB serial number as the user reads it. The device reports it and the history
// keeps it as it came, whatever its bytes; every output shows it as valid text, with bytes
// that are not UTF-8 and control characters written as \xNN and a very long one cut.

#include <string>

#include <wx/string.h>

// The serial number as valid UTF-8; "" stays "" (a brain without a serial number).
std::string SerialNumberText(const std::string& serialNumber);
// The same for reading, translated "unknown serial" only when the brain has none.
wxString ShownSerialNumber(const std::string& serialNumber);
