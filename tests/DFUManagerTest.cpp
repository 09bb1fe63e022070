#include "comm/DFUManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "tests/sim/BrainFirmware.h"
#include "tests/sim/DfuTestbed.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingReports.h"
#include "tests/support/StrictLog.h"

namespace {

// The end of the simulated flash. The application area begins at 0x2800, so the largest image is
// 0x40000 - 0x2800 = 251904 bytes.
const uint32_t kTop = 0x40000;

// An image no longer than the head of the vector table cannot be a valid one, so it is plain
// filler for the tests of refusal. Longer ones come from SimBrainImage and pass the check before
// the erase.
std::vector<uint8_t> Image(size_t size) {
    if (size <= kVectorTableHead) return std::vector<uint8_t>(size, 0x5A);
    return SimBrainImage(size);
}

class DFUManagerTest : public testing::Test {
protected:
    DFUManagerTest()
        : m_manager(&m_reports, m_clock) {
        m_log.Take();
        EXPECT_TRUE(m_manager.Init().Ok());
    }

    std::vector<int> Percentages() {
        std::vector<int> percentages;
        for (const RecordingReports::Report& report : m_reports.Progress()) {
            EXPECT_EQ(report.type, BRAIN);
            EXPECT_EQ(report.port, 0);
            percentages.push_back(report.value);
        }
        return percentages;
    }
    void Inject(const DfuFaults& faults) { m_bed.device->SetFaults(faults); }
    int Erases() const {
        int erases = 0;
        for (const std::vector<uint8_t>& command : m_bed.device->Commands()) erases += command[0] == CMD_ERASE;
        return erases;
    }

    DfuTestbed m_bed;  // first: it outlives every libusb user
    LogCapture m_log;
    RecordingReports m_reports;
    FakeClock m_clock;  // the device's poll waits and the busy limit, without spending them
    // Declared last and so destroyed first, while the reports it points to, the log and the
    // simulated USB still exist.
    DFUManager m_manager;
};

TEST_F(DFUManagerTest, WritesTheImageAboveTheBootLoaderReadsItBackAndRestartsTheBrain) {
    m_bed.Plug();
    // Old firmware of zeros can be told from erased flash, so the checks below can tell untouched,
    // erased and written areas apart.
    m_bed.flash.Fill(0x00);  // the old firmware
    const std::vector<uint8_t> image = Image(100 * 1024);

    EXPECT_TRUE(m_manager.Download(image.data(), image.size(), true).Ok());

    EXPECT_TRUE(m_bed.flash.Read(0x2800, image.size()) == image);
    // The erase must reach the top of the flash and not stop at the image's end, or parts of a
    // longer old firmware would remain.
    EXPECT_TRUE(m_bed.flash.IsBlank(0x2800 + image.size(), kTop - 0x2800 - image.size())) << "erased beyond the image";
    EXPECT_TRUE(m_bed.flash.Read(0, 0x2800) == std::vector<uint8_t>(0x2800, 0x00)) << "the boot loader is untouched";
    EXPECT_EQ(m_bed.device->Resets(), 1);
    const std::vector<std::string> expectedLines = {"DFU data length 102400", "App Start 0x2800 top 0x40000",
                                                    "DOWNLOAD 101", "COMPLETE 101", "UPLOAD 101", "COMPLETE 100",
                                                    "DFU write verified"};
    EXPECT_EQ(m_log.Lines(), expectedLines);
    std::vector<int> expected;
    // 100 reports are divided by 101, so the first is 100 / 101 = 0 and the last 10000 / 101 = 99.
    // The write alone does not reach 100 percent.
    for (int block = 1; block <= 100; ++block) expected.push_back(block * 100 / 101);
    EXPECT_EQ(Percentages(), expected);
    EXPECT_EQ(expected.front(), 0);
    EXPECT_EQ(expected.back(), 99);
}

TEST_F(DFUManagerTest, FlashThatReadsBackWrongIsWrittenOnceMore) {
    ExpectLog(wxLOG_Warning, "Verify: the flash differs from the image first at");
    struct Case {
        const char* name;
        int corruptTimes;
        bool verify;
        ErrorCode result;
        int erases;
        bool flashHoldsImage;
    };
    const Case cases[] = {
        {"wrong once", 1, true, ErrorCode::None, 2, true},
        {"wrong every time", -1, true, ErrorCode::VerifyFailed, 2, false},
        {"wrong once, unverified", 1, false, ErrorCode::None, 1, false},
    };
    const std::vector<uint8_t> image = Image(10 * 1024);
    const uint32_t corrupt = 0x2800 + 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bed.Plug();
        DfuFaults faults;
        faults.corruptAddress = corrupt;
        faults.corruptTimes = c.corruptTimes;
        Inject(faults);
        m_log.Take();

        const Error error = m_manager.Download(image.data(), image.size(), c.verify);
        EXPECT_EQ(error.Code(), c.result);

        EXPECT_EQ(m_bed.flash.Read(0x2800, image.size()) == image, c.flashHoldsImage);
        int erases = 0;
        for (const std::vector<uint8_t>& command : m_bed.device->Commands()) erases += command[0] == CMD_ERASE;
        EXPECT_EQ(erases, c.erases);
        EXPECT_EQ(m_bed.device->Resets(), 1);
        char difference[128];
        std::snprintf(difference, sizeof difference,
                      "the flash differs from the image first at 0x%08X (written 0x%02X, read 0x%02X)", corrupt,
                      unsigned(image[5000]), unsigned(uint8_t(~image[5000])));
        if (error.Ok()) {
            EXPECT_EQ(m_log.Count("DFU write verified"), c.verify ? 1 : 0);
            EXPECT_EQ(m_log.Count(std::string("Warning: Verify: ") + difference + "; writing the image once more"),
                      c.erases - 1);
        } else {
            EXPECT_EQ(error.Text(), std::string("verifying the write (2 of 2): ") + difference + " (VerifyFailed)");
            EXPECT_EQ(m_log.Count("Error:"), 0) << "the failure is logged where it ends, once";
        }
    }
}

