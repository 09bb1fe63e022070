#include "lib/dfu/DfuDevice.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <thread>

#include "lib/dfu/DfuFlash.h"
#include "tests/sim/DfuTestbed.h"
#include "tests/support/ProgramRun.h"

namespace {

// The count includes the "." and ".." entries and the descriptor opendir itself holds, so it is
// good for comparing two calls but is not the exact number of open files. It is 0 if the directory
// cannot be opened.
int OpenFileCount() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) ++count;
        closedir(fds);
    }
    return count;
}

// The previous emulated device may still be closing its end on its own thread; count once that is over.
int SettledOpenFileCount() {
    // Two equal counts 50 ms apart are taken as settled. After 40 rounds, about 2 seconds, the
    // latest count is returned even if it is still changing.
    int last = OpenFileCount();
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int now = OpenFileCount();
        if (now == last) return now;
        last = now;
    }
    return last;
}

// TearDown closes whatever m_handle still holds, so a test that ends the handle itself must set it
// to null or it would be closed twice.
class DfuDeviceTest : public testing::Test {
protected:
    void TearDown() override {
        if (m_handle) CloseDfuDevice(m_handle, false);
    }
    // Plugs in a device first, then opens index 0 into m_info and m_handle; the result is the
    // library's own, so tests can expect failures too.
    DfuError Open(DfuDeviceDescription description = {}, DfuFaults faults = {}) {
        m_bed.Plug(description, faults);
        return OpenDfuDevice(0, &m_info, &m_handle);
    }

    DfuTestbed m_bed;
    DfuDeviceInfo m_info;
    DfuHandle* m_handle = nullptr;
};

