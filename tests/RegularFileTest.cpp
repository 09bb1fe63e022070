/*
 * Checks how ReadRegularFile sorts what it finds at a path: a regular file within the size limit
 * is read whole, while anything else gives a specific problem and an empty buffer. One table runs
 * over a folder holding files, a FIFO, a subfolder and a link; a second test covers a file closed
 * by its permission bits.
 */
#include "store/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

TEST(RegularFileTest, OnlyARegularFileIsReadAndNothingBlocks) {
    TestFolders folders;
    const std::string root = folders.Root();
    WriteFile(root + "/image.txt", "@8000\n01\nq\n");
    // One byte over the limit of 100 passed to the reads below.
    WriteFile(root + "/large.bin", std::string(101, 'x'));
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a
    // blocking open would hang the test.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    fs::create_directory(root + "/folder");
    fs::create_symlink(root + "/image.txt", root + "/link.txt");
    struct Case {
        std::string path;
        Links links;
        FileProblem problem;
    };
    // The same link is read under Follow and refused under Refuse. A path that continues past a
    // regular file counts as Missing too.
    const Case cases[] = {
        {root + "/image.txt", Links::Follow, FileProblem::None},
        {root + "/link.txt", Links::Follow, FileProblem::None},
        {root + "/link.txt", Links::Refuse, FileProblem::OtherKind},
        {root + "/pipe", Links::Follow, FileProblem::Fifo},
        {root + "/folder", Links::Follow, FileProblem::Folder},
        {"/dev/null", Links::Follow, FileProblem::DeviceNode},
        {root + "/missing", Links::Follow, FileProblem::Missing},
        {root + "/image.txt/inside", Links::Follow, FileProblem::Missing},
        {root + "/large.bin", Links::Follow, FileProblem::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts with one byte, so an empty buffer after a failure proves that the call cleared
        // it.
        std::vector<uint8_t> bytes{1};
        const FileReadResult result = ReadRegularFile(c.path, 100, bytes, c.links);
        EXPECT_EQ(result.problem, c.problem);
        EXPECT_EQ(bytes.empty(), c.problem != FileProblem::None);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadRegularFile(root + "/image.txt", 100, bytes).Ok());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "@8000\n01\nq\n");
    EXPECT_EQ(ReadRegularFile(root + "/missing", 100, bytes).reason, "No such file or directory");
}

TEST(RegularFileTest, UnreadableFileGivesTheSystemsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    TestFolders folders;
    const std::string path = folders.Root() + "/secret.txt";
    WriteFile(path, "x");
    // Mode 0 takes read permission from the owner too, so the user who made the file cannot open
    // it.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    std::vector<uint8_t> bytes;
    const FileReadResult result = ReadRegularFile(path, 100, bytes);
    EXPECT_EQ(result.problem, FileProblem::Unreadable);
    EXPECT_EQ(result.reason, "Permission denied");
}

}  // namespace
