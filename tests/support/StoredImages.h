#pragma once
// Stores a text as a firmware image (tests only).

#include <cstdint>
#include <string>

#include "lib/error/Error.h"
#include "store/FirmwareStore.h"

inline Error Store(FirmwareStore& store, const char* type, const char* version, const char* environment,
                 const std::string& bytes) {
    return store.StoreFirmware(type, version, environment, reinterpret_cast<const uint8_t*>(bytes.data()),
                               bytes.size());
}
