// The program started with a command, as a script starts it: no display, its exit code and its output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include "app/SingleInstanceLock.h"
#include "app/UpdateSession.h"
#include "store/FirmwareStore.h"
#include "store/ManifestLocation.h"
#include "store/UpdateHistory.h"
#include "tests/demo/DemoMirror.h"
#include "tests/support/CommandRun.h"
#include "tests/support/OddDeviceTexts.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using ProgramRun = CommandRunResult;

class CommandLineTest : public testing::Test {
protected:
    // Must name the folder the program itself uses under these test folders. With another name,
    // the rows written here would go to a database the program does not open.
    std::string DataFolder() const { return m_folders.Root() + "/data/Oktu Kip Firmware Update"; }

    // environment: more NAME=VALUE words for env. Times are shown in UTC unless it names a zone.
    ProgramRun Start(const std::string& arguments, const std::string& environment = "") {
        return RunCommand(m_folders, arguments, "TZ=UTC " + environment);
    }
    // A history row of the motor on port 4, last at version 1.0.
    void AddMotorHistory(const char* result, const char* reason, const char* portPath = "") {
        std::filesystem::create_directories(DataFolder());
        FirmwareStore store;
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
        UpdateHistoryRow row;
        row.startedUtc = "2026-12-15T10:00:00Z";
        row.deviceType = "MOTOR";
        row.port = 4;
        row.versionBefore = "1.0";
        row.result = result;
        row.reason = reason;
        row.portPath = portPath;
        ASSERT_TRUE(store.AddHistory(row).Ok());
    }
    TestFolders m_folders;
};

TEST_F(CommandLineTest, HelpVersionAndUsageErrorsWithoutADisplay) {
    // One row per command line. The rows with exit code 0 must print the given part; the others
    // must be refused before the program does any work.
    struct Case {
        const char* arguments;
        int exitCode;
        const char* printed;  // a part of standard output
    };
    // Many refused rows differ from an accepted command in one point only. "list --wait 1" is
    // accepted in a later test, while here the value is missing, is not a number, or the option is
    // given to "check" instead.
    const Case cases[] = {
        {"--help", 0, "  5  another copy of the program is running\n"},
        {"-h", 0, "update all|brain|controller|port N [--file PATH] [--yes]"},
        {"--version", 0, "oktu-firmware-update 1.20\n"},
        {"--frobnicate", 2, ""},
        {"history --limit", 2, ""},
        {"history --limit -3", 2, ""},
        {"history --colour", 2, ""},
        {"--help --version", 2, ""},
        {"list --wait", 2, ""},
        {"list --wait soon", 2, ""},
        {"list --environment cobol", 2, ""},
        {"list --yes", 2, ""},
        {"check --wait 3", 2, ""},
        {"update", 2, ""},
        {"update everything", 2, ""},
        {"update port 13", 2, ""},
        {"update port", 2, ""},
        {"update all --file motor.txt", 2, ""},
        {"update brain --file", 2, ""},
        {"update brain --json", 2, ""},
        {"export-mirror", 2, ""},
        {"export-mirror --json", 2, ""},
        {"export-mirror a b", 2, ""},
        {"station --yes", 2, ""},
        {"station --environment", 2, ""},
        {"source set", 2, ""},
        {"source set a b", 2, ""},
        {"source set official --json", 2, ""},
        {"source --yes", 2, ""},
        {"source set ftp://mirror.example/manifest.txt", 2, ""},
        {"source set no-such-folder", 2, ""},
    };
    for (const Case& c : cases) {
        // The same checks run for each row, so a failure message needs the arguments to tell which
        // row it came from.
        SCOPED_TRACE(c.arguments);
        const ProgramRun run = Start(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        // Standard output stays empty on a usage error, so a script that captures or parses it
        // does not take an error text for a result.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.out, "") << "a usage error goes to standard error";
        }
    }
}

