#include "lib/dfu/DfuNames.h"

namespace {

// The standard's names, indexed by bState and bStatus.
const char* const kStateNames[] = {
    "appIDLE",          "appDETACH",   "dfuIDLE",        "dfuDNLOAD-SYNC",         "dfuDNBUSY",       "dfuDNLOAD-IDLE",
    "dfuMANIFEST-SYNC", "dfuMANIFEST", "dfuMANIFEST-WAIT-RESET", "dfuUPLOAD-IDLE", "dfuERROR",
};
static_assert(sizeof(kStateNames) / sizeof(kStateNames[0]) == ERROR + 1, "one name for every DfuState");

const char* const kStatusNames[] = {
    "OK",         "errTARGET",   "errFILE",   "errWRITE",  "errERASE", "errCHECK_ERASED", "errPROG",    "errVERIFY",
    "errADDRESS", "errNOTDONE",  "errFIRMWARE", "errVENDOR", "errUSBR", "errPOR",         "errUNKNOWN", "errSTALLEDPKT",
};
static_assert(sizeof(kStatusNames) / sizeof(kStatusNames[0]) == STATUS_ERR_STALLEDPKT + 1,
              "one name for every DfuStatus");

ErrorCode CodeOf(DfuError result) {
    switch (result) {
        case DFU_OK: return ErrorCode::None;
        case DFU_ERR_NOT_FOUND: return ErrorCode::DeviceNotFound;
        case DFU_ERR_MEMORY: return ErrorCode::OutOfMemory;
        case DFU_ERR_UNSUPPORTED: return ErrorCode::Unsupported;
        case DFU_ERR_INVALID_FORMAT: return ErrorCode::ImageRefused;
        case DFU_ERR_HANDLE:
        case DFU_ERR_INVALID_ADDR:
        case DFU_ERR_INVALID_SIZE: return ErrorCode::InvalidArgument;
        case DFU_ERR_DISCONNECTED: return ErrorCode::DeviceGone;
        case DFU_ERR_TIMEOUT: return ErrorCode::NoAnswer;
        case DFU_ERR_STALL:
        case DFU_ERR_DNLOAD_FAIL: return ErrorCode::DeviceReportedError;
        case DFU_ERR_CANT_VERIFY: return ErrorCode::CannotVerify;
        case DFU_ERR_VERIFY_FAIL: return ErrorCode::VerifyFailed;
        case DFU_ERR_BUSY: return ErrorCode::BootLoaderBusy;
        case DFU_ERR_MALFORMED: return ErrorCode::MalformedAnswer;
        case DFU_ERR_UNKNOWN: break;
    }
    return ErrorCode::TransferFailed;
}

// Whether the device's own answer explains the result: not for faults found before any
// request, nor for a read-back that differs.
bool DeviceStateMatters(DfuError result) {
    switch (result) {
        case DFU_ERR_HANDLE:
        case DFU_ERR_MEMORY:
        case DFU_ERR_NOT_FOUND:
        case DFU_ERR_INVALID_FORMAT:
        case DFU_ERR_INVALID_SIZE:
        case DFU_ERR_VERIFY_FAIL:
        // The answer kept is the last one that made sense, not the one at fault.
        case DFU_ERR_MALFORMED: return false;
        default: return true;
    }
}

}  // namespace

// The byte comes from the device, so it is checked before it indexes the table: 10 gives
// "dfuERROR", 11 gives "unknown".
const char* DfuStateName(uint8_t state) { return state <= ERROR ? kStateNames[state] : "unknown"; }

const char* DfuStatusName(uint8_t status) {
    return status <= STATUS_ERR_STALLEDPKT ? kStatusNames[status] : "unknown";
}

std::string DfuDeviceStateText(const DfuStatusReply& reply) {
    return "state(" + std::to_string(reply.State()) + ") = " + DfuStateName(reply.State()) + ", status(" +
           std::to_string(reply.Status()) + ") = " + DfuStatusName(reply.Status());
}

Error DfuFailure(DfuError result, const DfuHandle* handle) {
    if (result == DFU_OK) return Error();
    std::string detail = DfuErrorName(result);
    ErrorCode code = CodeOf(result);
    if (handle && result == DFU_ERR_MALFORMED && !handle->malformedAnswer.empty())
        detail += ", " + handle->malformedAnswer;
    if (handle && handle->statusKnown && DeviceStateMatters(result)) {
        detail += ", " + DfuDeviceStateText(handle->lastStatus);
        // A block the device finished with an error status failed on the device's side,
        // whichever result the status stands for.
        if (handle->lastStatus.Status() != STATUS_OK && code != ErrorCode::DeviceGone && code != ErrorCode::NoAnswer &&
            code != ErrorCode::BootLoaderBusy)
            code = ErrorCode::DeviceReportedError;
    }
    // What the USB layer said of the request that failed there.
    if (handle && !handle->usbFailure.empty()) detail += ", " + handle->usbFailure;
    return Error(code, detail);
}
