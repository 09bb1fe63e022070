#include "app/Settings.h"

#include <gtest/gtest.h>

#include "app/UserFolders.h"
#include "tests/support/TestFolders.h"

namespace {

TEST(SettingsTest, DefaultsThenValuesWrittenAtOnce) {
    TestFolders folders;
    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "blocko");
    EXPECT_FALSE(Settings::ReadBool(Settings::kLogCommData, false));

    Settings::WriteText(Settings::kLastEnvironment, "scriba");
    Settings::WriteBool(Settings::kLogCommData, true);
    Settings::WriteText(Settings::kSupportCode, "0a1b2c3d");
    // Every write is in the file as soon as the call returns.
    const std::string file = ReadFile(UserConfigFile());
    EXPECT_NE(file.find("LastEnvironment=scriba"), std::string::npos) << file;
    EXPECT_EQ(UserConfigFile(), folders.Root() + "/config/Oktu Kip Firmware Update.conf");

    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "scriba");
    EXPECT_TRUE(Settings::ReadBool(Settings::kLogCommData, false));
    Settings::Delete(Settings::kSupportCode);
    EXPECT_EQ(Settings::ReadText(Settings::kSupportCode, ""), "");
}

}  // namespace