// A script pays for what it uses: these commands load neither the toolkit's window part (GTK and
// wxWidgets' own library on it) nor the network library. The dynamic loader lists every library
// it loads on standard error when asked to.
TEST_F(CommandLineTest, VersionAndHistoryLoadNoWindowOrNetworkLibrary) {
    // Gives "history --json" a row to read, so that the run goes through the store and not only
    // through the parsing of its arguments.
    AddMotorHistory("succeeded", "");
    for (const char* arguments : {"--version", "history --json"}) {
        SCOPED_TRACE(arguments);
        // LD_DEBUG is read by the dynamic loader of the started process, so its list arrives in
        // run.err together with the program's own messages.
        const ProgramRun run = Start(arguments, "LD_DEBUG=files");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // These two checks must find something before the absence checks below mean anything: if
        // the loader printed nothing, no library would be found and the test would pass without
        // having tested anything.
        EXPECT_NE(run.err.find("file=libsqlite3"), std::string::npos) << "the loader said what it loaded";
        // The toolkit's base library is expected even here; only its window part is barred. The
        // list below therefore names libwx_gtk and not every library of the toolkit.
        EXPECT_NE(run.err.find("file=libwx_baseu-"), std::string::npos);
        for (const char* library : {"libcurl", "libgtk", "libgdk", "libwx_gtk", "oktu-firmware-update-window"})
            EXPECT_EQ(run.err.find(library), std::string::npos) << library;
    }
}

// The program is an executable that loads its main module, which loads the window's when it
// opens the window: a program without one of them says which, where it looked for it, and its
// commands run as long as the main module is there.
TEST_F(CommandLineTest, WithoutItsModulesTheProgramSaysSoAndItsCommandsStillRun) {
    const std::string folder = m_folders.Root() + "/bin";
    const std::string program = folder + "/oktu-firmware-update";
    std::filesystem::create_directories(folder);
    // Only the executable is copied, so the copy starts with no module beside it. The modules are
    // then added one at a time to see what each missing one breaks.
    std::filesystem::copy_file(OKTU_PROGRAM, program);
    // Named where an installed program keeps its modules, in the library folder beside its own.
    const std::string modules = m_folders.Root() + "/lib";

    const ProgramRun alone = RunCommand(m_folders, "--version", "", program);
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.out, "");
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the program's name and the module's path.
    EXPECT_EQ(alone.err.rfind("oktu-firmware-update: " + modules, 0), 0u) << alone.err;
    EXPECT_NE(alone.err.find("/oktu-firmware-update/oktu-firmware-update-main.so: No such file"), std::string::npos)
        << alone.err;
    EXPECT_NE(alone.err.find("Install the program again."), std::string::npos) << alone.err;

    // The module is put beside the program and not in the library folder named in the message
    // above, so this also shows that the program's own folder is searched.
    std::filesystem::copy_file(OKTU_MAIN_MODULE, folder + "/oktu-firmware-update-main.so");
    // No arguments ask for the window. The main module is there now, so the failure has to name
    // the window's module and point to the commands that still work.
    const ProgramRun window = RunCommand(m_folders, "", "", program);
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_EQ(window.out, "");
    EXPECT_NE(window.err.find("The window cannot be opened: " + modules), std::string::npos) << window.err;
    EXPECT_NE(window.err.find("/oktu-firmware-update/oktu-firmware-update-window.so: No such file"), std::string::npos)
        << window.err;
    EXPECT_NE(window.err.find("\"oktu-firmware-update --help\""), std::string::npos) << window.err;

    // Same folder, still without the window's module: a command must not need it.
    const ProgramRun version = RunCommand(m_folders, "--version", "", program);
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out, "oktu-firmware-update 1.20\n");
}

TEST_F(CommandLineTest, HistoryAsJsonAndTextNewestFirst) {
    EXPECT_EQ(Start("history --json").out, "[]\n");
    AddMotorHistory(kHistorySucceeded, "");
    AddMotorHistory(kHistoryFailed, "The motor did not answer.", "1-2.3");
    const ProgramRun json = Start("history --json --limit 1");
    ASSERT_EQ(json.exitCode, 0);
    const nlohmann::json rows = nlohmann::json::parse(json.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["result"], "failed");
    EXPECT_EQ(rows[0]["port"], 4);
    EXPECT_EQ(rows[0]["reason"], "The motor did not answer.");
    EXPECT_EQ(rows[0]["port_path"], "1-2.3");

    const ProgramRun text = Start("history");
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out,
              "Date                     Serial Number   USB Port  Device           Version   Source  Result\n"
              "2026-12-15 10:00:00 UTC  unknown serial  1-2.3     Motor on port 4  1.0 -> ?          "
              "failed: The motor did not answer.\n"
              "2026-12-15 10:00:00 UTC  unknown serial  ?         Motor on port 4  1.0 -> ?          succeeded\n");
    const ProgramRun csv = Start("history --csv --limit 1");
    EXPECT_EQ(csv.out.substr(csv.out.find("\r\n") + 2),
              "2026-12-15T10:00:00Z,,,MOTOR,4,1.0,,,,failed,The motor did not answer.,1-2.3\r\n");
    EXPECT_EQ(Start("history --limit 1", "TZ=Europe/Berlin").out,
              "Date                     Serial Number   USB Port  Device           Version   Source  Result\n"
              "2026-12-15 11:00:00 CET  unknown serial  1-2.3     Motor on port 4  1.0 -> ?          "
              "failed: The motor did not answer.\n");
}

