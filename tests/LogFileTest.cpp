#include "app/LogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <thread>

#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

// Since 31 % 26 is 5, the letters repeat every 26 bytes, and i / 977 shifts them by one more after
// each 977 bytes. A long tail cut at the wrong offset therefore cannot match by chance, as it
// could with a plain repeating text.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 31 + i / 977) % 26);
    return bytes;
}

TEST(TrimLogTest, KeepsTheLastMebibyteByteExact) {
    struct Case { const char* name; size_t size; };
    const Case cases[] = {{"small", 10}, {"exactly the limit", 1048576}, {"one byte over", 1048577},
                          {"three mebibytes", 3 * 1048576 + 123}};
    TestFolders folders;
    const std::string path = folders.Root() + "/Log.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Pattern(c.size);
        WriteFile(path, before);
        TrimLog(path);
        // 1048577 bytes keep 1048576, so substr starts at 1 and only the first byte is dropped; 10
        // bytes keep all 10 and substr starts at 0.
        const size_t kept = std::min<size_t>(c.size, 1048576);
        EXPECT_EQ(ReadFile(path), before.substr(c.size - kept));
        EXPECT_FALSE(FileExists(path + ".tmp"));
    }
}

TEST(TrimLogTest, MissingLogIsLeftMissing) {
    TestFolders folders;
    TrimLog(folders.Root() + "/Log.txt");
    EXPECT_FALSE(FileExists(folders.Root() + "/Log.txt"));
}

// Without a place for the trimmed copy the log must stay whole, not vanish.
TEST(TrimLogTest, LogSurvivesWhenTheCopyCannotBeMade) {
    TestFolders folders;
    const std::string path = folders.Root() + "/Log.txt";
    const std::string before = Pattern(1048576 + 5000);
    WriteFile(path, before);
    mkdir((path + ".tmp").c_str(), 0755);  // not even root can open a folder for writing
    TrimLog(path);
    EXPECT_EQ(ReadFile(path), before);
}

TEST(LogFileTest, LinesHaveTimestampLevelPrefixAndMessage) {
    TestFolders folders;
    const std::string path = folders.Root() + "/Log.txt";
    {
        ExpectLog(wxLOG_Error, "bad 1");
        ExpectLog(wxLOG_Warning, "careful");
        LogFile::Install(path);
        wxLogError("bad %d", 1);
        wxLogWarning("careful");
        wxLogMessage("plain");
        wxLogInfo("info");
        wxLogDebug("debug detail");
        delete wxLog::SetActiveTarget(nullptr);
    }
    const std::string stamp = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: )";
    const std::regex expected(stamp + "Error: bad 1\n" + stamp + "Warning: careful\n" + stamp + "plain\n" + stamp +
                              "info\ndebug detail\n");
    const std::string written = ReadFile(path);
    EXPECT_TRUE(std::regex_match(written, expected)) << written;
}

// A worker's records must be in the file when the worker goes on, not when the GUI
// thread next flushes: a crash in between would lose them.
TEST(LogFileTest, WorkerThreadRecordsAreWrittenAtOnce) {
    TestFolders folders;
    const std::string path = folders.Root() + "/Log.txt";
    LogFile::Install(path);
    std::string seenByWorker;
    std::thread worker([&] {
        LogFile::WriteFromThisThread();
        wxLogMessage("from the worker");
        // Read inside the worker: after the join, a later flush could hide a late write.
        seenByWorker = ReadFile(path);
    });
    worker.join();
    delete wxLog::SetActiveTarget(nullptr);
    EXPECT_NE(seenByWorker.find("from the worker"), std::string::npos);
}

}  // namespace
