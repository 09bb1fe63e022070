// Signed firmware lists against the real minisign: keys are made and lists signed here, and
// the real program checks them as a school's laptop would, from a folder and from a server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "store/FirmwareStore.h"
#include "tests/support/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

// A minisign key pair without a password, in its own folder.
class MinisignKeys {
public:
    explicit MinisignKeys(const std::string& folder) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        Run("minisign -G -W -f -p '" + PublicKeyFile() + "' -s '" + SecretKeyFile() + "'");
        const std::string text = ReadFile(PublicKeyFile());
        const std::string marker = "minisign public key ";
        const size_t at = text.find(marker) + marker.size();
        m_id = text.substr(at, text.find('\n', at) - at);
    }
    std::string PublicKeyFile() const { return m_folder + "/key.pub"; }
    std::string SecretKeyFile() const { return m_folder + "/key.sec"; }
    const std::string& Id() const { return m_id; }
    // Signs file into file.minisig; comment replaces minisign's own trusted comment.
    void Sign(const std::string& file, const std::string& comment, const std::string& more = "") const {
        Run("minisign -S -s '" + SecretKeyFile() + "' -m '" + file + "' -t '" + comment + "' " + more);
    }

private:
    static void Run(const std::string& command) {
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
    }
    std::string m_folder;
    std::string m_id;
};

const std::string kMotor = "motor firmware 2.0";

// A list line naming the motor's image as name, with its digest and size.
std::string MotorLine(const std::string& name, const std::string& bytes = kMotor, const std::string& version = "2.0") {
    const std::string digest = CommandOutput("printf %s '" + bytes + "' | sha256sum").substr(0, 64);
    return "MOTOR," + name + "," + version + ",blocko," + digest + "," + std::to_string(bytes.size()) + "\n";
}

class SignedListTest : public testing::Test {
protected:
    std::string Stick() const { return m_folders.Root() + "/stick"; }
    std::string StickList() const { return Stick() + "/manifest.txt"; }

    // A stick whose list names the motor's image, signed with comment.
    void WriteStick(const std::string& comment, const std::string& image = kMotor) {
        std::filesystem::create_directories(Stick());
        WriteFile(Stick() + "/motor.bin", image);
        WriteFile(StickList(), MotorLine("motor.bin"));
        m_keys.Sign(StickList(), comment);
    }
    CommandRunResult Run(const std::string& arguments, const TestFolders& folders) {
        return RunCommand(folders, arguments);
    }
    CommandRunResult Run(const std::string& arguments) { return Run(arguments, m_folders); }
    void SetSource(const std::string& source, const TestFolders& folders) {
        const CommandRunResult set = Run("source set '" + source + "' --key '" + m_keys.PublicKeyFile() + "'", folders);
        ASSERT_EQ(set.exitCode, 0) << set.err;
    }
    // The motor's stored version in the folders' store, "<none>" when there is none.
    static std::string StoredMotor(const TestFolders& folders) {
        const std::string path = folders.Root() + "/data/Oktu Kip Firmware Update/Firmware.db";
        if (!FileExists(path)) return "<none>";
        FirmwareStore store;
        std::string version;
        if (store.Open(path) != STORE_OK || store.GetLatestVersion("MOTOR", "blocko", version) != STORE_OK)
            return "<none>";
        return version;
    }
    std::string Log() const { return ReadFile(m_folders.Root() + "/data/Oktu Kip Firmware Update/Log.txt"); }

    TestFolders m_folders;
    MinisignKeys m_keys{m_folders.Root() + "/keys"};
};