// Each row reads as what its firmware came from: in words for a person, the stored text for a
// script. A name from outside is shown escaped; a row from before origins were kept is neutral.
TEST_F(CommandLineTest, HistoryNamesWhereEachImageCameFrom) {
    struct Case {
        const char* source;
        const char* words;
    };
    const Case cases[] = {
        {"server updates.example.org 1.22", "update server updates.example.org, version 1.22"},
        {"folder /media/stick/oktu kit 1.22", "USB stick folder /media/stick/oktu kit, version 1.22"},
        {"folder /media/st\x1bick 9", "USB stick folder /media/st\\x1Bick, version 9"},
        {"file motor.txt", "file motor.txt"},
        {"web store 9", "downloaded firmware, version 9"},
    };
    std::filesystem::create_directories(DataFolder());
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
        for (const Case& c : cases) {
            UpdateHistoryRow row;
            row.startedUtc = "2026-12-15T10:00:00Z";
            row.deviceType = "MOTOR";
            row.port = 4;
            row.source = c.source;
            row.result = kHistorySucceeded;
            ASSERT_TRUE(store.AddHistory(row).Ok());
        }
    }
    const ProgramRun text = Start("history");
    const ProgramRun json = Start("history --json");
    const ProgramRun csv = Start("history --csv");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const nlohmann::json rows = nlohmann::json::parse(json.out);
    ASSERT_EQ(rows.size(), std::size(cases));
    std::istringstream lines(text.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_NE(line.find("  Source  "), std::string::npos) << line;
    for (size_t i = std::size(cases); i-- > 0;) {  // newest first
        const Case& c = cases[i];
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_NE(line.find(std::string("  ") + c.words + "  "), std::string::npos) << line;
        EXPECT_EQ(rows[std::size(cases) - 1 - i]["source"], c.source);
        EXPECT_NE(csv.out.find(std::string(",") + c.source + ","), std::string::npos) << csv.out;
    }
}

// One entry per robot, the one needing a second look first; a brain without a serial number
// is told as such.
TEST_F(CommandLineTest, HistoryByRobotAsTextAndJson) {
    AddMotorHistory(kHistoryFailed, "The motor did not answer.");
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
        UpdateHistoryRow brain;
        brain.startedUtc = "2026-12-15T11:00:00Z";
        brain.endedUtc = "2026-12-15T11:01:00Z";
        brain.serialNumber = "0042A";
        brain.deviceType = "BRAIN";
        brain.versionBefore = "1.20";
        brain.versionAfter = "1.22";
        brain.result = kHistorySucceeded;
        brain.portPath = "1-2.3";
        ASSERT_TRUE(store.AddHistory(brain).Ok());
    }
    const ProgramRun text = Start("history --by-robot");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "unknown serial  last updated 2026-12-15 10:00:00 UTC  needs a second look\n"
              "  Motor on port 4  1.0  failed: The motor did not answer.\n"
              "0042A  last updated 2026-12-15 11:01:00 UTC  last update succeeded  USB port 1-2.3\n"
              "  Robot Brain  1.22\n");
    const ProgramRun json = Start("history --by-robot --json --limit 1");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json robots = nlohmann::json::parse(json.out);
    ASSERT_EQ(robots.size(), 1u);
    EXPECT_EQ(robots[0]["serial_number"], "");
    EXPECT_EQ(robots[0]["needs_second_look"], true);
    EXPECT_EQ(robots[0]["last_port_path"], "");
    EXPECT_EQ(robots[0]["devices"][0], nlohmann::json({{"device", "MOTOR"},
                                                       {"port", 4},
                                                       {"version", "1.0"},
                                                       {"result", "failed"},
                                                       {"reason", "The motor did not answer."}}));
}

