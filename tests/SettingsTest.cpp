#include "app/Settings.h"

#include <gtest/gtest.h>

#include <wx/debug.h>

#include <string>
#include <utility>
#include <vector>

#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

// The toolkit's assertions that fire while it lives; a tripped one would show the user a
// message box about the toolkit's internals.
class AssertionCount {
public:
    // Keeps the handler it replaces for the destructor to put back, so objects must end in the
    // reverse order of their making. Each new one starts the count again at 0.
    AssertionCount() : m_previous(wxSetAssertHandler(&AssertionCount::Count)) { s_count = 0; }
    ~AssertionCount() { wxSetAssertHandler(m_previous); }
    int Fired() const { return s_count; }

private:
    static void Count(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++s_count; }
    // Static because the toolkit takes a plain function as its handler, which has no object to
    // count in.
    static inline int s_count = 0;
    wxAssertHandler_t m_previous;
};

TEST(SettingsTest, DefaultsThenValuesWrittenAtOnce) {
    TestFolders folders;
    // Nothing is stored in the fresh folders, so the caller's fallback has to come back.
    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "blocko");
    EXPECT_FALSE(Settings::ReadBool(Settings::kLogCommData, false));

    Settings::WriteText(Settings::kLastEnvironment, "scriba");
    Settings::WriteBool(Settings::kLogCommData, true);
    Settings::WriteText(Settings::kSupportCode, "0a1b2c3d");
    // Every write is in the file as soon as the call returns.
    const std::string file = ReadFile(UserConfigFile());
    EXPECT_NE(file.find("LastEnvironment=scriba"), std::string::npos) << file;
    EXPECT_EQ(UserConfigFile(), folders.Root() + "/config/Oktu Kip Firmware Update.conf");

    // The fallbacks differ from what was written, so these results can only be the stored values.
    // A deleted key then reads like one never written.
    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "scriba");
    EXPECT_TRUE(Settings::ReadBool(Settings::kLogCommData, false));
    Settings::Delete(Settings::kSupportCode);
    EXPECT_EQ(Settings::ReadText(Settings::kSupportCode, ""), "");
}

}  // namespace

namespace {

// A settings file the reader cannot be trusted with is kept aside under a dated name, the
// user is told once, and what the program writes then reads back; also when a sound file
// was read just before.
TEST(SettingsTest, UnreadableFileIsKeptAsideAndWritesReadBack) {
    ExpectLog(wxLOG_Error, ".conf cannot be read");
    struct Case {
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {"UTF-16 little-endian mark", std::string("\xFF\xFE", 2) + "LastEnvironment=scriba\n"},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF", 2) + "LastEnvironment=scriba\n"},
        {"a line that is only =", "LastEnvironment=scriba\n=\n"},
        {"two byte order marks, then a line that is only =", "\xEF\xBB\xBF\xEF\xBB\xBF=\nLastEnvironment=scriba\n"},
        {"two byte order marks before a comment", "\xEF\xBB\xBF\xEF\xBB\xBF# note\nLastEnvironment=scriba\n"},
        {"a value without a name", " = x\n"},
        {"an escaped blank as the name", "\\ =x\n"},
        {"a NUL byte", std::string("LastEnvironment=scr\0iba\n", 24)},
        {"not UTF-8", "LastEnvironment=sc\xE9riba\n"},
        {"a line without =", "LastEnvironment scriba\n"},
        {"an unclosed group", "[Oktu\nLastEnvironment=scriba\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders folders;
        WriteFile(UserConfigFile(), "LastEnvironment=blocko\n");
        EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, ""), "blocko");
        WriteFile(UserConfigFile(), c.contents);
        const AssertionCount assertions;
        std::vector<std::string> told;
        Settings::SetDamageListener([&told](const std::string& keptAs) { told.push_back(keptAs); });

        Settings::WriteText(Settings::kLastEnvironment, "other");
        EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "other");
        Settings::WriteBool(Settings::kLogCommData, true);
        EXPECT_TRUE(Settings::ReadBool(Settings::kLogCommData, false));
        Settings::SetDamageListener(nullptr);

        const std::vector<std::string> copies = DamagedCopiesOf(UserConfigFile());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(ReadFile(copies[0]), c.contents);
        EXPECT_EQ(told, copies);
        EXPECT_EQ(assertions.Fired(), 0) << "the toolkit's reader was handed what trips its checks";
    }
}

TEST(SettingsTest, ReadableFilesAreUsedAsTheyAre) {
    // Both comment styles, blank lines, blanks around =, CR LF line ends and a group after the
    // keys are all normal. So is a single byte order mark, where two of them count as damage in
    // the test above.
    const std::string cases[] = {
        "# comment\n\n; another\nLastEnvironment = scriba\nLogCommData=1\n",
        "\xEF\xBB\xBFLastEnvironment=scriba\r\nLogCommData=1\r\n",
        "LastEnvironment=scriba\nLogCommData=1\n[Window]\nWidth=640 ; a note\n",
    };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        TestFolders folders;
        WriteFile(UserConfigFile(), contents);
        EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "scriba");
        EXPECT_TRUE(Settings::ReadBool(Settings::kLogCommData, false));
        Settings::WriteText(Settings::kSupportCode, "0a1b2c3d");
        EXPECT_EQ(Settings::ReadText(Settings::kSupportCode, ""), "0a1b2c3d");
        // Looked at after a write as well, so neither reading nor writing took the file for
        // damaged.
        EXPECT_TRUE(DamagedCopiesOf(UserConfigFile()).empty());
    }
}