TEST_F(DFUManagerTest, DeviceWithoutExtensionsIsNotErased) {
    DfuFaults faults;
    faults.extensionVersion = 2;
    m_bed.Plug({}, faults);
    m_bed.flash.Fill(0x00);
    const std::vector<uint8_t> image = Image(4096);

    const Error error = m_manager.Download(image.data(), image.size(), false);
    EXPECT_EQ(error.Code(), ErrorCode::Unsupported);
    EXPECT_EQ(error.Context(), std::vector<std::string>{"checking the image before the erase"});
    EXPECT_EQ(error.Detail().rfind("DFU_ERR_UNSUPPORTED", 0), 0u) << error.Detail();
    EXPECT_EQ(m_bed.device->Resets(), 0);
    EXPECT_EQ(m_bed.flash.Read(0x2800, 16), std::vector<uint8_t>(16, 0x00));
}

TEST_F(DFUManagerTest, FailedStepsNameTheStepAndTheDeviceStateAndTheBrainStillRestarts) {
    struct Case {
        const char* name;
        DfuFaults faults;
        std::string text;
        std::string progress;
    };
    DfuFaults eraseFails, blockFails, unplugged;
    eraseFails.failCommand = CMD_ERASE;
    eraseFails.commandStatus = STATUS_ERR_ERASE;
    blockFails.failDataBlock = 5;
    blockFails.dataStatus = STATUS_ERR_PROG;
    unplugged.unplugAtDataBlock = 3;
    const Case cases[] = {
        {"erase fails", eraseFails,
         "erasing the application area: DFU_ERR_DNLOAD_FAIL, state(10) = dfuERROR, status(4) = errERASE "
         "(DeviceReportedError)",
         ""},
        {"block fails", blockFails,
         "writing the image: DFU_ERR_DNLOAD_FAIL, state(10) = dfuERROR, status(6) = errPROG (DeviceReportedError)",
         "ERROR 5"},
        {"unplugged mid-transfer", unplugged,
         "writing the image: DFU_ERR_DISCONNECTED, state(5) = dfuDNLOAD-IDLE, status(0) = OK, lmusb: control transfer "
         "failed: -4 (DeviceGone)",
         "ERROR 3"},
    };
    const std::vector<uint8_t> image = Image(10 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bed.Plug();
        Inject(c.faults);
        m_log.Take();
        const Error error = m_manager.Download(image.data(), image.size(), false);
        EXPECT_EQ(error.Text(), c.text);
        if (!c.progress.empty()) {
            EXPECT_EQ(m_log.Count(c.progress), 1);
        }
        // The failure is logged where it ends, once, with what the USB transport said.
        EXPECT_EQ(m_log.Count("Error:") + m_log.Count("Warning:"), 0);
        // A device that has gone cannot be restarted; every other one is.
        EXPECT_EQ(m_bed.device->Resets(), error.Code() == ErrorCode::DeviceGone ? 0 : 1);
    }
}