// What a device reported goes through every history output escaped: each is valid text (the
// JSON parses), none aborts, and a brain with such a serial number is never "unknown serial".
TEST_F(CommandLineTest, DeviceTextsAreShownEscapedByEveryHistoryOutput) {
    std::filesystem::create_directories(DataFolder());
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
        for (const OddDeviceText& odd : OddDeviceTexts()) {
            UpdateHistoryRow row;
            row.startedUtc = row.endedUtc = "2026-12-15T10:00:00Z";
            row.serialNumber = odd.reported;
            row.deviceType = "BRAIN";
            row.versionBefore = row.versionAfter = odd.reported;
            row.result = kHistorySucceeded;
            ASSERT_TRUE(store.AddHistory(row).Ok());
        }
    }
    for (const char* arguments : {"history", "history --csv", "history --by-robot", "history --by-robot --csv"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = Start(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(wxString::FromUTF8(run.out).empty()) << "valid UTF-8";
        EXPECT_EQ(run.out.find("unknown serial"), std::string::npos);
        for (const OddDeviceText& odd : OddDeviceTexts()) {
            EXPECT_NE(run.out.find(odd.shown), std::string::npos) << odd.name;
        }
    }
    const nlohmann::json rows = nlohmann::json::parse(Start("history --json").out);
    const nlohmann::json robots = nlohmann::json::parse(Start("history --by-robot --json").out);
    const std::vector<OddDeviceText> cases = OddDeviceTexts();
    ASSERT_EQ(rows.size(), cases.size());
    ASSERT_EQ(robots.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const OddDeviceText& odd = cases[cases.size() - 1 - i];  // newest first
        EXPECT_EQ(rows[i]["serial_number"], odd.shown);
        EXPECT_EQ(rows[i]["version_after"], odd.shown);
        EXPECT_NE(std::find_if(robots.begin(), robots.end(),
                               [&](const nlohmann::json& robot) {
                                   return robot["serial_number"] == odd.shown && robot["brain_version"] == odd.shown;
                               }),
                  robots.end());
    }
}

// A row left "running" by a program killed mid-write reads "interrupted" while no copy of the
// program runs, and "running" while one does (it may be writing that device now).
TEST_F(CommandLineTest, ARunningRowIsInterruptedWhenNoCopyOfTheProgramRuns) {
    AddMotorHistory(kHistoryRunning, "");
    for (const char* arguments : {"history --json", "history --by-robot --json"}) {
        const nlohmann::json rows = nlohmann::json::parse(Start(arguments).out);
        ASSERT_EQ(rows.size(), 1u) << arguments;
        const nlohmann::json& row = rows[0].contains("devices") ? rows[0]["devices"][0] : rows[0];
        EXPECT_EQ(row["result"], kHistoryInterrupted) << arguments;
        EXPECT_EQ(row["reason"], kHistoryInterruptedReason) << arguments;
    }
    EXPECT_NE(Start("history --csv").out.find(",interrupted,"), std::string::npos);
    SingleInstanceLock running(m_folders.RuntimeDirectory());
    ASSERT_EQ(running.Acquire(), InstanceLockResult::Acquired);
    EXPECT_EQ(nlohmann::json::parse(Start("history --json").out)[0]["result"], kHistoryRunning);
    // Reading the history beside a running copy leaves its lock to it.
    EXPECT_EQ(SingleInstanceLock(m_folders.RuntimeDirectory()).Acquire(), InstanceLockResult::HeldByAnother);
}

TEST_F(CommandLineTest, HistoryTellsAnEmptyOrUnreadableHistoryInEachForm) {
    EXPECT_EQ(Start("history").out, "No updates have been recorded yet.\n");
    EXPECT_EQ(Start("history --by-robot").out, "No updates have been recorded yet.\n");
    EXPECT_EQ(Start("history --csv").out,
              "started,ended,serial number,device,port,version before,version after,source,sha256,result,reason,"
              "port path\r\n");
    EXPECT_EQ(Start("history --json --limit 0").exitCode, 2);
    EXPECT_EQ(Start("history --json --csv").exitCode, 2);
    // A folder where the store's file should be: it cannot be opened, nor set aside.
    std::filesystem::remove(DataFolder() + "/Firmware.db");
    std::filesystem::create_directories(DataFolder() + "/Firmware.db/inside");
    for (const char* arguments : {"history --json", "history --by-robot --json"}) {
        const ProgramRun run = Start(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        const nlohmann::json failure = nlohmann::json::parse(run.out);
        EXPECT_EQ(failure["code"], 1) << arguments;
        EXPECT_NE(failure["error"].get<std::string>().find("cannot be read"), std::string::npos) << arguments;
    }
}

// A German user reads German: a usage error (found before the language is loaded) and the
// history's English words alike; JSON keeps the stored English.
TEST_F(CommandLineTest, GermanUserReadsGermanWhileJsonStaysEnglish) {
    const ScopedVariable german("LANGUAGE", "de");
    const ProgramRun unknown = Start("--frobnicate");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(unknown.err,
              "oktu-firmware-update: unbekannter Befehl oder unbekannte Option \"--frobnicate\"\n"
              "Siehe \"oktu-firmware-update --help\".\n");
    AddMotorHistory(kHistoryNotStarted, kNotStartedAfterFailureText);
    EXPECT_EQ(Start("history").out,
              "Datum                    Seriennummer            USB-Anschluss  Ger\u00e4t                 Version   "
              "Quelle  Ergebnis\n"
              "2026-12-15 10:00:00 UTC  Seriennummer unbekannt  ?              Motor an Anschluss 4  1.0 -> ?          "
              "nicht gestartet: "
              "Nicht gestartet, weil ein fr\u00fcheres Update fehlgeschlagen ist.\n");
    const nlohmann::json rows = nlohmann::json::parse(Start("history --json").out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["result"], kHistoryNotStarted);
    EXPECT_EQ(rows[0]["reason"], kNotStartedAfterFailureText);
}

// A station prepared without the window: a mirror folder set, shown with what chose it, and read
// by the next check; then the other choices, each shown as it is.
TEST_F(CommandLineTest, SourceSetToAFolderIsShownAndReadByTheCheck) {
    const std::string mirror = m_folders.Root() + "/stick";
    std::filesystem::create_directories(mirror);
    WriteDemoMirror(mirror);
    std::filesystem::rename(mirror + "/DEMO-manifest.txt", mirror + "/manifest.txt");

    const ProgramRun set = Start("source set '" + m_folders.Root() + "/./stick/'");
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(set.out, "Update source set to the folder " + mirror + ".\n");
    EXPECT_EQ(Start("source").out, "Update source: the folder " + mirror + "\nChosen by: your setting in " +
                                       m_folders.Root() + "/config/Oktu Kip Firmware Update.conf\nSigned: not signed\n");
    const ProgramRun check = Start("check");
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("Downloaded Robot Brain 1.22\n"), std::string::npos) << check.out;

    struct Case {
        const char* value;
        const char* kind;
        const char* source;
        const char* chosenBy;
    };
    const Case cases[] = {
        {"https://mirror.school.example/oktu/manifest.txt", "web", "https://mirror.school.example/oktu/manifest.txt",
         "user setting"},
        {"none", "none", "", "user setting"},
    };
    const std::string official = BuildManifestUrl();
    const Case officialCase{"official", "web", official.c_str(), "build"};
    std::vector<Case> settable = {cases[0], cases[1]};
    if (!official.empty()) settable.push_back(officialCase);
    for (const Case& c : settable) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Start(std::string("source set ") + c.value).exitCode, 0);
        const nlohmann::json shown = nlohmann::json::parse(Start("source --json").out);
        EXPECT_EQ(nlohmann::json({{"kind", shown["kind"]}, {"source", shown["source"]}, {"chosen_by", shown["chosen_by"]}}),
                  nlohmann::json({{"kind", c.kind}, {"source", c.source}, {"chosen_by", c.chosenBy}}));
        EXPECT_EQ(shown["signed"], false);
    }
    // A build that names no official server does not pretend to set it.
    if (official.empty()) {
        const ProgramRun set = Start("source set official");
        EXPECT_EQ(set.exitCode, 2);
        EXPECT_EQ(set.out, "");
        EXPECT_NE(set.err.find("names no official update server"), std::string::npos) << set.err;
        EXPECT_EQ(nlohmann::json::parse(Start("source --json").out)["kind"], "none") << "the setting stays none";
    }
    const ProgramRun overridden = Start("source --json", "OKTU_MANIFEST_URL=http://127.0.0.1:9/m");
    ASSERT_EQ(overridden.exitCode, 0) << overridden.err;
    EXPECT_EQ(nlohmann::json::parse(overridden.out)["chosen_by"], "environment");
    // A folder that is not there is refused and the setting stays as it was.
    const std::string before = Start("source --json").out;
    EXPECT_EQ(Start("source set '" + m_folders.Root() + "/gone'").exitCode, 2);
    EXPECT_EQ(Start("source --json").out, before);
}

