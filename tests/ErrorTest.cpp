// The error value every layer passes up, and the DFU names it carries from the device.
#include "lib/error/Error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lib/dfu/DfuNames.h"

namespace {

TEST(ErrorTest, EachLayerAddsWhatItWasDoingAndTheTextReadsOutermostFirst) {
    Error error = Error(ErrorCode::VerifyFailed, "block 17 at 0x00006C00: written 0x3A, read 0xFF")
                      .Within("verifying the brain's flash");
    error.Within("updating the Robot Brain");
    EXPECT_TRUE(error.Failed());
    EXPECT_EQ(error.Code(), ErrorCode::VerifyFailed);
    EXPECT_EQ(error.Context(), (std::vector<std::string>{"updating the Robot Brain", "verifying the brain's flash"}));
    EXPECT_EQ(error.Text(), "updating the Robot Brain: verifying the brain's flash: block 17 at 0x00006C00: written "
                            "0x3A, read 0xFF (VerifyFailed)");
    EXPECT_EQ(Error(ErrorCode::WorkerBusy).Text(), "(WorkerBusy)");
}

TEST(ErrorTest, SuccessTakesNoContextAndSaysNothing) {
    Error ok;
    ok.Within("updating the Robot Brain");
    EXPECT_TRUE(ok.Ok());
    EXPECT_TRUE(ok.Context().empty());
    EXPECT_EQ(ok.Text(), "");
}

TEST(ErrorTest, EveryCodeHasANameOfItsOwn) {
    std::set<std::string> names;
    const int last = static_cast<int>(ErrorCode::StoreFailed);
    for (int code = 0; code <= last; ++code) names.insert(ErrorCodeName(static_cast<ErrorCode>(code)));
    EXPECT_EQ(names.size(), static_cast<size_t>(last) + 1);
    EXPECT_STREQ(ErrorCodeName(ErrorCode::ChecksumMismatch), "ChecksumMismatch");
}

TEST(DfuNamesTest, StatesAndStatusesAreNamedAsTheStandardNamesThem) {
    struct Case {
        uint8_t state, status;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "state(0) = appIDLE, status(0) = OK"},
        {2, 0, "state(2) = dfuIDLE, status(0) = OK"},
        {3, 15, "state(3) = dfuDNLOAD-SYNC, status(15) = errSTALLEDPKT"},
        {5, 9, "state(5) = dfuDNLOAD-IDLE, status(9) = errNOTDONE"},
        {8, 13, "state(8) = dfuMANIFEST-WAIT-RESET, status(13) = errPOR"},
        {10, 4, "state(10) = dfuERROR, status(4) = errERASE"},
        {10, 5, "state(10) = dfuERROR, status(5) = errCHECK_ERASED"},
        {11, 16, "state(11) = unknown, status(16) = unknown"},
    };
    for (const Case& c : cases) {
        DfuStatusReply reply;
        reply.bytes[0] = c.status;
        reply.bytes[4] = c.state;
        EXPECT_EQ(DfuDeviceStateText(reply), c.text);
    }
}

TEST(DfuNamesTest, AFailureNamesTheDevicesLastStateWhereTheDeviceHadItsSay) {
    DfuHandle handle;
    handle.statusKnown = true;
    handle.lastStatus.bytes[0] = STATUS_ERR_VERIFY;
    handle.lastStatus.bytes[4] = ERROR;

    const Error failedBlock = DfuFailure(DFU_ERR_DNLOAD_FAIL, &handle);
    EXPECT_EQ(failedBlock.Code(), ErrorCode::DeviceReportedError);
    EXPECT_EQ(failedBlock.Detail(), "DFU_ERR_DNLOAD_FAIL, state(10) = dfuERROR, status(7) = errVERIFY");
    // Any result the device's error status stands for is the device's error.
    EXPECT_EQ(DfuFailure(DFU_ERR_UNKNOWN, &handle).Code(), ErrorCode::DeviceReportedError);
    // Leaving the bus, or not answering, says more than the last status before it.
    EXPECT_EQ(DfuFailure(DFU_ERR_DISCONNECTED, &handle).Code(), ErrorCode::DeviceGone);
    EXPECT_EQ(DfuFailure(DFU_ERR_TIMEOUT, &handle).Code(), ErrorCode::NoAnswer);
    // A fault found before any request, or a read-back that differs, is not the device's state.
    EXPECT_EQ(DfuFailure(DFU_ERR_INVALID_SIZE, &handle).Detail(), "DFU_ERR_INVALID_SIZE");
    EXPECT_EQ(DfuFailure(DFU_ERR_VERIFY_FAIL, &handle).Code(), ErrorCode::VerifyFailed);
    // Without a status read yet there is no state to name.
    EXPECT_EQ(DfuFailure(DFU_ERR_UNKNOWN, nullptr).Text(), "DFU_ERR_UNKNOWN (TransferFailed)");
    EXPECT_TRUE(DfuFailure(DFU_OK, &handle).Ok());
}

}  // namespace