// Damage found before anyone listens is told to the first listener, and only to it.
TEST(SettingsTest, DamageFoundEarlierIsToldToTheNextListenerOnce) {
    ExpectLog(wxLOG_Error, ".conf cannot be read");
    TestFolders folders;
    WriteFile(UserConfigFile(), "=\n");
    EXPECT_EQ(Settings::ReadText(Settings::kLastEnvironment, "blocko"), "blocko");
    int told = 0;
    Settings::SetDamageListener([&told](const std::string&) { ++told; });
    Settings::SetDamageListener([&told](const std::string&) { ++told; });
    Settings::SetDamageListener(nullptr);
    EXPECT_EQ(told, 1);
}

}  // namespace

namespace {

// Where the next check reads: the environment variable over the user's choice, the user's
// choice over the machine-wide file an administrator wrote, that file over the build.
TEST(SettingsTest, UpdateSourceFromEnvironmentThenUserThenMachineThenBuild) {
    TestFolders folders;
    // Emptied for the whole test, so a value in the tester's own environment cannot decide the
    // result. An empty variable counts as no choice, which is why the build's address comes back.
    ScopedVariable noVariable(kManifestUrlVariable, "");
    EXPECT_EQ(EffectiveUpdateSource().url, BuildManifestUrl());
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::Build);
    EXPECT_TRUE(CheckAtStart());

    const std::string machineWide = "UpdateSource=/srv/oktu mirror\nCheckForFirmwareAtStart=0\n";
    // Takes effect without any call to load it again: the next lines already follow the new file.
    WriteFile(folders.GlobalConfigPath(), machineWide);
    UpdateSource source = EffectiveUpdateSource();
    // A plain path makes the source a folder, its blank kept. The setting names only the folder,
    // and the manifest's file name is filled in.
    EXPECT_EQ(source.kind, UpdateSource::Kind::Folder);
    EXPECT_EQ(source.folder, "/srv/oktu mirror");
    EXPECT_EQ(source.manifestName, "manifest.txt");
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::MachineWideSetting);
    EXPECT_FALSE(CheckAtStart());

    // Both values differ from the machine-wide ones, so the results below can only come from the
    // user's file.
    Settings::WriteText(Settings::kUpdateSource, "https://mirror.school.example/oktu/manifest");
    Settings::WriteBool(Settings::kCheckAtStart, true);
    source = EffectiveUpdateSource();
    EXPECT_EQ(source.kind, UpdateSource::Kind::Web);
    EXPECT_EQ(source.url, "https://mirror.school.example/oktu/manifest");
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::UserSetting);
    EXPECT_TRUE(CheckAtStart());
    EXPECT_EQ(ReadFile(folders.GlobalConfigPath()), machineWide) << "the user's choice stays in the user's file";
    EXPECT_NE(ReadFile(UserConfigFile()).find("UpdateSource=https://mirror.school.example/oktu/manifest"),
              std::string::npos);

    // The official server chosen by the user is a choice, not the absence of one.
    Settings::WriteText(Settings::kUpdateSource, Settings::kOfficialSource);
    EXPECT_EQ(EffectiveUpdateSource().url, BuildManifestUrl());
    // The machine-wide folder is still set, so a choice of the official server that was treated as
    // no choice would fall through to it and give Folder here.
    EXPECT_NE(EffectiveUpdateSource().kind, UpdateSource::Kind::Folder);
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::Build);
    // "none" is a choice too: no source at all, whatever the build names.
    Settings::WriteText(Settings::kUpdateSource, Settings::kNoSource);
    EXPECT_FALSE(HasUpdateSource());
    // The origin stays with the user, unlike for the official server, where it reads Build: no
    // address of the build is in force here.
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::UserSetting);

    // The user's setting is still "none" at this point, so the variable has to win even over a
    // source that was turned off.
    ScopedVariable variable(kManifestUrlVariable, "http://127.0.0.1:9/manifest");
    source = EffectiveUpdateSource();
    EXPECT_EQ(source.kind, UpdateSource::Kind::Web);
    EXPECT_EQ(source.url, "http://127.0.0.1:9/manifest");
    EXPECT_EQ(CurrentUpdateSource().origin, UpdateSourceOrigin::Environment);
}

TEST(SettingsTest, OnlyWebAddressesWithAServerAreAccepted) {
    // The scheme may be in capitals and a port may follow the server. Refused are a missing
    // scheme, one other than http or https, a blank inside the address, and an empty text.
    const std::pair<const char*, bool> cases[] = {
        {"https://mirror.school.example/manifest", true},
        {"HTTP://10.0.0.5:8080/oktu/manifest.txt", true},
        {"mirror.school.example/manifest", false},
        {"ftp://mirror.school.example/manifest", false},
        {"file:///srv/manifest", false},
        {"https://mirror.school.example/a manifest", false},
        {"", false},
    };
    // An empty result means accepted. The address with a blank in it gives a text, so empty() is
    // false and matches the false in its row.
    for (const auto& [address, accepted] : cases) EXPECT_EQ(WebAddressProblem(address).empty(), accepted) << address;
}

}  // namespace