// Each refusal names what it refused and says what to do, in the command line's own words.
TEST_F(CommandLineTest, SourceRefusalsNameWhatTheyMean) {
    const std::string gone = m_folders.Root() + "/stick";
    const struct {
        std::string arguments;
        std::string said;
    } cases[] = {
        {"source set http://", "The address names no server."},
        {"source set HTTPS://", "The address names no server."},
        {"source set ftp://mirror.example/m", "The address must start with http:// or https://."},
        {"source set '" + gone + "'",
         "The folder " + gone + " does not exist. If it is on a USB stick, plug the stick in and choose the folder "
                                "again."},
    };
    for (const auto& c : cases) {
        const ProgramRun set = Start(c.arguments);
        EXPECT_EQ(set.exitCode, 2) << c.arguments;
        EXPECT_NE(set.err.find(c.said), std::string::npos) << set.err;
    }
    if (!BuildManifestUrl().empty()) return;
    const ProgramRun check = Start("check");
    EXPECT_EQ(check.exitCode, 4);
    EXPECT_NE(check.err.find("\"oktu-firmware-update source set FOLDER\""), std::string::npos) << check.err;
    EXPECT_EQ(check.err.find("environment variable"), std::string::npos) << check.err;
}

TEST_F(CommandLineTest, NoBrainEndsWithExitCodeThreeAfterTheWait) {
    // A steady clock does not jump when the system time is set. Two runs with a wait of 1 second
    // each must take at least 2 seconds together; a run that gave up at once would fall short.
    const auto start = std::chrono::steady_clock::now();
    for (const char* command : {"list --wait 1", "update all --yes --wait 1"}) {
        SCOPED_TRACE(command);
        const ProgramRun run = Start(command);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "No Robot Brain was found within 1 second. Connect it with its USB cable, turn it on and "
                           "try again.\n");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "each waited for the brain";
    EXPECT_NE(ReadFile(m_folders.LogPath()).find("The command ended with exit code 3"), std::string::npos)
        << "the command writes the program's log";
}

