#pragma once
// The image an update writes, read from a file or from the firmware store and checked by
// the worker before anything is queued, so a wrong file is refused before any device is
// touched and the user learns which one.

#include <cstdint>
#include <string>
#include <vector>

#include "app/UpdateSession.h"

class BrainLink;
class FirmwareStore;

enum UpgradeMode : int {
    UPGRADE_FROM_STORE = 1,
    UPGRADE_FROM_FILE = 2,
    UPGRADE_FROM_RESTORE_IMAGE = 3,  // a file too: the brain's recovery image installed with the program
};

struct LoadedImage {
    std::vector<uint8_t> bytes;
    bool usable = false;
    // Why it cannot be used, in English for the user (its translation kept); "" when nothing
    // is to be said.
    std::string problem;
};

// The image for the step's device (step.type) from path or the store, as mode says. A
// usable image has the step's versionAfter, origin and sha256 filled in.
LoadedImage LoadUpdateImage(int mode, const std::string& path, FirmwareStore& store, const BrainLink& worker,
                            UpdateStep& step);
