#include "lib/dfu/DfuError.h"

namespace {
// Indexed by -code.
const char* const kDfuErrorNames[] = {
    "DFU_OK",
    "DFU_ERR_HANDLE",
    "DFU_ERR_MEMORY",
    "DFU_ERR_NOT_FOUND",
    "DFU_ERR_UNKNOWN",
    "DFU_ERR_UNSUPPORTED",
    "DFU_ERR_INVALID_FORMAT",
    "DFU_ERR_INVALID_ADDR",
    "DFU_ERR_INVALID_SIZE",
    "DFU_ERR_DISCONNECTED",
    "DFU_ERR_TIMEOUT",
    "DFU_ERR_STALL",
    "DFU_ERR_DNLOAD_FAIL",
    "DFU_ERR_CANT_VERIFY",
    "DFU_ERR_VERIFY_FAIL",
    "DFU_ERR_BUSY",
    "DFU_ERR_MALFORMED",
};
static_assert(sizeof(kDfuErrorNames) / sizeof(kDfuErrorNames[0]) == 1 - DFU_ERR_MALFORMED,
              "one name for every DfuError");
}  // namespace

const char* DfuErrorName(int code) {
    if (code > DFU_OK || code < DFU_ERR_MALFORMED) return "*** Invalid ***";
    return kDfuErrorNames[-code];
}