TEST_F(CommandLineTest, AnotherRunningCopyEndsWithExitCodeFiveAndSaysWhichCopy) {
    SingleInstanceLock running(m_folders.RuntimeDirectory());
    ASSERT_EQ(running.Acquire(), InstanceLockResult::Acquired);
    struct Case {
        const char* holder;
        const char* said;
    };
    const Case cases[] = {
        {"", "The program's window is open"},
        {kCommandLineHolder, "Another run of this program from the command line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        running.NoteHolder(c.holder);
        for (const std::string command : {"list", "check", "update all --yes", "list --json", "station --json"}) {
            const ProgramRun run = Start(command);
            EXPECT_EQ(run.exitCode, 5) << command;
            EXPECT_EQ(run.err.rfind(c.said, 0), 0u) << run.err;
            if (command.find("--json") == std::string::npos) continue;
            // A script reads why on standard output, as one object.
            const nlohmann::json failure = nlohmann::json::parse(run.out);
            EXPECT_EQ(failure["code"], 5) << run.out;
            EXPECT_EQ(failure["error"].get<std::string>().rfind(c.said, 0), 0u) << run.out;
            EXPECT_EQ(failure["error"].get<std::string>().find('\n'), std::string::npos) << run.out;
        }
    }
    // History only reads the store: it runs beside the window.
    EXPECT_EQ(Start("history").exitCode, 0);
}

TEST_F(CommandLineTest, ExportMirrorWritesTheStoredFirmwareAndItsListIntoTheFolder) {
    ExpectLog(wxLOG_Error, "Mirror export failed: no firmware has been downloaded yet");
    const std::string mirror = m_folders.Root() + "/stick/oktu firmware";
    EXPECT_EQ(Start("export-mirror '" + mirror + "'").exitCode, 1) << "nothing downloaded yet";
    EXPECT_FALSE(std::filesystem::exists(m_folders.Root() + "/stick")) << "nothing to save creates no folder";

    const std::string image = "DEMO MOTOR IMAGE";
    {
        std::filesystem::create_directories(DataFolder());
        FirmwareStore store;
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
        ASSERT_TRUE(store.StoreFirmware("MOTOR", "1.5", "blocko", reinterpret_cast<const uint8_t*>(image.data()),
                                        image.size()).Ok());
    }
    // The window may stay open: the command only reads the store.
    SingleInstanceLock window(m_folders.RuntimeDirectory());
    ASSERT_EQ(window.Acquire(), InstanceLockResult::Acquired);
    const ProgramRun run = Start("export-mirror '" + mirror + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string manifest = ReadFile(mirror + "/manifest.txt");
    const size_t line = manifest.find("\nMOTOR,");
    ASSERT_NE(line, std::string::npos) << manifest;
    const std::string fileName = manifest.substr(line + 7, manifest.find(',', line + 7) - line - 7);
    EXPECT_EQ(ReadFile(mirror + "/" + fileName), image);
    EXPECT_NE(run.out.find(fileName + "\n"), std::string::npos) << run.out;
}

}  // namespace

namespace {

// A check whose images the disk cannot hold has failed: each image is listed with its cause
// (exit code 4), never "No new firmware was available."; a check that fails as a whole still
// prints one JSON object for a script.
TEST_F(CommandLineTest, CheckThatCannotStoreWhatItFoundFails) {
    ExpectLog(wxLOG_Error, "Could not read manifest manifest.txt in mirror folder");
    const std::string mirror = m_folders.Root() + "/stick";
    std::filesystem::create_directories(mirror);
    WriteDemoMirror(mirror);
    std::filesystem::rename(mirror + "/DEMO-manifest.txt", mirror + "/manifest.txt");
    const std::string source = "OKTU_MANIFEST_URL='" + mirror + "'";

    const ProgramRun gone = Start("check --json", "OKTU_MANIFEST_URL='" + m_folders.Root() + "/unplugged'");
    EXPECT_EQ(gone.exitCode, 4);
    const nlohmann::json failure = nlohmann::json::parse(gone.out);
    EXPECT_EQ(failure["code"], 4);
    EXPECT_EQ(failure["error"].get<std::string>().rfind("The folder " + m_folders.Root() + "/unplugged does not exist", 0),
              0u)
        << gone.out;

    SmallDisk disk(DataFolder(), 1024 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    {
        FirmwareStore store;  // the store is there before the disk fills, as on a computer in use
        ASSERT_EQ(store.Open(DataFolder() + "/Firmware.db"), STORE_OK);
    }
    ASSERT_TRUE(disk.Fill());
    const ProgramRun json = Start("check --json", source);
    EXPECT_EQ(json.exitCode, 4) << json.err;
    const nlohmann::json result = nlohmann::json::parse(json.out);
    EXPECT_TRUE(result["downloaded"].empty()) << json.out;
    ASSERT_FALSE(result["failed"].empty()) << json.out;
    for (const nlohmann::json& image : result["failed"]) {
        EXPECT_FALSE(image["device"].get<std::string>().empty());
        EXPECT_FALSE(image["version"].get<std::string>().empty());
        EXPECT_NE(image["reason"].get<std::string>().find("could not be saved (the disk is full). Free some space"),
                  std::string::npos)
            << image;
    }
    const ProgramRun text = Start("check", source);
    EXPECT_EQ(text.exitCode, 4);
    EXPECT_EQ(text.out.find("No new firmware"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("The new firmware for the Robot Brain (1.22) could not be saved (the disk is full)."),
              std::string::npos)
        << text.out;
}

}  // namespace
