#pragma once
// The result of every DFU operation: 0 for success, a negative code for each kind of
// failure. Handed on as an Error (DfuFailure), whose detail starts with DfuErrorName of the code.

enum DfuError : int {
    DFU_OK = 0,
    DFU_ERR_HANDLE = -1,
    DFU_ERR_MEMORY = -2,
    DFU_ERR_NOT_FOUND = -3,
    DFU_ERR_UNKNOWN = -4,
    DFU_ERR_UNSUPPORTED = -5,
    DFU_ERR_INVALID_FORMAT = -6,
    DFU_ERR_INVALID_ADDR = -7,
    DFU_ERR_INVALID_SIZE = -8,
    DFU_ERR_DISCONNECTED = -9,  // the device left the bus during a request
    DFU_ERR_TIMEOUT = -10,  // a request went unanswered
    DFU_ERR_STALL = -11,
    DFU_ERR_DNLOAD_FAIL = -12,
    DFU_ERR_CANT_VERIFY = -13,
    DFU_ERR_VERIFY_FAIL = -14,
    DFU_ERR_BUSY = -15,       // the device stayed busy past the limit of one block
    DFU_ERR_MALFORMED = -16,  // an answer of the wrong length, or with a state DFU does not define
};

// "DFU_OK" ... "DFU_ERR_MALFORMED"; "*** Invalid ***" for any other value.
const char* DfuErrorName(int code);
