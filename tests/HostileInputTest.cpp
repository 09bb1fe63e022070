// Wrong and hostile input against the real program: files that are no firmware files,
// mirror folders and servers that are no good sources. Each gets its own true sentence and
// exit code, never a hang, a flood of output or a full disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "tests/support/CommandRun.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SelfSignedTlsServer.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// Exit codes of the command line.
const int kUpdateFailed = 1;
const int kUsage = 2;
const int kWebCheckFailed = 4;

// A port-device image as the mirror holds it.
const std::string kMotorImage = "@8000\n01 02 03 04\nq\n";

int CountLines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// All runs of one test share m_folders, so the store and the log carry over from one run to the
// next; the row counts and log counts below depend on that.
class HostileInputTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_folders.Root() + "/" + name; }
    std::string Mirror() const { return Path("mirror"); }
    void WriteMirror(const std::string& manifest) {
        fs::create_directories(Mirror());
        WriteFile(Mirror() + "/manifest.txt", manifest);
    }
    // The source, a folder or an address, reaches the program through the environment variable in
    // single quotes, so it must not contain one.
    CommandRunResult Check(const std::string& source) {
        return RunCommand(m_folders, "check", "OKTU_MANIFEST_URL='" + source + "'");
    }
    // Rows in the store, and its size in bytes (0 when there is none).
    int StoredRows() {
        sqlite3* db = nullptr;
        // Stays -1 when the store cannot be opened or queried, so an expected 0 proves that the
        // table exists and is empty.
        int rows = -1;
        if (sqlite3_open_v2(m_folders.StorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT count(*) FROM files",
                [](void* count, int, char** values, char**) {
                    *static_cast<int*>(count) = std::stoi(values[0]);
                    return 0;
                },
                &rows, nullptr);
        sqlite3_close(db);
        return rows;
    }
    uintmax_t StoreSize() {
        std::error_code error;
        const uintmax_t size = fs::file_size(m_folders.StorePath(), error);
        return error ? 0 : size;
    }

    TestFolders m_folders;
};

