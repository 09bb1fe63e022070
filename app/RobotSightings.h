#pragma once
// Keeps the store's record of robots seen: each whole scan that found a brain writes what was
// on it, and whether anything needed an update, under its serial number. A brain without a
// serial number is one robot for as long as it stays connected, never merged with another.

#include <cstdint>
#include <mutex>

#include "app/ScanPicture.h"
#include "lib/error/Error.h"

class FirmwareStore;

class RobotSightings {
public:
    explicit RobotSightings(FirmwareStore& store) : m_store(store) {}

    // true when the scan's robot was written to the store; refusal is set to why the store
    // refused it (Ok when nothing was to be written). A scan without a brain ends the
    // connection of a serial-less one; a scan judged against a store that could not be read
    // writes nothing (it cannot say whether the robot is current).
    bool Record(const ScanPicture& picture, Error& refusal);

private:
    FirmwareStore& m_store;
    std::mutex m_lock;
    int64_t m_serialLessRow = 0;  // the row of the serial-less brain connected now
};