TEST_F(DfuDeviceTest, OpenReadsIdentityAndFlashLayout) {
    DfuDeviceDescription description;
    description.release = 0x0307;
    ASSERT_EQ(Open(description), DFU_OK);
    EXPECT_EQ(m_info.vendorId, 0x6B3D);
    EXPECT_EQ(m_info.productId, 0x00FF);
    EXPECT_EQ(m_info.deviceRelease, 0x0307);
    EXPECT_EQ(m_info.transferSize, 1024);
    EXPECT_EQ(m_info.detachTimeout, 1000);
    EXPECT_EQ(m_info.attributes, 0x07);
    EXPECT_EQ(m_info.serialIndex, 3);
    EXPECT_EQ(m_info.interfaceIndex, 4);
    EXPECT_TRUE(m_info.dfuMode);
    EXPECT_TRUE(m_info.hasExtensions);
    // Code 0x41 appears twice in the part table: the first row wins.
    EXPECT_STREQ(m_info.partName, "lm3s3j26");
    EXPECT_EQ(m_info.partNumber, 0x3026u);
    EXPECT_EQ(m_info.revisionMajor, 1);
    EXPECT_EQ(m_info.revisionMinor, 2);
    // Both limits are in KB: 10 * 1024 is 0x2800, where the application starts, and 256 * 1024 is
    // 0x40000, the end of the flash.
    EXPECT_EQ(m_handle->appStartKb, 10);
    EXPECT_EQ(m_handle->flashTopKb, 256);
    EXPECT_EQ(m_handle->interfaceNumber, 0);

    // CMD_INFO went out as block 0 and its reply came back as block 1; the count goes on.
    std::vector<uint16_t> blocks;
    // Requests 1 and 2 are DFU's download and upload, whose value field carries the block number.
    // Type 0x80 marks standard reads from the device, which are left out.
    for (const RecordedRequest& r : m_bed.device->Requests())
        if (r.setup.requestType != 0x80 && (r.setup.request == 1 || r.setup.request == 2))
            blocks.push_back(r.setup.value);
    EXPECT_EQ(blocks, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(m_handle->blockNumber, 2);
}

TEST_F(DfuDeviceTest, DescriptorAndExtensionVariants) {
    struct Case {
        const char* name;
        DfuDeviceDescription description;
        DfuFaults faults;
        DfuError result;
        bool dfuMode, hasExtensions;
        uint16_t transferSize;
        const char* partName;
    };
    // Each variant changes one property of an otherwise default device, so a differing result can
    // be traced to that property.
    DfuDeviceDescription runTime, noFunctional, vendorClass;
    runTime.protocol = 1;
    noFunctional.functionalDescriptor = false;
    vendorClass.interfaceClass = 0xFF;
    DfuFaults version2, unknownPart;
    version2.extensionVersion = 2;
    unknownPart.partCode = 0x00;
    const Case cases[] = {
        {"run-time mode", runTime, {}, DFU_OK, false, false, 1024, ""},
        // Its information reply cannot be read, so no part is known either.
        {"no functional descriptor", noFunctional, {}, DFU_OK, true, true, 0, ""},
        {"extension version 2", {}, version2, DFU_OK, true, false, 1024, ""},
        {"unknown part code", {}, unknownPart, DFU_OK, true, true, 1024, ""},
        {"no DFU interface", vendorClass, {}, DFU_ERR_UNKNOWN, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old device goes before the new one is plugged in, and the files are counted after
        // plugging, so the count includes what the emulation itself holds open and a difference
        // later comes from the open call.
        m_bed.device.reset();
        m_bed.Plug(c.description, c.faults);
        const int filesBefore = SettledOpenFileCount();
        DfuHandle* handle = nullptr;
        ASSERT_EQ(OpenDfuDevice(0, &m_info, &handle), c.result);
        if (c.result != DFU_OK) {
            EXPECT_EQ(handle, nullptr);
            // The emulated device's end of the connection closes on its own thread, a moment later.
            EXPECT_TRUE(WaitUntil([&] { return OpenFileCount() == filesBefore; }, std::chrono::seconds(2)))
                << "the USB device must be given back: " << OpenFileCount() << " files open, " << filesBefore
                << " before";
            continue;
        }
        EXPECT_EQ(m_info.dfuMode, c.dfuMode);
        EXPECT_EQ(m_info.hasExtensions, c.hasExtensions);
        EXPECT_EQ(handle->hasExtensions, c.hasExtensions);
        EXPECT_EQ(handle->transferSize, c.transferSize);
        EXPECT_STREQ(m_info.partName, c.partName);
        if (!c.hasExtensions) {
            EXPECT_EQ(m_info.partNumber, 0u);
        }
        if (!c.dfuMode) {
            EXPECT_EQ(m_bed.device->CountRequests(0x42), 0) << "no extension query in run-time mode";
            EXPECT_EQ(handle->flashTopKb, 0);
            EXPECT_EQ(EraseFlash(handle, 0, 0, false), DFU_ERR_UNSUPPORTED);
        }
        if (c.transferSize == 0) {
            // With a transfer size of 0 not even one byte fits in a block, so transfers must be
            // refused with a size error.
            const uint8_t byte = 0;
            uint8_t buffer[1];
            EXPECT_EQ(DownloadBlock(handle, &byte, 1), DFU_ERR_INVALID_SIZE);
            EXPECT_EQ(UploadBlock(handle, buffer, 1), DFU_ERR_INVALID_SIZE);
            EXPECT_EQ(UploadFlash(handle, buffer, 0x2800, 1, true, nullptr, nullptr), DFU_ERR_INVALID_SIZE);
        }
        EXPECT_EQ(CloseDfuDevice(handle, false), DFU_OK);
    }
}

TEST_F(DfuDeviceTest, NothingAttachedIsNotFound) {
    EXPECT_EQ(OpenDfuDevice(0, &m_info, &m_handle), DFU_ERR_NOT_FOUND);
    // A missing info pointer is reported ahead of the missing device: nothing is attached here
    // either, yet the result is not DFU_ERR_NOT_FOUND.
    EXPECT_EQ(OpenDfuDevice(0, nullptr, &m_handle), DFU_ERR_INVALID_ADDR);
    EXPECT_EQ(m_handle, nullptr);
}

TEST_F(DfuDeviceTest, CloseResetsOnlyWhenAskedAndSupported) {
    ASSERT_EQ(Open(), DFU_OK);
    EXPECT_EQ(CloseDfuDevice(m_handle, false), DFU_OK);
    EXPECT_EQ(m_bed.device->Resets(), 0);
    ASSERT_EQ(OpenDfuDevice(0, &m_info, &m_handle), DFU_OK);
    EXPECT_EQ(CloseDfuDevice(m_handle, true), DFU_OK);
    m_handle = nullptr;
    EXPECT_EQ(m_bed.device->Resets(), 1);
    EXPECT_EQ(CloseDfuDevice(nullptr, true), DFU_ERR_HANDLE);

    // Without the extensions a requested reset is left out and closing still succeeds. The count
    // is 0 again, although the first device was reset once, because it belongs to the newly
    // plugged device.
    DfuFaults noExtensions;
    noExtensions.extensionVersion = 2;
    ASSERT_EQ(Open({}, noExtensions), DFU_OK);
    EXPECT_EQ(CloseDfuDevice(m_handle, true), DFU_OK);
    m_handle = nullptr;
    EXPECT_EQ(m_bed.device->Resets(), 0);
}

TEST_F(DfuDeviceTest, StringsStatusAndDetach) {
    ASSERT_EQ(Open(), DFU_OK);
    char text[8];
    // The length goes in as the buffer size and comes back as the number of characters without the
    // terminator: 8 bytes hold "Boot lo" and a zero, so it becomes 7.
    uint16_t length = sizeof(text);
    ASSERT_EQ(ReadAsciiString(m_handle, 4, text, &length), DFU_OK);  // "Boot loader interface 01"
    EXPECT_EQ(length, 7);
    EXPECT_STREQ(text, "Boot lo");
    EXPECT_EQ(ReadAsciiString(m_handle, 0, text, &length), DFU_ERR_NOT_FOUND);
    EXPECT_EQ(ReadAsciiString(m_handle, 9, text, &length), DFU_ERR_NOT_FOUND);

    uint8_t raw[64];
    // Here the text stays in UTF-16, low byte first and without the descriptor's header: 8
    // characters make 16 bytes, and 'O' is followed by 0.
    length = sizeof(raw);
    ASSERT_EQ(ReadStringDescriptor(m_handle, 1, 0x0409, raw, &length), DFU_OK);  // "Oktu Kip"
    EXPECT_EQ(length, 16);
    EXPECT_EQ(raw[0], 'O');
    EXPECT_EQ(raw[1], 0);

    int status = -1;
    EXPECT_EQ(ReadDfuStatus(m_handle, &status), DFU_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadDfuStatus(m_handle, nullptr), DFU_ERR_INVALID_ADDR);

    // A successful detach ends the handle as closing does, so it is cleared to keep TearDown from
    // closing it. Request 0 is DFU's detach and must have gone out once.
    EXPECT_EQ(DetachDfuDevice(m_handle), DFU_OK);
    m_handle = nullptr;
    EXPECT_EQ(m_bed.device->CountRequests(0), 1);
}

TEST(DfuErrorNameTest, NamesEveryCodeAndNothingElse) {
    EXPECT_STREQ(DfuErrorName(0), "DFU_OK");
    EXPECT_STREQ(DfuErrorName(-9), "DFU_ERR_DISCONNECTED");
    EXPECT_STREQ(DfuErrorName(-14), "DFU_ERR_VERIFY_FAIL");
    EXPECT_STREQ(DfuErrorName(-16), "DFU_ERR_MALFORMED");
    EXPECT_STREQ(DfuErrorName(1), "*** Invalid ***");
    EXPECT_STREQ(DfuErrorName(-17), "*** Invalid ***");
}

}  // namespace
