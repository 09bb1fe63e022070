#pragma once
// One row of the update history in Firmware.db: what was done to which device and when.
// Times are UTC in ISO 8601; texts that are not known are empty.

#include <cstdint>
#include <string>

struct UpdateHistoryRow {
    int64_t id = 0;             // given by the store
    std::string startedUtc;
    std::string endedUtc;
    std::string serialNumber;   // the brain's, when known
    std::string portPath;       // the brain's USB port path ("1-2.3"), when known
    std::string deviceType;     // the catalog key: "brain", "controller", "motor", ...
    int port = 0;               // 1-12 for a port device; 0 for the brain and the controller
    std::string versionBefore;
    std::string versionAfter;   // what the device reported on the scan after the update
    std::string source;         // "web store 1.2.3", "file name.txt", ...
    std::string sha256;         // of the image, lower-case hex
    std::string result;         // one of the kHistory... results below
    std::string reason;         // why it failed or did not start
};

// The history keeps these words in English; the window shows them translated
// (ShownStoreText).
inline constexpr const char* kHistorySucceeded = "succeeded";
inline constexpr const char* kHistoryFailed = "failed";
inline constexpr const char* kHistoryNotStarted = "not started";
inline constexpr const char* kHistoryStopped = "stopped";
// Written and checked, but the device was not seen running what was written.
inline constexpr const char* kHistoryUnconfirmed = "unconfirmed";
// Written before the device's first write and completed at its end: a row still running when
// the program starts was cut by a crash, a kill or a power cut, and becomes interrupted.
inline constexpr const char* kHistoryRunning = "running";
inline constexpr const char* kHistoryInterrupted = "interrupted";
// The reason of an interrupted row: the program ended (a crash, a kill, a power cut) while the
// device was being written, which may have left it without working firmware.
inline constexpr const char* kHistoryInterruptedReason =
    "The program ended while the device was being written: it may be without working firmware.";

// The row as every output shows it: the device's own texts (serial number, versions) with
// bytes that are not UTF-8 and control characters written as \xNN and a very long one cut,
// the other texts as valid UTF-8. What a device reports is stored as it came.
UpdateHistoryRow ShownHistoryRow(const UpdateHistoryRow& row);
// A row still "running" while no copy of the program runs was cut by a crash, a kill or a
// power cut: it is read as the "interrupted" the next start will make it.
void TakeRunningAsInterrupted(UpdateHistoryRow& row);

// The present time in UTC as the history writes it: 2026-12-15T15:35:02Z.
std::string UtcTimestampNow();
