// Where the program looks for its files.
#include "app/UserFolders.h"

#include <gtest/gtest.h>

#include "tests/support/TestFolders.h"

namespace {

TEST(UserFoldersTest, ResourcesLieUnderTheInstallPrefixOrBesideABuiltProgram) {
    struct Case { const char* executable; const char* resources; };
    const Case cases[] = {
        {"/usr/bin/oktu-firmware-update", "/usr/share/Oktu Kip Firmware Update"},
        {"/opt/oktu kip/bin/oktu-firmware-update", "/opt/oktu kip/share/Oktu Kip Firmware Update"},
        {"/home/someone/src/build/program/oktu-firmware-update", "/home/someone/src/build/program"},
        {"/home/someone/bin-tools/oktu-firmware-update", "/home/someone/bin-tools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        EXPECT_EQ(ResourcesDirectoryOf(c.executable), c.resources);
    }
    // This test program runs from the build tree: its resources folder is its own.
    EXPECT_TRUE(FileExists(ResourcesDirectory() + "/SupportCodeTest"));
}

TEST(UserFoldersTest, LogLivesInTheDataFolder) {
    TestFolders folders;
    EXPECT_EQ(LogFilePath(), folders.LogPath());
}

}  // namespace