// The file is looked at before the wait for the brain: without a brain these would end
// "no Robot Brain" (exit 3) if they waited first. Only time shows a file looked at after the
// wait, so the wait is ten minutes and the bound one: no load stretches a run that far.
TEST_F(HostileInputTest, FileThatIsNoFirmwareFileIsNamedBeforeTheWaitForTheBrain) {
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directories(Path("a folder"));
    const std::string latin1Folder = Path("caf\xe9");  // not UTF-8: shown escaped, never dropped
    fs::create_directories(latin1Folder);
    WriteFile(Path("huge.bin"), "");
    fs::resize_file(Path("huge.bin"), (16u << 20) + 1);
    struct Case {
        std::string file;
        std::string sentence;
    };
    const Case cases[] = {
        {Path("pipe"), Path("pipe") + " is a FIFO (named pipe), not a firmware file.\n"},
        {Path("a folder"), Path("a folder") + " is a folder, not a firmware file.\n"},
        {"/dev/null", "/dev/null is a device node, not a firmware file.\n"},
        {Path("missing.txt"), "The file " + Path("missing.txt") + " does not exist.\n"},
        {latin1Folder, Path("caf\\xE9") + " is a folder, not a firmware file.\n"},
        {Path("huge.bin"), "The file " + Path("huge.bin") + " is too large to be firmware (more than 16 MiB).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CommandRunResult run = RunCommand(m_folders, "update port 1 --yes --wait 600 --file '" + c.file + "'");
        EXPECT_EQ(run.exitCode, kUpdateFailed);
        EXPECT_EQ(run.err, c.sentence);
        EXPECT_EQ(run.out, "");
        EXPECT_LT(run.took, std::chrono::seconds(60)) << "it did not wait for the brain";
    }

    // A file that is no firmware for the brain or the controller is refused as well before the
    // wait, in plain words, with the technical reason on the line below.
    WriteFile(Path("passwd"), "root:x:0:0:root:/root:/bin/bash\n");
    const struct {
        const char* target;
        std::string refusal;
        std::string detail;
    } judged[] = {
        {"brain", "This is not Robot Brain firmware: it does not look like a firmware file for the brain.\n",
         "  Details: its initial stack pointer 0x746F6F72 does not lie in the Robot Brain's RAM"},
        {"controller", "This is not controller firmware: it does not look like a firmware text file.\n",
         "  Details: line 1: "},
    };
    for (const auto& c : judged) {
        SCOPED_TRACE(c.target);
        const CommandRunResult run =
            RunCommand(m_folders, std::string("update ") + c.target + " --wait 600 --file '" + Path("passwd") + "'");
        EXPECT_EQ(run.exitCode, kUpdateFailed);
        EXPECT_EQ(run.err.substr(0, c.refusal.size()), c.refusal);
        EXPECT_EQ(run.err.find(c.detail), c.refusal.size()) << run.err;
        EXPECT_EQ(run.out, "") << "nothing was listed or asked";
        EXPECT_LT(run.took, std::chrono::seconds(60)) << "it did not wait for the brain";
    }
}

// A mirror folder that is no good source, one case a test so the program's runs go side by
// side: what to make of the mirror's list (given its path and the test's root), the source
// named, the first line of standard error.
struct MirrorCase {
    const char* name;
    std::function<void(const std::string& list, const std::string& root)> prepare;
    std::string source;  // relative to the test's root
    std::string sentence;  // with {root} and {list} for the test's paths
    const char* logged;    // part of the error the log gets
};

// GoogleTest finds this by the parameter's type and prints the name; otherwise it would dump the
// bytes of the struct.
void PrintTo(const MirrorCase& c, std::ostream* out) { *out << c.name; }

std::vector<MirrorCase> MirrorCases() {
    return {
        {"StickNotPluggedIn", [](const std::string&, const std::string&) {}, "stick",
         "The folder {root}/stick does not exist: is the USB stick plugged in, or the network share connected?",
         "in mirror folder {root}/stick: the mirror folder does not exist"},
        {"NoList", [](const std::string&, const std::string&) {}, "mirror",
         "The folder {root}/mirror holds no firmware list (manifest.txt).",
         "manifest.txt in mirror folder {root}/mirror: No such file"},
        {"ListIsAFolder", [](const std::string& list, const std::string&) { fs::create_directory(list); }, "mirror",
         "The firmware list {list} is a folder, not a file.", "{root}/mirror: a folder, not a regular file"},
        {"ListIsAFifo", [](const std::string& list, const std::string&) { ASSERT_EQ(mkfifo(list.c_str(), 0600), 0); },
         "mirror", "The firmware list {list} is a FIFO (named pipe), not a file.",
         "{root}/mirror: a FIFO, not a regular file"},
        {"ListTooLarge",
         [](const std::string& list, const std::string&) { WriteFile(list, "#" + std::string(1u << 20, 'x')); },
         "mirror", "The firmware list {list} is larger than 1 MiB, so it was not read.", "{root}/mirror: too large"},
        {"NotAList",
         [](const std::string& list, const std::string&) {
             WriteFile(list, "<html>Sign in to the school network</html>\n");
         },
         "mirror", "The file {list} is not a firmware list.", "The answer from {list} is not a firmware list"},
        {"EveryImageLineRefused",
         [](const std::string& list, const std::string& root) {
             WriteFile(list, "MOTOR,../outside.txt,9\nMOTOR," + root + "/outside.txt,8\nMOTOR,images/out/outside.txt,7\n"
                             "MOTOR,pipe.txt,6\nMOTOR,images,5\nWIDGET,images/a.txt,4\n");
         },
         "mirror",
         "The firmware list from {root}/mirror has no usable line: 6 refused, the first (line 1) because the name "
         "leaves the mirror folder.",
         "refused: cannot download"},  // each of its lines
    };
}

std::string WithPaths(std::string text, const std::string& root, const std::string& list) {
    // Each placeholder is replaced wherever it occurs: with root /tmp/t, "{root}/mirror" becomes
    // "/tmp/t/mirror". The search goes on behind the inserted value, so text that came from a path
    // is not searched for the same placeholder again.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{root}", root}, {"{list}", list}})
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

class HostileMirrorTest : public HostileInputTest, public testing::WithParamInterface<MirrorCase> {};

TEST_P(HostileMirrorTest, IsNamedAsAFolderWithItsCause) {
    const MirrorCase& c = GetParam();
    const std::string list = Mirror() + "/manifest.txt";
    ExpectLog(wxLOG_Error, WithPaths(c.logged, m_folders.Root(), list));
    WriteFile(Path("outside.txt"), kMotorImage);
    fs::create_directories(Mirror() + "/images");
    fs::create_directory_symlink(m_folders.Root(), Mirror() + "/images/out");
    ASSERT_EQ(mkfifo((Mirror() + "/pipe.txt").c_str(), 0600), 0);
    c.prepare(list, m_folders.Root());
    const CommandRunResult run = Check(Path(c.source));
    EXPECT_EQ(run.exitCode, kWebCheckFailed);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), WithPaths(c.sentence, m_folders.Root(), list));
    EXPECT_EQ(run.out, "") << "never \"No new firmware was available.\"";
    EXPECT_EQ(StoredRows(), 0);
    EXPECT_FALSE(fs::exists(Path("stick"))) << "a missing folder is not created";
}