// Every way a stick's list can be other than its key signed it: nothing of it is stored, the
// check fails with exit 4 and a sentence naming what was wrong, and the log has the detail.
TEST_F(SignedListTest, AStickIsTakenOnlyAsItsKeySignedIt) {
    ExpectLog(wxLOG_Error, "Firmware list from");
    ExpectLog(wxLOG_Error, "Not storing motor.bin: its SHA");
    ExpectLog(wxLOG_Error, "Could not read motor.bin in mirror folder");
    ExpectLog(wxLOG_Error, "Not storing motor.bin: longer than the");
    MinisignKeys other(m_folders.Root() + "/other-keys");
    struct Case {
        const char* name;
        std::function<void()> spoil;  // after the stick was written and signed
        const char* said;             // a part of standard error, or of standard output
    };
    const std::string id = m_keys.Id();
    const Case cases[] = {
        {"one byte of the list changed", [&] { WriteFile(StickList(), "N" + MotorLine("motor.bin").substr(1)); },
         "does not match its signature"},
        {"one byte of the trusted comment changed",
         [&] {
             std::string signature = ReadFile(StickList() + ".minisig");
             signature.replace(signature.find("timestamp:100") + 12, 1, "9");
             WriteFile(StickList() + ".minisig", signature);
         },
         "does not match its signature"},
        {"signed by another key", [&] { other.Sign(StickList(), "timestamp:100"); },
         "is signed by key"},
        {"the legacy signature", [&] { m_keys.Sign(StickList(), "timestamp:100", "-l"); }, "legacy signature"},
        {"no signature", [&] { std::filesystem::remove(StickList() + ".minisig"); }, "is not signed"},
        {"no signing time", [&] { m_keys.Sign(StickList(), "made by the school"); }, "gives no signing time"},
        {"the image's bytes changed", [&] { WriteFile(Stick() + "/motor.bin", "motor firmware 2.1"); },
         "is not the one the signed list names"},
        {"the image longer than its size", [&] { WriteFile(Stick() + "/motor.bin", kMotor + " and more"); },
         "is not the one the signed list names"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolders laptop("oktu-laptop");
        WriteStick("timestamp:100");
        c.spoil();
        SetSource(Stick(), laptop);
        const CommandRunResult check = Run("check", laptop);
        EXPECT_EQ(check.exitCode, 4) << check.out << check.err;
        EXPECT_NE((check.err + check.out).find(c.said), std::string::npos) << check.err << check.out;
        EXPECT_EQ(StoredMotor(laptop), "<none>");
    }
    // Another key's refusal names both keys.
    TestFolders laptop("oktu-laptop");
    WriteStick("timestamp:100");
    other.Sign(StickList(), "timestamp:100");
    SetSource(Stick(), laptop);
    const CommandRunResult check = Run("check", laptop);
    EXPECT_NE(check.err.find("signed by key " + other.Id()), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("only lists signed by key " + id), std::string::npos) << check.err;
    EXPECT_NE(ReadFile(laptop.LogPath()).find("refused: it is signed by key " + other.Id()), std::string::npos);
}

TEST_F(SignedListTest, AcceptedListIsShownAndAnOlderOneIsRefused) {
    ExpectLog(wxLOG_Error, "Firmware list from");
    WriteStick("timestamp:2000000000\tfile:manifest.txt\thashed");
    SetSource(Stick(), m_folders);
    CommandRunResult check = Run("check");
    ASSERT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("Downloaded Motor 2.0"), std::string::npos) << check.out;
    EXPECT_EQ(StoredMotor(m_folders), "2.0");

    const nlohmann::json source = nlohmann::json::parse(Run("source --json").out);
    EXPECT_EQ(source["signed"], true);
    EXPECT_EQ(source["key_id"], m_keys.Id());
    EXPECT_EQ(source["last_signed_at"], "2033-05-18T03:33:20Z");
    EXPECT_NE(Run("source").out.find("Signed by: key ID " + m_keys.Id() + "\n"), std::string::npos);

    // The same signing time again is nothing new, whatever the list now says.
    WriteFile(Stick() + "/motor.bin", "motor firmware 3.0");
    WriteFile(StickList(), MotorLine("motor.bin", "motor firmware 3.0", "3.0"));
    m_keys.Sign(StickList(), "timestamp:2000000000");
    check = Run("check");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "No new firmware was available.\n");
    EXPECT_EQ(StoredMotor(m_folders), "2.0");

    // An older list, rightly signed, is a rollback.
    m_keys.Sign(StickList(), "timestamp:1000000000");
    check = Run("check");
    EXPECT_EQ(check.exitCode, 4);
    EXPECT_NE(check.err.find("This firmware list is older than the one this computer already has"), std::string::npos)
        << check.err;
    EXPECT_EQ(StoredMotor(m_folders), "2.0");
    EXPECT_NE(Log().find("older than the list accepted before (signed at 2000000000)"), std::string::npos);
}

// An image stored while the source was unsigned is not one the key vouches for: once the key is
// set, the same version is fetched again and then carries the key.
TEST_F(SignedListTest, AnImageStoredBeforeTheKeyIsTakenAgainUnderIt) {
    WriteStick("timestamp:100");
    ASSERT_EQ(Run("source set '" + Stick() + "'").exitCode, 0);
    ASSERT_EQ(Run("check").exitCode, 0);
    EXPECT_EQ(StoredMotor(m_folders), "2.0");

    SetSource(Stick(), m_folders);
    const CommandRunResult check = Run("check");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("Downloaded Motor 2.0"), std::string::npos) << check.out;
    FirmwareStore store;
    ASSERT_EQ(store.Open(m_folders.StorePath()), STORE_OK);
    std::string version, signedBy;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", "blocko", &version, bytes, &signedBy), STORE_OK);
    EXPECT_EQ(signedBy, m_keys.Id());
}

