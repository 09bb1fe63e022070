// The strict log as every test program has it: sample tests run in a child copy of this
// program (registered only there), and their results read from its output.
#include "tests/support/StrictLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/LogFile.h"
#include "tests/support/TestFolders.h"

namespace {

const char* const kSamplesVariable = "OKTU_STRICT_LOG_SAMPLES";
const char* const kLogPathVariable = "OKTU_STRICT_LOG_SAMPLE_LOG";

struct Sample {
    const char* name;
    std::function<void()> body;
    bool passes;
    const char* output;         // part of the child's output
    const char* written = "";   // part of the log file the sample installs
    const char* absent = "";    // no part of the child's output
};

const Sample kSamples[] = {
    {"StrayWarning", [] { wxLogWarning("a stray warning"); }, false,
     "Unexpected log record in this test: \"Warning: a stray warning\""},
    {"StrayError", [] { wxLogError("a stray error %d", 7); }, false,
     "Unexpected log record in this test: \"Error: a stray error 7\""},
    {"DeclaredWarning",
     [] {
         ExpectLog(wxLOG_Warning, "cannot open");
         wxLogWarning("cannot open the folder");
         wxLogWarning("cannot open the folder again");
     },
     true, "[       OK ] StrictLogSample.DeclaredWarning"},
    {"ExpectedNeverCame", [] { ExpectLog(wxLOG_Error, "never logged"); }, false,
     "Expected log record never came in this test: Error containing \"never logged\""},
    {"AllowedNeverCame", [] { AllowLog(wxLOG_Error, "may be logged"); }, true,
     "[       OK ] StrictLogSample.AllowedNeverCame"},
    {"ErrorDeclaredWarningLogged",
     [] {
         ExpectLog(wxLOG_Error, "disk full");
         wxLogWarning("disk full");
     },
     false, "Unexpected log record in this test: \"Warning: disk full\""},
    {"MessagesPass", [] { wxLogMessage("a plain line"); wxLogInfo("information"); }, true,
     "[       OK ] StrictLogSample.MessagesPass"},
    // A thread without a log target of its own leaves its records for the main thread.
    {"StrayFromAThread", [] { std::thread([] { wxLogWarning("from a thread"); }).join(); }, false,
     "Unexpected log record in this test: \"Warning: from a thread\""},
    // The program's start puts its log file in place of whatever target it finds; the check
    // stays in front of it, and the records still reach the file.
    {"StrayWhileTheProgramsLogIsInstalled",
     [] {
         LogFile::Install(std::getenv(kLogPathVariable));
         wxLogError("written to the file");
     },
     false, "Unexpected log record in this test: \"Error: written to the file\"", "Error: written to the file"},
    // A program run as a child writes its own log file; what it wrote before the watch began
    // belongs to no one.
    {"StrayInAChildProgramsLog",
     [] {
         const std::string path = std::getenv(kLogPathVariable);
         WriteFile(path, "01/04/2027 09:00:00: Warning: before the run\n");
         ChildLogWatch watch(path);
         WriteFile(path, ReadFile(path) + "01/04/2027 09:00:01: Error: from the child\n"
                                          "01/04/2027 09:00:02: a message\n");
     },
     false, "Unexpected log record in this test: \"Error: from the child\"", "", "before the run"},
    {"StrayAfterTheLogIsCleared",
     [] {
         delete wxLog::SetActiveTarget(nullptr);
         wxLogWarning("after the target is gone");
     },
     false, "Unexpected log record in this test: \"Warning: after the target is gone\""},
};

class LogSample : public testing::Test {
public:
    explicit LogSample(std::function<void()> body) : m_body(std::move(body)) {}
    void TestBody() override { m_body(); }

private:
    std::function<void()> m_body;
};

const bool kSamplesRegistered = [] {
    if (!std::getenv(kSamplesVariable)) return false;
    for (const Sample& sample : kSamples)
        testing::RegisterTest("StrictLogSample", sample.name, nullptr, nullptr, __FILE__, __LINE__,
                              [&sample]() -> testing::Test* { return new LogSample(sample.body); });
    return true;
}();

struct ChildRun {
    bool passed;
    std::string output;
};

ChildRun RunSample(const Sample& sample, const std::string& logPath) {
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    EXPECT_GT(length, 0);
    const std::string command = std::string(kSamplesVariable) + "=1 " + kLogPathVariable + "='" + logPath + "' '" +
                                self + "' --gtest_filter=StrictLogSample." + sample.name + " 2>&1";
    ChildRun run{false, ""};
    FILE* child = popen(command.c_str(), "r");
    if (!child) return run;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), child)) > 0) run.output.append(chunk, got);
    const int status = pclose(child);
    run.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

TEST(StrictLogTest, FailsTestsOnUndeclaredAndMissingRecords) {
    ASSERT_FALSE(kSamplesRegistered);
    TestFolders folders;
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        const std::string logPath = folders.Root() + "/" + sample.name + ".txt";
        const ChildRun run = RunSample(sample, logPath);
        EXPECT_EQ(run.passed, sample.passes) << run.output;
        EXPECT_NE(run.output.find(sample.output), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string(run.passed ? "[  PASSED  ] 1 test" : "[  FAILED  ] 1 test")),
                  std::string::npos)
            << run.output;
        if (*sample.absent) {
            EXPECT_EQ(run.output.find(sample.absent), std::string::npos) << run.output;
        }
        if (*sample.written) {
            EXPECT_NE(ReadFile(logPath).find(sample.written), std::string::npos);
        }
    }
}

}  // namespace
