#pragma once
// Records the progress callbacks of a DFU operation as (event, value) pairs.

#include <utility>
#include <vector>

#include "lib/dfu/DfuFlash.h"

using ProgressEvents = std::vector<std::pair<int, int>>;

inline int RecordProgress(int event, int value, DfuHandle*, void* user) {
    static_cast<ProgressEvents*>(user)->emplace_back(event, value);
    return 0;
}