TEST_F(DFUManagerTest, DeviceGoneBeforeOpen) {
    const std::vector<uint8_t> image = Image(1024);
    EXPECT_EQ(m_manager.Download(image.data(), image.size(), false).Text(),
              "opening the DFU boot loader: DFU_ERR_NOT_FOUND (DeviceNotFound)");
    // The length is logged before the device is opened, so it is the one line left when there is
    // none.
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"DFU data length 1024"});
}

// Erasing first used to leave the brain with no firmware when the image could not be
// written afterwards, or could not run where it was written.
TEST_F(DFUManagerTest, ImageOrLayoutThatCannotWorkIsRefusedBeforeTheErase) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        uint32_t appStart;
        ErrorCode result;
        std::string reason;
    };
    // Puts one little-endian word into an otherwise valid image, so a refusal can come only from
    // that word. Offset 0 is the initial stack pointer and offset 4 the reset handler. 0x10008000
    // is stored as 00 80 00 10.
    const auto withWord = [](size_t offset, uint32_t value) {
        std::vector<uint8_t> image = Image(4096);
        for (int b = 0; b < 4; ++b) image[offset + b] = static_cast<uint8_t>(value >> (8 * b));
        return image;
    };
    // Several rows sit right at a limit. A reset handler has its lowest bit set to mark Thumb
    // code, so 0x2800 + 4096 + 1 = 0x3801 means address 0x3800, one byte past the image's last at
    // 0x37FF.
    const Case cases[] = {
        {"one byte too large", Image(kTop - 0x2800 + 1), 0x2800, ErrorCode::ImageDoesNotFit,
         std::to_string(kTop - 0x2800 + 1) + " bytes do not fit between 0x2800 and 0x40000"},
        {"empty", Image(0), 0x2800, ErrorCode::ImageRefused, "it is only 0 bytes long"},
        {"seven bytes", Image(7), 0x2800, ErrorCode::ImageRefused, "it is only 7 bytes long"},
        {"stack pointer outside RAM", withWord(0, 0x10008000), 0x2800, ErrorCode::ImageRefused,
         "its initial stack pointer 0x10008000 does not lie in the Robot Brain's RAM"},
        {"stack pointer not word aligned", withWord(0, 0x20008002), 0x2800, ErrorCode::ImageRefused,
         "its initial stack pointer 0x20008002"},
        {"even reset handler", withWord(4, 0x00002900), 0x2800, ErrorCode::ImageRefused,
         "its reset handler 0x00002900 is not a Thumb address"},
        {"reset handler past the image", withWord(4, 0x2800 + 4096 + 1), 0x2800, ErrorCode::ImageRefused,
         "its reset handler 0x00003801 lies outside the image (0x00002800 to 0x000037FF)"},
        {"reset handler below the image", withWord(4, 0x00000101), 0x2800, ErrorCode::ImageRefused,
         "its reset handler 0x00000101 lies outside the image"},
        {"boot loader's application area elsewhere", Image(4096), 0x4000, ErrorCode::ImageDoesNotFit,
         "its application area starts at 0x4000, not at 0x2800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own device must leave the bus first. With two brains connected, Download
        // would refuse for that reason and the image would not be checked.
        m_bed.device.reset();
        // Each row has a flash of its own, because the start of the application area is part of
        // the case.
        FlashModel flash(c.appStart, kTop);
        flash.Fill(0x00);
        SimulatedDfuDevice device(m_bed.usb, flash, 1);
        m_log.Take();
        const Error error = m_manager.Download(c.image.data(), c.image.size(), true);
        EXPECT_EQ(error.Code(), c.result);
        // The whole flash is compared, boot loader included, and the commands are searched for an
        // erase as well.
        EXPECT_TRUE(flash.Read(0, kTop) == std::vector<uint8_t>(kTop, 0x00)) << "the old firmware must be intact";
        for (const std::vector<uint8_t>& command : device.Commands()) EXPECT_NE(command[0], CMD_ERASE);
        EXPECT_EQ(error.Context(), std::vector<std::string>{"checking the image before the erase"});
        EXPECT_EQ(error.Detail().rfind(c.reason, 0), 0u) << error.Detail();
        EXPECT_EQ(device.Resets(), 1) << "the brain goes back to its old firmware";
    }

    // The largest image that fits is written.
    m_bed.Plug();
    // One byte less than the first row above, so the two together fix the limit exactly.
    const std::vector<uint8_t> largest = Image(kTop - 0x2800);
    EXPECT_TRUE(m_manager.Download(largest.data(), largest.size(), false).Ok());
    EXPECT_TRUE(m_bed.flash.Read(0x2800, largest.size()) == largest);
}