TEST_F(SignedListTest, AnExpiredListIsRefusedFromAServerAndUsedWithAWarningFromAStick) {
    ExpectLog(wxLOG_Error, "Firmware list from");
    ExpectLog(wxLOG_Warning, "a folder's list is used all the same");
    WriteStick("timestamp:100 expires:2020-01-31");
    LoopbackHttpServer server;
    server.Serve("/motor.bin", {200, kMotor, {}});
    const std::string list = MotorLine(server.Url("/motor.bin"));
    WriteFile(m_folders.Root() + "/manifest", list);
    m_keys.Sign(m_folders.Root() + "/manifest", "timestamp:100 expires:2020-01-31");
    server.Serve("/manifest", {200, list, {}});
    server.Serve("/manifest.minisig", {200, ReadFile(m_folders.Root() + "/manifest.minisig"), {}});

    SetSource(server.Url("/manifest"), m_folders);
    CommandRunResult check = Run("check");
    EXPECT_EQ(check.exitCode, 4);
    EXPECT_NE(check.err.find("expired on 2020-01-31"), std::string::npos) << check.err;
    EXPECT_EQ(server.RequestCount("/motor.bin"), 0);
    EXPECT_EQ(StoredMotor(m_folders), "<none>");

    SetSource(Stick(), m_folders);
    check = Run("check");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.err.find("The firmware list in the folder " + Stick() + " expired on 2020-01-31."),
              std::string::npos)
        << check.err;
    EXPECT_EQ(StoredMotor(m_folders), "2.0");
}

// A server's signed list carried on a stick: minisign verifies the stick with the same key,
// and a second laptop with that key takes the firmware from it.
TEST_F(SignedListTest, AnExportedStickStaysSigned) {
    LoopbackHttpServer server;
    server.Serve("/files/motor.bin", {200, kMotor, {}});
    const std::string list = "# the school's list\n" + MotorLine(server.Url("/files/motor.bin"));
    WriteFile(m_folders.Root() + "/manifest", list);
    m_keys.Sign(m_folders.Root() + "/manifest", "timestamp:100");
    server.Serve("/manifest", {200, list, {}});
    server.Serve("/manifest.minisig", {200, ReadFile(m_folders.Root() + "/manifest.minisig"), {}});
    SetSource(server.Url("/manifest"), m_folders);
    ASSERT_EQ(Run("check").exitCode, 0);

    const std::string exported = m_folders.Root() + "/exported";
    const CommandRunResult saved = Run("export-mirror '" + exported + "'");
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(ReadFile(exported + "/manifest.txt"), list);
    EXPECT_EQ(ReadFile(exported + "/motor.bin"), kMotor);
    EXPECT_EQ(std::system(("minisign -V -q -p '" + m_keys.PublicKeyFile() + "' -m '" + exported + "/manifest.txt'")
                              .c_str()),
              0);

    TestFolders laptop("oktu-laptop");
    SetSource(exported, laptop);
    const CommandRunResult check = Run("check", laptop);
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(StoredMotor(laptop), "2.0");
}

TEST_F(SignedListTest, KeysThatAreNoKeysAreRefusedAndAnUnsignedSourceSaysSo) {
    WriteStick("timestamp:100");
    for (const std::string& key : {std::string("RWQnotakey"), m_keys.SecretKeyFile(), m_folders.Root() + "/none"}) {
        const CommandRunResult set = Run("source set '" + Stick() + "' --key '" + key + "'");
        EXPECT_EQ(set.exitCode, 2) << key;
        EXPECT_NE(set.err.find("is not a minisign public key"), std::string::npos) << set.err;
    }
    // The key's one line does as well as its file.
    const std::string line = CommandOutput("tail -n 1 '" + m_keys.PublicKeyFile() + "'");
    CommandRunResult set = Run("source set '" + Stick() + "' --key '" + line.substr(0, line.find('\n')) + "'");
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_NE(set.out.find("signed by key ID " + m_keys.Id()), std::string::npos) << set.out;

    // Set again without a key, the source is unsigned once more.
    ASSERT_EQ(Run("source set '" + Stick() + "'").exitCode, 0);
    EXPECT_NE(Run("source").out.find("Signed: not signed\n"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(Run("source --json").out)["signed"], false);
}

}  // namespace