INSTANTIATE_TEST_SUITE_P(EachMirror, HostileMirrorTest, testing::ValuesIn(MirrorCases()),
                         [](const testing::TestParamInfo<MirrorCase>& info) { return std::string(info.param.name); });

TEST_F(HostileInputTest, ServerThatIsNoGoodSourceIsNamedAsAServerWithItsCause) {
    ExpectLog(wxLOG_Error, "Abandoned");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    ExpectLog(wxLOG_Error, "is not a firmware list");
    ExpectLog(wxLOG_Error, "Manifest line");
    ExpectLog(wxLOG_Error, "The certificate of");
    LoopbackHttpServer server;
    server.Serve("/huge", {200, std::string((1u << 20) + 1, '#'), {}});
    server.Serve("/portal", {200, "<html>Sign in</html>\n", {}});
    server.Serve("/refused", {200, "MOTOR,ftp://127.0.0.1/m.txt,2\nMOTOR,file:///etc/passwd,3\n", {}});
    SelfSignedTlsServer inspecting;
    struct Case {
        std::string source;
        std::string sentence;
    };
    const Case cases[] = {
        {server.Url("/huge"), "The firmware list from the update server 127.0.0.1 is larger than 1 MiB, so it was not read."},
        {server.Url("/portal"), "The answer from the update server 127.0.0.1 is not a firmware list: a network that asks "
                                "you to sign in first (a login page) causes this."},
        {server.Url("/refused"), "The firmware list from 127.0.0.1 has no usable line: 2 refused, the first (line 1) "
                                 "because only http and https addresses are used."},
        {inspecting.Url("/manifest"),
         "The certificate of the update server 127.0.0.1 is not trusted by this computer. A school network that "
         "inspects secure connections may need its certificate authority installed on this computer: ask the person "
         "who looks after the network."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const CommandRunResult run = Check(c.source);
        EXPECT_EQ(run.exitCode, kWebCheckFailed);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.sentence);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(inspecting.Connections(), 1) << "a certificate not trusted is not asked again";
}

TEST_F(HostileInputTest, RefusedLinesAreCountedNotPrintedOneByOne) {
    ExpectLog(wxLOG_Error, "Manifest line");
    ExpectLog(wxLOG_Error, "more refused manifest lines were not logged");
    std::string manifest;
    const int lines = 174000;  // as many short lines as a list of at most 1 MiB holds
    for (int line = 0; line < lines; ++line) manifest += "X,/,1\n";
    WriteMirror(manifest);
    const CommandRunResult run = Check(Mirror());
    EXPECT_EQ(run.exitCode, kWebCheckFailed);
    EXPECT_NE(run.err.find("has no usable line: 174000 refused, the first (line 1) because it names a device type or "
                           "environment this program does not know."),
              std::string::npos)
        << run.err;
    EXPECT_LE(CountLines(run.out) + CountLines(run.err), 21);
    const std::string log = ReadFile(m_folders.LogPath());
    EXPECT_NE(log.find("173980 more refused manifest lines were not logged"), std::string::npos);
    EXPECT_LT(log.size(), 64u << 10) << "the log grows by the first 20 lines and a count";

    // Beside a usable line the check succeeds and names the first 20 refused lines, then counts.
    WriteFile(Mirror() + "/motor.txt", kMotorImage);
    WriteMirror("MOTOR,motor.txt,1\n" + manifest.substr(0, (lines - 1) * 6));
    const CommandRunResult partly = Check(Mirror());
    EXPECT_EQ(partly.exitCode, 0) << partly.err;
    EXPECT_EQ(partly.out, "Downloaded Motor 1\n");
    EXPECT_EQ(partly.err.rfind("Line 2 of the firmware list was refused: it names a device type or environment this "
                               "program does not know.\n",
                               0),
              0u)
        << partly.err.substr(0, 500);
    EXPECT_EQ(CountLines(partly.err), 21);
    EXPECT_NE(partly.err.find("\n173979 more lines of the firmware list were refused.\n"), std::string::npos);
}

// How fast such a list is handled is measured by manifest-choice-bench, not here.
TEST_F(HostileInputTest, ManyVersionsOfOneImageStoreOneRowAndBoundedSize) {
    fs::create_directories(Mirror());
    WriteFile(Mirror() + "/motor.txt", kMotorImage);
    std::string manifest;
    for (int version = 1; manifest.size() < (1u << 20) - 64; ++version)
        manifest += "MOTOR,motor.txt,1." + std::to_string(version) + "\n";
    const int versions = CountLines(manifest);
    WriteFile(Mirror() + "/manifest.txt", manifest);
    const CommandRunResult run = Check(Mirror());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Downloaded Motor 1." + std::to_string(versions) + "\n");
    EXPECT_EQ(StoredRows(), 1);
    EXPECT_LT(StoreSize(), 256u << 10);

    // Eight versions of one 15 MiB image: one is downloaded and stored.
    std::string large(15u << 20, '\0');
    for (size_t at = 0; at < large.size(); at += 4096) large[at] = static_cast<char>(at >> 12);
    WriteFile(Mirror() + "/brain.bin", large);
    manifest.clear();
    for (int version = 1; version <= 8; ++version) manifest += "BRAIN,brain.bin,2." + std::to_string(version) + "\n";
    WriteFile(Mirror() + "/manifest.txt", manifest);
    const CommandRunResult brain = Check(Mirror());
    EXPECT_EQ(brain.exitCode, 0) << brain.err;
    EXPECT_EQ(brain.out, "Downloaded Robot Brain 2.8\n");
    EXPECT_EQ(StoredRows(), 2);
    EXPECT_LT(StoreSize(), 17u << 20);
}

TEST_F(HostileInputTest, ImageMissingFromAMirrorIsNamedWithItsFolder) {
    ExpectLog(wxLOG_Error, "Could not read motor.txt in mirror folder");
    ExpectLog(wxLOG_Error, "File download failed");
    WriteMirror("MOTOR,motor.txt,1\n");
    const CommandRunResult run = Check(Mirror());
    EXPECT_EQ(run.exitCode, kWebCheckFailed);
    EXPECT_EQ(run.out, "The firmware for Motor could not be read from the folder " + Mirror() +
                           ".\nThe log names the missing files; save the firmware into the folder again.\n");
}

// A wait of a minute for a brain that never comes ends at once on Ctrl-C or SIGTERM.
TEST_F(HostileInputTest, InterruptEndsTheWaitForTheBrain) {
    // Both runs write to the same log, so the second run is known to be waiting only when the log
    // holds two wait lines.
    int runs = 0;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ProgramRun run(OKTU_PROGRAM, {"list", "--wait", "60"});
        ++runs;
        // The signal goes out only once the program has logged its wait; sent earlier, it would
        // test the start of the program instead.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const std::string log = ReadFile(m_folders.LogPath());
                int waits = 0;
                for (size_t at = log.find("Waiting up to 60 s"); at != std::string::npos;
                     at = log.find("Waiting up to 60 s", at + 1))
                    ++waits;
                return waits == runs;
            },
            std::chrono::seconds(30)));
        ASSERT_EQ(kill(run.Pid(), signal), 0);
        // Five seconds against a wait of 60: the exit has to come from the signal, not from the
        // wait running out.
        EXPECT_EQ(run.WaitForExit(std::chrono::seconds(5)), kUpdateFailed);
    }
}

TEST_F(HostileInputTest, CommandLineMistakesAreUsageErrorsThatNameTheMistake) {
    struct Case {
        const char* arguments;
        const char* named;  // in the sentence on standard error
    };
    const Case cases[] = {
        {"list --wait 1 --wait 2", "\"--wait\" is given more than once"},
        {"update port 1 --file a.txt --file b.txt", "\"--file\" is given more than once"},
        {"list --environment blocko --environment scriba", "\"--environment\" is given more than once"},
        {"list --wait 1000000000", "--wait needs a number of seconds from 0 to 999999999"},
        {"history --limit 1000000000", "--limit needs a number of rows from 1 to 999999999"},
        {"--version extra", "unexpected argument \"extra\" after --version"},
        {"--help extra", "unexpected argument \"extra\" after --help"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRunResult run = RunCommand(m_folders, c.arguments);
        EXPECT_EQ(run.exitCode, kUsage);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

}  // namespace