// libusb takes no control transfer longer than 4096 bytes: a larger transfer size used to
// fail the first block after the erase, a too small one only after a long wait.
TEST_F(DFUManagerTest, TransferSizeIsCappedOrRefusedBeforeTheErase) {
    struct Case {
        uint16_t transferSize;
        bool written;
        size_t largestBlock;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {4096, true, 4096}, {4097, true, 4096}, {65535, true, 4096}};
    const std::vector<uint8_t> image = Image(20 * 1024 + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transferSize);
        DfuDeviceDescription description;
        description.transferSize = c.transferSize;
        m_bed.Plug(description);
        m_bed.flash.Fill(0x00);
        m_log.Take();

        const Error error = m_manager.Download(image.data(), image.size(), true);

        size_t largest = 0;  // of the blocks sent and read
        for (const RecordedRequest& r : m_bed.device->Requests())
            if ((r.setup.requestType & 0x60) == 0x20 && (r.setup.request == 1 || r.setup.request == 2))
                largest = std::max<size_t>(largest, r.setup.length);
        EXPECT_EQ(largest, c.largestBlock) << "nothing longer than the cap goes out, nothing at all when refused";
        const std::string capped = "The boot loader offers a transfer size of " + std::to_string(c.transferSize) +
                                   " bytes; a control transfer carries at most 4096: using 4096";
        EXPECT_EQ(m_log.Count(capped), c.transferSize > 4096 ? 1 : 0);
        if (c.written) {
            EXPECT_TRUE(error.Ok()) << error.Text();
            EXPECT_TRUE(m_bed.flash.Read(0x2800, image.size()) == image);
            EXPECT_EQ(m_log.Count("DFU write verified"), 1);
            EXPECT_TRUE(m_manager.BrainRestarted());
            continue;
        }
        EXPECT_EQ(error.Code(), ErrorCode::TransferSizeUnusable);
        EXPECT_EQ(error.Text(), "checking the boot loader's transfer size: wTransferSize " +
                                    std::to_string(c.transferSize) +
                                    " cannot carry the boot loader's 8-byte commands (TransferSizeUnusable)");
        EXPECT_EQ(FailureSentence(BRAIN, 0, error),
                  "The Robot Brain's boot loader reports a transfer size of " + std::to_string(c.transferSize) +
                      ", too small to carry firmware, so nothing was erased.\nTurn the Robot Brain off and on: it "
                      "starts with its old firmware. If this happens again, contact support.");
        EXPECT_TRUE(m_bed.flash.Read(0, kTop) == std::vector<uint8_t>(kTop, 0x00)) << "the old firmware is intact";
        EXPECT_EQ(Erases(), 0);
        EXPECT_FALSE(m_manager.BrainRestarted()) << "a reset command is longer than such a block";
    }
}

// A boot loader that stays busy used to be waited for minutes, then said to have stopped
// answering. Each stage now gives it the busy limit once.
TEST_F(DFUManagerTest, BootLoaderThatStaysBusyIsGivenUpOnceWithinTheLimit) {
    struct Case {
        const char* name;
        uint8_t hangAtCommand;
        int hangAtDataBlock;
        std::string step;
        bool erased;
    };
    const Case cases[] = {
        {"before the erase", CMD_INFO, -1, "reading the boot loader's flash layout", false},
        {"after the erase", CMD_ERASE, -1, "erasing the application area", true},
        {"during the blocks", 0, 3, "writing the image", true},
    };
    const std::vector<uint8_t> image = Image(10 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DfuFaults faults;
        faults.hangAtCommand = c.hangAtCommand;
        faults.hangAtDataBlock = c.hangAtDataBlock;
        m_bed.Plug({}, faults);
        m_bed.flash.Fill(0x00);
        FakeClock clock;
        DFUManager manager(&m_reports, clock);

        const Error error = manager.Download(image.data(), image.size(), true);

        EXPECT_EQ(error.Code(), ErrorCode::BootLoaderBusy);
        EXPECT_EQ(error.Context(), std::vector<std::string>{c.step});
        // Its asked-for waits of a second, up to the limit once, for the whole download.
        const std::vector<long> waits = clock.SpansOf("bwPollTimeout");
        EXPECT_EQ(std::count(waits.begin(), waits.end(), 1000), 30);
        EXPECT_EQ(clock.Elapsed().count(), kDfuBusyLimitMs.ms);
        EXPECT_FALSE(manager.BrainRestarted());
        EXPECT_EQ(Erases(), c.erased ? 1 : 0);
        const std::string sentence = FailureSentence(BRAIN, 0, error);
        if (c.erased) {
            EXPECT_EQ(sentence, "The Robot Brain's boot loader stayed busy while its firmware was written, so the Robot "
                                "Brain may not start.\nTurn it off and on, then update it again.");
        } else {
            EXPECT_TRUE(m_bed.flash.Read(0, kTop) == std::vector<uint8_t>(kTop, 0x00)) << "the old firmware is intact";
            EXPECT_EQ(sentence, "The Robot Brain's boot loader stays busy and does not take new firmware, so nothing was "
                                "erased.\nTurn the Robot Brain off and on: it starts with its old firmware. Then try "
                                "again.");
        }
        // Counting brains asks the boot loader nothing it could stay busy over.
        manager.Poll();
        EXPECT_EQ(manager.GetDeviceCount(), 1);
        EXPECT_EQ(clock.Elapsed().count(), kDfuBusyLimitMs.ms);
    }
}

