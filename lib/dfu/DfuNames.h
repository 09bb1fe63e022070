#pragma once
// The DFU 1.1 names of a device's states and statuses, and a failed DFU operation as an
// Error that names them, the way DFU hosts print them: "state(10) = dfuERROR, status(4) = errERASE".

#include <cstdint>
#include <string>

#include "lib/dfu/DfuProtocol.h"
#include "lib/error/Error.h"

// "dfuIDLE", "dfuDNBUSY", ...; "unknown" for a value the standard does not define.
const char* DfuStateName(uint8_t state);
// "OK", "errVERIFY", ...; "unknown" likewise.
const char* DfuStatusName(uint8_t status);
// "state(N) = name, status(N) = name" of a GETSTATUS answer.
std::string DfuDeviceStateText(const DfuStatusReply& reply);

// The error for a DfuError other than DFU_OK (success for DFU_OK): its code, the DfuError's
// name and, where the device's answer matters, the state and status it last reported.
Error DfuFailure(DfuError result, const DfuHandle* handle);