// Answers that make no sense are named as such, at once; a read-back that fails after a
// whole write is not taken for a write that failed.
TEST_F(DFUManagerTest, MalformedAnswersAndFailedReadBacksAreNamed) {
    struct Case {
        const char* name;
        DfuFaults faults;
        std::string text;
        bool imageWritten;
        std::string sentence;
    };
    DfuFaults shortStatus, shortUpload;
    shortStatus.statusLength = 3;
    shortUpload.shortReadBack = true;
    const Case cases[] = {
        {"three-byte status", shortStatus,
         "reading the boot loader's flash layout: DFU_ERR_MALFORMED, a status answer of 3 bytes instead of 6 "
         "(MalformedAnswer)",
         false,
         "The Robot Brain's boot loader gave answers that could not be understood, so nothing was erased.\nTurn the "
         "Robot Brain off and on: it starts with its old firmware. If this happens again, contact support."},
        {"short upload", shortUpload,
         "verifying the write (1 of 2): reading the flash back: DFU_ERR_MALFORMED, an upload of 1023 bytes instead "
         "of 1024 (MalformedAnswer)",
         true,
         "The firmware was written but could not be read back to check it, so it is not known whether it arrived "
         "whole.\nIf the Robot Brain does not start normally, turn it off and on, then update it again."},
    };
    const std::vector<uint8_t> image = Image(10 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bed.Plug({}, c.faults);
        m_bed.flash.Fill(0x00);
        const Error error = m_manager.Download(image.data(), image.size(), true);
        EXPECT_EQ(error.Text(), c.text);
        EXPECT_EQ(FailureSentence(BRAIN, 0, error), c.sentence);
        EXPECT_EQ(m_bed.flash.Read(0x2800, image.size()) == image, c.imageWritten);
        EXPECT_EQ(Erases(), c.imageWritten ? 1 : 0) << "a read-back that fails is not written again";
        EXPECT_EQ(m_clock.Limits(kDfuBusyLimitMs) > 0, c.imageWritten) << "no wait for a device not understood";
        // The brain whose status made no sense is not sent its reset either.
        EXPECT_EQ(m_manager.BrainRestarted(), c.imageWritten);
    }
}

// A top past what the commands' 16-bit block numbers reach used to be cut short in the
// handle, and the write refused only after the erase.
TEST_F(DFUManagerTest, FlashLayoutThatCannotBeAddressedIsRefusedBeforeTheErase) {
    for (const uint32_t top : {0x40200u, 0x4000000u}) {
        SCOPED_TRACE(top);
        m_bed.device.reset();
        FlashModel flash(0x2800, top);
        flash.Fill(0x00);
        SimulatedDfuDevice device(m_bed.usb, flash, 1);
        const std::vector<uint8_t> image = Image(4096);

        const Error error = m_manager.Download(image.data(), image.size(), true);

        char layout[96];
        std::snprintf(layout, sizeof layout, "a flash layout that cannot be used (application area 0x2800 to 0x%X)", top);
        EXPECT_EQ(error.Text(),
                  std::string("reading the boot loader's flash layout: DFU_ERR_MALFORMED, ") + layout + " (MalformedAnswer)");
        for (const std::vector<uint8_t>& command : device.Commands()) EXPECT_NE(command[0], CMD_ERASE);
        EXPECT_TRUE(flash.Read(0x2800, 4096) == std::vector<uint8_t>(4096, 0x00)) << "the old firmware is intact";
        EXPECT_EQ(device.Resets(), 1) << "the brain goes back to its old firmware";
    }
}

// libusb lists the brains in no particular order: writing the first would be a guess.
TEST_F(DFUManagerTest, TwoBrainsInDfuModeAreNeitherWritten) {
    m_bed.Plug();
    m_bed.flash.Fill(0x00);
    // The second brain has a separate flash, so a write to either one would show.
    FlashModel otherFlash;
    otherFlash.Fill(0x00);
    SimulatedDfuDevice other(m_bed.usb, otherFlash, 2);
    const std::vector<uint8_t> image = Image(4096);

    EXPECT_EQ(m_manager.Download(image.data(), image.size(), true).Text(),
              "2 Robot Brains are in DFU mode, none was written (SeveralBrains)");

    for (const FlashModel* flash : {&m_bed.flash, &otherFlash})
        EXPECT_TRUE(flash->Read(0, kTop) == std::vector<uint8_t>(kTop, 0x00));
    // Both command lists are searched, since an erase of either brain would already be a wrong
    // guess.
    for (const SimulatedDfuDevice* device : {m_bed.device.get(), &other})
        for (const std::vector<uint8_t>& command : device->Commands()) EXPECT_NE(command[0], CMD_ERASE);
}

// A brain that stops answering used to hang the worker behind the modal progress dialog.
TEST_F(DFUManagerTest, DeviceThatStopsAnsweringTimesOut) {
    m_bed.Plug();
    DfuFaults faults;
    // The device takes the first data and then falls silent, so the time-out strikes during the
    // write and not while opening.
    faults.silentAtDataBlock = 2;
    Inject(faults);
    // libusb's own time-out, real and short here; the program waits kControlTransferTimeoutMs.
    m_manager.SetTransferTimeout(Deadline{"a short transfer time-out", 1000});
    const std::vector<uint8_t> image = Image(8 * 1024);
    const Error error = m_manager.Download(image.data(), image.size(), false);
    EXPECT_EQ(error.Code(), ErrorCode::NoAnswer);
    // Only the start of the detail is compared; the state named after it is left open.
    EXPECT_EQ(error.Detail().rfind("DFU_ERR_TIMEOUT, state(", 0), 0u) << error.Detail();
    EXPECT_EQ(m_bed.device->Resets(), 1) << "once it answers again it is restarted";
}

TEST_F(DFUManagerTest, PollCountsBrainsInDfuMode) {
    EXPECT_TRUE(m_manager.Poll().Ok()) << "no brain in DFU mode is no failure";
    EXPECT_EQ(m_manager.GetDeviceCount(), 0);
    EXPECT_EQ(m_log.Lines(), std::vector<std::string>{"Polling for DFU devices"});

    m_bed.Plug();
    m_manager.Poll();
    EXPECT_EQ(m_manager.GetDeviceCount(), 1);
    SimulatedDfuDevice second(m_bed.usb, m_bed.flash, 2);
    m_manager.Poll();
    EXPECT_EQ(m_manager.GetDeviceCount(), 2);
    m_manager.Poll();
    EXPECT_EQ(m_log.Count("DFU device count changed: 1"), 1);
    EXPECT_EQ(m_log.Count("DFU device count changed: 2"), 1);
    EXPECT_EQ(m_log.Count("DFU device count changed"), 2) << "an unchanged count is not logged";
    EXPECT_EQ(m_log.Count("Polling for DFU devices"), 4);
    EXPECT_EQ(m_bed.device->Resets() + second.Resets(), 0) << "polling never restarts a brain";

    m_bed.device->Unplug();
    second.Unplug();
    m_manager.Poll();
    EXPECT_EQ(m_manager.GetDeviceCount(), 0);
    EXPECT_EQ(m_log.Count("DFU device count changed: 0"), 1);
}

TEST_F(DFUManagerTest, ValidateImageNeedsAnOpenDevice) {
    const uint8_t file[32] = {};
    EXPECT_EQ(m_manager.ValidateImage(file, sizeof(file)).Text(), "ValidateImage: DFU_ERR_HANDLE (InvalidArgument)");
    EXPECT_EQ(m_log.Count("Warning:") + m_log.Count("Error:"), 0);
}

}  // namespace
