// Web checks with real libcurl against real HTTP servers on the loopback interface.
#include "store/WebDownloader.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/LogFile.h"
#include "app/WebCheckEvents.h"
#include "store/FirmwareStore.h"
#include "store/MirrorExport.h"
#include "store/UrlParts.h"
#include "store/WebUpdateReceiver.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/LoopbackProxy.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SlowHttpServer.h"
#include "tests/support/StrictLog.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// SetUp clears these before each test. A proxy set on the desktop would otherwise get between the
// downloader and the loopback servers.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Stands in for the engine: records what the downloader hands over, and posts how the check
// goes to the recorder as the engine posts it to the window.
class RecordingReceiver : public WebUpdateReceiver {
public:
    explicit RecordingReceiver(wxEvtHandler& window) : m_window(window) {}
    void SetApplicationUpdate(const std::string& url, const std::string& version) override {
        std::lock_guard<std::mutex> hold(m_lock);
        applicationUpdates.emplace_back(url, version);
    }
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override {
        std::lock_guard<std::mutex> hold(m_lock);
        updatedTypes.push_back(types);
    }
    void SetFailedDownloads(const std::vector<FailedDownload>& failed) override {
        std::lock_guard<std::mutex> hold(m_lock);
        Texts types;
        for (const FailedDownload& image : failed) types.push_back(image.deviceType);
        failedTypes.push_back(types);
        failedImages = failed;
    }
    void SetImagesNotAsSigned(const std::vector<std::string>& types) override {
        std::lock_guard<std::mutex> hold(m_lock);
        notAsSigned.push_back(types);
    }
    void SetExpiredListUsed(const std::string& date) override {
        std::lock_guard<std::mutex> hold(m_lock);
        expiredListUsed = date;
    }
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) override {
        std::lock_guard<std::mutex> hold(m_lock);
        refusedShown = first.size();
        refusedTotal = total;
    }
    // The catalogue's filter is the engine's business; here every line is of use.
    bool UsesFirmware(const std::string&, const std::string&) const override { return true; }
    void ListRead() override { Post(EVT_WEB_DOWNLOADER_MANIFEST_OK); }
    void CheckProgress(int percent) override { Post(EVT_WEB_DOWNLOADER_PROGRESS, percent); }
    void ListFailed(int status, long httpStatus, const ListFailure& failure) override {
        auto* event = new wxThreadEvent(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE);
        event->SetInt(status);
        event->SetExtraLong(httpStatus);
        event->SetPayload(failure);
        wxQueueEvent(&m_window, event);
    }
    void CheckCompleted() override { Post(EVT_WEB_DOWNLOADER_COMPLETE); }

    std::vector<std::pair<std::string, std::string>> applicationUpdates;
    std::vector<Texts> updatedTypes;  // one list per completed file phase
    std::vector<Texts> failedTypes;   // one list per completed file phase
    std::vector<Texts> notAsSigned;   // one list per completed file phase
    std::string expiredListUsed;
    std::vector<FailedDownload> failedImages;  // of the last file phase
    size_t refusedShown = 0;          // of the last list
    int refusedTotal = 0;

private:
    // wxQueueEvent takes ownership of the event, so it is made on the heap and not deleted here.
    // The value is kept as the event's int: CheckProgress(12) is recorded with number 12.
    void Post(wxEventType type, int value = 0) {
        auto* event = new wxThreadEvent(type);
        event->SetInt(value);
        wxQueueEvent(&m_window, event);
    }

    wxEvtHandler& m_window;
    std::mutex m_lock;
};

// Gives 64 upper-case hex digits. Manifests below carry digests in this form, while the exporter
// writes lower case, so between them the tests cover both spellings.
std::string Sha256Of(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // Two digits and the closing zero that snprintf writes.
    char hex[3];
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

// Counts matches that do not overlap, since the search goes on behind each match: "aa" is found
// twice in "aaaa". part must not be empty, or the search would never move on.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class WebDownloaderTest : public testing::Test {
protected:
    // The order matters: the data folder has to exist before the log and the store are opened in
    // it, and the proxies must be gone before a test starts a transfer.
    void SetUp() override {
        for (const char* name : kProxyVariables) unsetenv(name);
        std::filesystem::create_directories(m_folders.DataDirectory());
        LogFile::Install(m_folders.LogPath());
        ASSERT_EQ(m_store.Open(m_folders.StorePath()), 0);
    }
    // SetActiveTarget hands back the log target that was active, and the caller then owns it.
    // Setting null first means that nothing logs to it while it is being deleted.
    void TearDown() override { delete wxLog::SetActiveTarget(nullptr); }

    // Runs one whole check against the manifest at source (an address or a mirror folder,
    // written as in the settings); the events it posted, in order.
    std::vector<RecordedEvent> RunCheck(const std::string& source, const TransferLimits& limits = {}) {
        // The downloader is new for each check, but the receiver, the store and the log belong to
        // the fixture. A second RunCheck in one test therefore finds the versions the first one
        // stored, and the receiver's lists grow.
        WebDownloader downloader(wxLog::GetActiveTarget(), m_receiver, m_store, m_clock);
        downloader.SetSource(SourceFromText(source));
        downloader.SetLimits(limits);
        EXPECT_TRUE(downloader.Start());
        // Wait returns when the check has ended, so the events taken next are complete and the
        // receiver can be read.
        downloader.Wait();
        return m_window.Take();
    }

    // A downloader that is never run, to call its transfers directly.
    std::unique_ptr<WebDownloader> IdleDownloader() {
        return std::make_unique<WebDownloader>(wxLog::GetActiveTarget(), m_receiver, m_store);
    }

    std::string Stored(const std::string& type, const std::string& environment = "blocko") {
        std::string version;
        return m_store.GetLatestVersion(type, environment, version) == 0 ? version : "<none>";
    }
    std::string StoredBytes(const std::string& type) {
        std::vector<uint8_t> bytes;
        if (m_store.GetLatestFirmware(type, nullptr, bytes) != 0) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }
    // Where the store says the type's latest image came from.
    std::string StoredOrigin(const std::string& type) {
        std::string origin;
        std::vector<uint8_t> bytes;
        if (m_store.GetLatestFirmware(type, "blocko", nullptr, bytes, nullptr, &origin) != 0) return "<none>";
        return origin;
    }
    std::string Log() { return ReadFile(m_folders.LogPath()); }

    TestFolders m_folders;
    FirmwareStore m_store;
    EventRecorder m_window;
    // Declared after m_window, because it is built with a reference to it; members are created in
    // order of declaration and destroyed in reverse.
    RecordingReceiver m_receiver{m_window};
    FakeClock m_clock;  // the pauses between a check's steps take no time
};

// Keeps the order in which the percentages were posted, so a comparison also shows a step that is
// missing, doubled or out of turn.
std::vector<int> Progress(const std::vector<RecordedEvent>& events) {
    std::vector<int> percents;
    for (const RecordedEvent& event : events)
        if (event.type == EVT_WEB_DOWNLOADER_PROGRESS) percents.push_back(event.number);
    return percents;
}

std::vector<wxEventType> Types(const std::vector<RecordedEvent>& events) {
    std::vector<wxEventType> types;
    for (const RecordedEvent& event : events) types.push_back(event.type);
    return types;
}

// A manifest URL, the status it must end with and a log line it must leave.
struct ManifestCase {
    const char* name;
    std::string url;
    int status;
    std::string logLine;
};

// The order counts: the manifest is written in it, and the list of updated types is compared with
// it as a whole.
const Texts kSevenTypes = {"BRAIN", "CONTROLLER", "MOTOR", "LED_SENSOR", "RGB_SENSOR", "GYRO_SENSOR", "SONAR_SENSOR"};

TEST_F(WebDownloaderTest, EightEntriesAreDownloadedOnceWithProgressNeverReaching100) {
    LoopbackHttpServer server;
    std::string manifest = "# seven device lines and the application line\n";
    for (const std::string& type : kSevenTypes) {
        server.Serve("/" + type, {200, "image of " + type, {}});
        manifest += type + "," + server.Url("/" + type) + ",1.21\r\n";
    }
    manifest += "UPGRADE_UTILITY,http://example.invalid/app,1.30,Linux\n";
    server.Serve("/manifest", {200, manifest, {}});

    std::vector<RecordedEvent> events = RunCheck(server.Url("/manifest"));
    // The check pauses before the manifest, before the images and before it reports the end.
    EXPECT_EQ(m_clock.Waits(Deadline{"kWebStatePauseMs", 500}), 3);
    EXPECT_EQ(m_clock.Limits(Deadline{"kWebCheckLimitMs", 600000}), 1) << "ten minutes for the whole check";
    EXPECT_EQ(Progress(events), (std::vector<int>{12, 25, 37, 50, 62, 75, 87}));
    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events.front().type, EVT_WEB_DOWNLOADER_MANIFEST_OK);
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 1u);
    EXPECT_EQ(m_receiver.updatedTypes[0], kSevenTypes);
    EXPECT_EQ(m_receiver.applicationUpdates,
              (std::vector<std::pair<std::string, std::string>>{{"http://example.invalid/app", "1.30"}}));
    for (const std::string& type : kSevenTypes) {
        EXPECT_EQ(Stored(type), "1.21") << type;
        EXPECT_EQ(StoredBytes(type), "image of " + type) << type;
        EXPECT_EQ(StoredOrigin(type), "server " + ParseUrl(server.Url("/")).host) << type;
    }
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "Manifest URL: " + server.Url("/manifest")), 1u);
    EXPECT_EQ(Occurrences(log, "Manifest file retrieved"), 1u);
    EXPECT_NE(log.find("Saving available version <1.21> for <MOTOR,blocko>"), std::string::npos) << log;

    // A second check finds every version current: nothing is downloaded, yet every
    // device line still reports progress, and the list of updated types is empty.
    events = RunCheck(server.Url("/manifest"));
    EXPECT_EQ(Progress(events), (std::vector<int>{12, 25, 37, 50, 62, 75, 87}));
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 2u);
    EXPECT_EQ(m_receiver.updatedTypes[1], Texts{});
    for (const std::string& type : kSevenTypes) EXPECT_EQ(server.RequestCount("/" + type), 1) << type;
    EXPECT_EQ(server.RequestCount("/manifest"), 2);
}

TEST_F(WebDownloaderTest, ApplicationLinesUnknownTypesAndMissingImages) {
    ExpectLog(wxLOG_Error, "File download failed");
    LoopbackHttpServer server;
    server.Serve("/widget", {200, "w", {}});
    server.Serve("/motor-scriba", {200, "m", {}});
    server.Serve("/manifest",
                 {200,
                  "UPGRADE_UTILITY,http://h/windows,2.00,Windows\n"
                  "WIDGET," + server.Url("/widget") + ",1\n"
                  "UPGRADE_UTILITY,http://h/none,2.01\n"
                  "MOTOR," + server.Url("/missing") + ",3\n"
                  "MOTOR," + server.Url("/motor-scriba") + ",4,scriba\n"
                  "UPGRADE_UTILITY,http://h/linux,2.02,Linux\n",
                  {}});

    const std::vector<RecordedEvent> events = RunCheck(server.Url("/manifest"));
    // Six entries, three of them device lines.
    EXPECT_EQ(Progress(events), (std::vector<int>{25, 50, 75}));
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 1u);
    EXPECT_EQ(m_receiver.updatedTypes[0], (Texts{"WIDGET", "MOTOR"}));
    EXPECT_EQ(m_receiver.failedTypes, (std::vector<Texts>{{"MOTOR"}})) << "the missing image is named";
    EXPECT_EQ(m_receiver.applicationUpdates,
              (std::vector<std::pair<std::string, std::string>>{{"http://h/linux", "2.02"}}));
    EXPECT_EQ(Stored("WIDGET"), "1");
    EXPECT_EQ(Stored("MOTOR"), "<none>");
    EXPECT_EQ(Stored("MOTOR", "scriba"), "4");
    const std::string log = Log();
    EXPECT_NE(log.find("Server file not found: " + server.Url("/missing")), std::string::npos) << log;
    EXPECT_NE(log.find("Error: File download failed: 4"), std::string::npos) << log;
}

TEST_F(WebDownloaderTest, ManifestFailuresAreTriedThreeTimesAndReportedOnce) {
    ExpectLog(wxLOG_Error, "Manifest file not found");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest, HTTP status code");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    std::string goneUrl;
    {
        LoopbackHttpServer gone;
        goneUrl = gone.Url("/manifest");
    }
    LoopbackHttpServer server;
    server.Serve("/broken", {500, "oops", {}});
    const ManifestCase cases[] = {
        {"404", server.Url("/absent"), MANIFEST_NOT_FOUND, "Error: Manifest file not found: " + server.Url("/absent")},
        {"500", server.Url("/broken"), MANIFEST_HTTP_ERROR, "Error: Could not retrieve manifest, HTTP status code: 500"},
        {"server gone", goneUrl, MANIFEST_CONNECTION_ERROR, "Error: Could not retrieve manifest file: 7"},
    };
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logBefore = Log().size();
        const std::vector<RecordedEvent> events = RunCheck(c.url);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE);
        EXPECT_EQ(events[0].number, c.status);
        const std::string log = Log().substr(logBefore);
        EXPECT_EQ(Occurrences(log, c.logLine), 3u) << log;
        EXPECT_EQ(Occurrences(log, "Failed to download manifest <" + std::to_string(c.status) + ">"), 1u) << log;
    }
    EXPECT_EQ(server.RequestCount("/absent"), 3);
    EXPECT_EQ(server.RequestCount("/broken"), 3);
    EXPECT_TRUE(m_receiver.updatedTypes.empty());
}

// Short limits stand in for the real ones (100 bytes/s for 30 s, ten minutes per check); the
// check's limit runs out on the test's clock while the server trickles.
TEST_F(WebDownloaderTest, SlowSilentForeignAndBlockingAnswersEndTheCheckWithTheirCause) {
    ExpectLog(wxLOG_Error, "Abandoned");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    ExpectLog(wxLOG_Error, "is not a firmware list");
    ExpectLog(wxLOG_Error, "Could not read manifest manifest in mirror folder");
    SlowHttpServer trickling(100ms);  // 10 bytes a second
    SlowHttpServer silent(0ms);
    LoopbackHttpServer portal;
    portal.Serve("/manifest", {200, "<html>\n<body>Please sign in to use this network</body>\n</html>\n", {}});
    const std::string mirror = m_folders.Root() + "/fifo-mirror";
    std::filesystem::create_directories(mirror);
    ASSERT_EQ(mkfifo((mirror + "/manifest").c_str(), 0600), 0);

    const TransferLimits lowSpeed{10, 100, 1, kWebCheckLimitMs};
    struct SlowCase {
        const char* name;
        std::string url;
        TransferLimits limits;
        int status;
        std::string logLine;
    };
    const SlowCase cases[] = {
        {"trickling", trickling.Url("/manifest"), lowSpeed, MANIFEST_TOO_SLOW, "the server sends too slowly"},
        {"silent", silent.Url("/manifest"), lowSpeed, MANIFEST_TOO_SLOW, "the server sends too slowly"},
        {"captive portal", portal.Url("/manifest"), {}, MANIFEST_NOT_FIRMWARE_LIST, "is not a firmware list"},
        {"FIFO in a mirror", "file://" + mirror + "/manifest", {}, MANIFEST_NOT_A_FILE,
         "a FIFO, not a regular file"},
    };
    for (const SlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logBefore = Log().size();
        // libcurl keeps its low-speed limit on its own clock, and a transfer it did not end
        // that way would end at its 10 s time-out with the same result: only time tells.
        const auto started = std::chrono::steady_clock::now();
        const std::vector<RecordedEvent> events = RunCheck(c.url, c.limits);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE);
        EXPECT_EQ(events[0].number, c.status);
        const std::string log = Log().substr(logBefore);
        EXPECT_EQ(Occurrences(log, c.logLine), 1u) << "asked once: asking again would not help\n" << log;
    }
    EXPECT_EQ(portal.RequestCount("/manifest"), 1);

    // The whole check's limit passes at a stroke once the server trickles its answer. The
    // transfer's own time-out would end it as well, as code 28; the limit ends it from
    // libcurl's progress call, as code 42.
    const Deadline checkLimit{"a short check limit", 2000};
    std::thread limitPasses([&] {
        if (WaitUntil([&] { return trickling.RequestCount() == 2; }, 15s))
            m_clock.Sleep(Deadline{"the check's limit passing", checkLimit.ms});
    });
    const size_t logBefore = Log().size();
    const std::vector<RecordedEvent> events = RunCheck(trickling.Url("/manifest"), {10, 1, 30, checkLimit});
    limitPasses.join();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE);
    EXPECT_EQ(events[0].number, MANIFEST_TOO_SLOW);
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(Occurrences(log, "the server sends too slowly"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "Could not retrieve manifest file: 42 "), 1u) << "ended by the check's limit\n" << log;
    EXPECT_TRUE(m_receiver.updatedTypes.empty());
}

// A mirror folder is read like the web, with the folder as its fence: only files inside
// it, by relative name, reach the store, and their digests are checked.
TEST_F(WebDownloaderTest, MirrorFolderFillsTheStoreWithFilesInsideItOnly) {
    ExpectLog(wxLOG_Error, "Manifest line");
    ExpectLog(wxLOG_Error, "Could not read missing.bin in mirror folder");
    ExpectLog(wxLOG_Error, "File download failed");
    ExpectLog(wxLOG_Error, "Not storing tampered.bin: its SHA");
    const std::string mirror = m_folders.Root() + "/USB stick/mirror";
    const std::string outside = m_folders.Root() + "/USB stick/outside";
    WriteFile(outside, "outside image");
    WriteFile(mirror + "/images/motor.bin", "mirror motor image");
    WriteFile(mirror + "/led.bin", "mirror led image");
    WriteFile(mirror + "/tampered.bin", "tampered");
    std::filesystem::create_symlink(outside, mirror + "/link-out.bin");
    std::filesystem::create_symlink("images/motor.bin", mirror + "/link-in.bin");
    WriteFile(mirror + "/manifest.txt",
              "MOTOR,images/motor.bin,5,blocko," + Sha256Of("mirror motor image") + "\n"
              "LED_SENSOR,./led.bin,2\n"
              "RGB_SENSOR,../outside,1\n"                      // line 3
              "GYRO_SENSOR," + outside + ",1\n"                // line 4
              "SONAR_SENSOR,file://" + outside + ",1\n"        // line 5
              "CONTROLLER,link-out.bin,1\n"                    // line 6
              "BRAIN,images/../../outside,1\n"                 // line 7
              "MOTOR,link-in.bin,6,scriba\n"
              "LED_SENSOR,missing.bin,3,scriba\n"
              "GYRO_SENSOR,tampered.bin,1,scriba," + Sha256Of("good") + "\n");

    const std::vector<RecordedEvent> events = RunCheck(mirror);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 1u);
    EXPECT_EQ(m_receiver.updatedTypes[0], (Texts{"MOTOR", "LED_SENSOR"})) << "each type told once";
    EXPECT_EQ(m_receiver.failedTypes, (std::vector<Texts>{{"LED_SENSOR"}}));
    EXPECT_EQ(StoredBytes("MOTOR"), "mirror motor image");
    EXPECT_EQ(Stored("MOTOR"), "5");
    EXPECT_EQ(StoredOrigin("MOTOR"), "folder " + mirror);
    EXPECT_EQ(Stored("LED_SENSOR"), "2");
    EXPECT_EQ(Stored("MOTOR", "scriba"), "6");
    for (const char* refused : {"RGB_SENSOR", "GYRO_SENSOR", "SONAR_SENSOR", "CONTROLLER", "BRAIN"})
        EXPECT_EQ(Stored(refused), "<none>") << refused;
    EXPECT_EQ(Stored("GYRO_SENSOR", "scriba"), "<none>");

    const std::string log = Log();
    for (const std::string& line : Texts{
             "Manifest from mirror folder: " + mirror,
             "Manifest line 3 refused: cannot download ../outside: the name leaves the mirror folder",
             "Manifest line 4 refused: cannot download " + outside + ": a mirror names its files relative",
             "Manifest line 5 refused: cannot download file://" + outside + ": a mirror names its files relative",
             "Manifest line 6 refused: cannot download link-out.bin: the name leads out of the mirror folder",
             "Manifest line 7 refused: cannot download images/../../outside: the name leaves the mirror folder",
             "Could not read missing.bin in mirror folder " + mirror,
             "Error: Not storing tampered.bin: its SHA-256 is",
         })
        EXPECT_EQ(Occurrences(log, line), 1u) << line << "\n" << log;
}

// A file URL names the manifest itself; its folder is the mirror.
TEST_F(WebDownloaderTest, FileUrlNamesTheManifestOfAMirrorFolder) {
    ExpectLog(wxLOG_Error, "Could not read manifest manifest.txt in mirror folder");
    const std::string mirror = m_folders.Root() + "/mirror";
    WriteFile(mirror + "/motor.txt", "local motor image");
    WriteFile(mirror + "/list", "MOTOR,motor.txt,5\n");
    const std::vector<RecordedEvent> events = RunCheck("file://" + mirror + "/list");
    EXPECT_EQ(Types(events), (std::vector<wxEventType>{EVT_WEB_DOWNLOADER_MANIFEST_OK, EVT_WEB_DOWNLOADER_PROGRESS,
                                                       EVT_WEB_DOWNLOADER_COMPLETE}));
    EXPECT_EQ(StoredBytes("MOTOR"), "local motor image");

    // A folder that is not there is told apart from a folder without a manifest.
    const std::vector<RecordedEvent> missing = RunCheck(m_folders.Root() + "/empty folder");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].number, MANIFEST_FOLDER_MISSING);
    std::filesystem::create_directories(m_folders.Root() + "/empty folder");
    const std::vector<RecordedEvent> empty = RunCheck(m_folders.Root() + "/empty folder");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].type, EVT_WEB_DOWNLOADER_MANIFEST_FAILURE);
    EXPECT_EQ(empty[0].number, MANIFEST_NOT_FOUND);
    EXPECT_NE(Log().find("Could not read manifest manifest.txt in mirror folder " + m_folders.Root() + "/empty folder"),
              std::string::npos)
        << Log();
}

// Firmware carried on a stick: what one computer's store exports, another computer's empty
// store takes in byte for byte, and an image spoilt on the way is not taken.
TEST_F(WebDownloaderTest, ExportedMirrorIsReadBackByteForByte) {
    ExpectLog(wxLOG_Error, "Not storing Color-Sensor-blocko");
    FirmwareStore connected;
    std::filesystem::create_directories(m_folders.Root() + "/connected");
    ASSERT_EQ(connected.Open(m_folders.Root() + "/connected/Firmware.db"), 0);
    const std::string brain("\x00\x01\xFF\r\n,binary brain", 19);
    const std::string images[][4] = {
        {"MOTOR", "1", "blocko", "old motor"},
        {"MOTOR", "2", "blocko", "new motor"},
        {"BRAIN", "1.2 beta/7", "scriba", brain},
        {"RGB_SENSOR", "3", "blocko", "color"},
        {"GYRO_SENSOR", "4,5", "blocko", "a version no manifest line can carry"},
    };
    for (const auto& [type, version, environment, bytes] : images)
        ASSERT_TRUE(connected.StoreFirmware(type, version, environment,
                                            reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()).Ok());

    const std::string stick = m_folders.Root() + "/stick/Oktu firmware";
    const MirrorExportResult exported = ExportMirror(connected, stick, ExportedImageName);
    ASSERT_TRUE(exported.Ok()) << exported.error.Text();
    EXPECT_EQ(exported.images.size(), 3u);
    ASSERT_EQ(exported.skipped.size(), 1u);
    EXPECT_NE(exported.skipped[0].find("GYRO_SENSOR"), std::string::npos);
    const std::string manifest = ReadFile(stick + "/manifest.txt");
    std::string digest = Sha256Of(brain);
    std::transform(digest.begin(), digest.end(), digest.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(manifest.find("," + digest + "\n"), std::string::npos) << manifest;
    EXPECT_EQ(Occurrences(manifest, "MOTOR,"), 1u) << "only the latest image of a pair";

    EXPECT_EQ(RunCheck(stick).back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    EXPECT_EQ(StoredBytes("MOTOR"), "new motor");
    EXPECT_EQ(Stored("MOTOR"), "2");
    EXPECT_EQ(Stored("RGB_SENSOR"), "3");
    EXPECT_EQ(Stored("BRAIN", "scriba"), "1.2 beta/7");
    std::vector<uint8_t> carried;
    ASSERT_EQ(m_store.GetLatestFirmware("BRAIN", "scriba", nullptr, carried), 0);
    EXPECT_EQ(Sha256Of(std::string(carried.begin(), carried.end())), Sha256Of(brain));
    EXPECT_EQ(Stored("GYRO_SENSOR"), "<none>");

    // A second computer's copy spoilt on the stick is refused by its digest.
    ASSERT_TRUE(
        connected.StoreFirmware("RGB_SENSOR", "4", "blocko", reinterpret_cast<const uint8_t*>("new color"), 9).Ok());
    ASSERT_TRUE(ExportMirror(connected, stick, ExportedImageName).Ok());
    for (const auto& entry : std::filesystem::directory_iterator(stick))
        if (entry.path().filename().string().rfind("Color-Sensor-blocko-4", 0) == 0)
            WriteFile(entry.path().string(), "spoilt color");
    RunCheck(stick);
    EXPECT_EQ(Stored("RGB_SENSOR"), "3");
    EXPECT_NE(Log().find("Error: Not storing Color-Sensor-blocko-4.txt: its SHA-256 is"), std::string::npos) << Log();
}

// An export that cannot finish leaves the folder's previous manifest as it was.
TEST_F(WebDownloaderTest, FailedExportLeavesThePreviousManifest) {
    const std::string stick = m_folders.Root() + "/stick";
    const uint8_t motor[] = {'m'};
    ASSERT_TRUE(m_store.StoreFirmware("MOTOR", "2", "blocko", motor, sizeof motor).Ok());
    WriteFile(stick + "/manifest.txt", "MOTOR,motor-1.bin,1\n");
    std::filesystem::create_directories(stick + "/manifest.txt.part");  // in the way of the new manifest

    const MirrorExportResult exported = ExportMirror(m_store, stick, ExportedImageName);
    EXPECT_EQ(exported.error.Code(), ErrorCode::FileNotCreated) << exported.error.Text();
    EXPECT_NE(MirrorExportFailureText(exported.error).find("manifest.txt.part"), std::string::npos)
        << exported.error.Text();
    EXPECT_EQ(ReadFile(stick + "/manifest.txt"), "MOTOR,motor-1.bin,1\n");

    FirmwareStore empty;
    ASSERT_EQ(empty.Open(m_folders.Root() + "/Firmware.db"), 0);
    EXPECT_EQ(MirrorExportFailureText(ExportMirror(empty, m_folders.Root() + "/other", ExportedImageName).error),
              "no firmware has been downloaded yet");
}

TEST_F(WebDownloaderTest, UnsafeImagesAreRefusedAndNothingOfThemIsStored) {
    ExpectLog(wxLOG_Error, "Manifest line");
    ExpectLog(wxLOG_Error, "Abandoned");
    ExpectLog(wxLOG_Error, "Failed downloading");
    ExpectLog(wxLOG_Error, "File download failed");
    ExpectLog(wxLOG_Error, "Not storing");
    ExpectLog(wxLOG_Error, "Could not retrieve file");
    const std::string mirror = m_folders.Root() + "/mirror";
    WriteFile(mirror + "/gyro.txt", "local file");
    const std::string good = "checked image";
    LoopbackHttpServer server;
    server.Serve("/huge", {200, std::string(kImageMaxBytes + 1, 'x'), {}});
    server.Serve("/tampered", {200, "tampered image", {}});
    server.Serve("/checked", {200, good, {}});
    server.Serve("/moved", {302, "", {"Location: " + server.Url("/checked")}});
    server.Serve("/manifest", {200,
                               "MOTOR," + server.Url("/huge") + ",1\n"
                               "LED_SENSOR," + server.Url("/tampered") + ",1,blocko," + Sha256Of(good) + "\n"
                               "RGB_SENSOR," + server.Url("/checked") + ",1,blocko," + Sha256Of(good) + "\n"
                               "GYRO_SENSOR,file://" + mirror + "/gyro.txt,1\n"
                               "SONAR_SENSOR," + server.Url("/moved") + ",1\n",
                               {}});

    const std::vector<RecordedEvent> events = RunCheck(server.Url("/manifest"));
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 1u);
    EXPECT_EQ(m_receiver.updatedTypes[0], Texts{"RGB_SENSOR"});  // the one whose digest matches
    for (const char* refused : {"MOTOR", "LED_SENSOR", "GYRO_SENSOR", "SONAR_SENSOR"})
        EXPECT_EQ(Stored(refused), "<none>") << refused;
    EXPECT_EQ(StoredBytes("RGB_SENSOR"), good);
    EXPECT_EQ(server.RequestCount("/checked"), 1);  // the redirect was not followed

    const std::string log = Log();
    for (const std::string& line : {
             "Error: Abandoned " + server.Url("/huge") + ": larger than 16777216 bytes",
             "Error: Not storing " + server.Url("/tampered") + ": its SHA-256 is",
             "Error: Manifest line 4 refused: cannot download file://" + mirror +
                 "/gyro.txt: only http and https addresses are used",
             "Error: Could not retrieve file " + server.Url("/moved") + ", HTTP status code: 302",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(WebDownloaderTest, UnsafeManifestsAreRefused) {
    ExpectLog(wxLOG_Error, "Abandoned");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest file");
    ExpectLog(wxLOG_Error, "Could not retrieve manifest, HTTP status code");
    ExpectLog(wxLOG_Error, "Refused to download");
    LoopbackHttpServer server;
    server.Serve("/huge", {200, std::string(kManifestMaxBytes + 1, '#'), {}});
    server.Serve("/manifest", {200, "MOTOR,u,1\n", {}});
    server.Serve("/moved", {301, "", {"Location: " + server.Url("/manifest")}});
    const ManifestCase cases[] = {
        {"oversized", server.Url("/huge"), MANIFEST_TOO_LARGE,
         "Error: Abandoned " + server.Url("/huge") + ": larger than 1048576 bytes"},
        {"redirect", server.Url("/moved"), MANIFEST_HTTP_ERROR,
         "Error: Could not retrieve manifest, HTTP status code: 301"},
        {"not web", "ftp://127.0.0.1/manifest", MANIFEST_CONNECTION_ERROR,
         "Error: Refused to download ftp://127.0.0.1/manifest"},
    };
    const std::unique_ptr<WebDownloader> downloader = IdleDownloader();
    for (const ManifestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ManifestResult result = downloader->DownloadManifest(c.url, kManifestTimeoutSeconds, 1);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.entries.empty());
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
    }
    EXPECT_EQ(server.RequestCount("/manifest"), 0);
}

TEST_F(WebDownloaderTest, TransfersGoThroughTheProxyOfTheEnvironment) {
    LoopbackHttpServer server;
    LoopbackProxy proxy;
    server.Serve("/motor", {200, "motor", {}});
    server.Serve("/manifest", {200, "MOTOR," + server.Url("/motor") + ",1\n", {}});
    struct Case {
        const char* name;
        std::string httpProxy;
        std::string noProxy;
        bool throughProxy;
    };
    const Case cases[] = {
        {"no proxy set", "", "", false},
        {"http_proxy", proxy.Url(), "", true},
        {"loopback excluded by no_proxy", proxy.Url(), "localhost,127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty value counts as unset, so the first row runs without a proxy although both
        // variables exist.
        setenv("http_proxy", c.httpProxy.c_str(), 1);
        setenv("no_proxy", c.noProxy.c_str(), 1);
        // Makes version 0 the latest, which differs from the manifest's 1. Without it the second
        // and third rows would find the image current and fetch only the manifest.
        m_store.StoreFirmware("MOTOR", "0", "blocko", nullptr, 0);  // so the image is fetched again
        const size_t logBefore = Log().size();
        // Both lists go on growing from row to row, so only what follows these sizes belongs to
        // the current one.
        const size_t proxiedBefore = proxy.Targets().size();
        const size_t requestsBefore = server.Requests().size();

        const std::vector<RecordedEvent> events = RunCheck(server.Url("/manifest"));
        EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
        EXPECT_EQ(StoredBytes("MOTOR"), "motor");
        // The manifest and the image reach the server in every row, directly or passed on by the
        // proxy.
        EXPECT_EQ(server.Requests().size() - requestsBefore, 2u);
        const std::vector<std::string> proxied = proxy.Targets();
        const std::vector<std::string> expected =
            c.throughProxy ? std::vector<std::string>{server.Url("/manifest"), server.Url("/motor")}
                           : std::vector<std::string>{};
        EXPECT_EQ(std::vector<std::string>(proxied.begin() + static_cast<long>(proxiedBefore), proxied.end()),
                  expected);
        // The log names the proxy once per transfer, so twice for the manifest and the image.
        EXPECT_EQ(Occurrences(Log().substr(logBefore), "Using proxy: " + proxy.Url()), c.throughProxy ? 2u : 0u);
    }
}

TEST_F(WebDownloaderTest, ImageThatCannotBeStoredIsNotCountedAsUpdated) {
    ExpectLog(wxLOG_Error, "Version <1.21> for <BRAIN,blocko> could not be stored");
    FirmwareStore unopened;  // every store attempt fails
    LoopbackHttpServer server;
    server.Serve("/brain", {200, "brain", {}});
    server.Serve("/manifest", {200, "BRAIN," + server.Url("/brain") + ",1.21\n", {}});
    WebDownloader downloader(wxLog::GetActiveTarget(), m_receiver, unopened);
    downloader.SetSource(SourceFromText(server.Url("/manifest")));
    ASSERT_TRUE(downloader.Start());
    downloader.Wait();

    EXPECT_EQ(server.RequestCount("/brain"), 1);
    ASSERT_EQ(m_receiver.updatedTypes.size(), 1u);
    EXPECT_EQ(m_receiver.updatedTypes[0], Texts{});
    EXPECT_NE(Log().find("Error: Version <1.21> for <BRAIN,blocko> could not be stored"), std::string::npos);
}

TEST_F(WebDownloaderTest, HostileManifestLeavesAShortReadableLog) {
    ExpectLog(wxLOG_Error, "Manifest line");
    ExpectLog(wxLOG_Error, "26 more refused manifest lines were not logged");
    LoopbackHttpServer server;
    server.Serve("/motor", {200, "motor", {}});
    const std::string longUrl = "gopher://" + std::string(900 * 1024, 'a');
    std::string manifest;
    for (int line = 1; line <= 15; ++line) manifest += "MOTOR\x01,u,1\n";
    manifest += "SONAR_SENSOR," + longUrl + ",1\n";                           // line 16
    for (int line = 17; line <= 46; ++line) manifest += "GYRO_SENSOR,ftp://h/g,1\n";
    manifest += "MOTOR," + server.Url("/motor") + ",\xFF" "1.2\n";            // invalid UTF-8
    server.Serve("/manifest", {200, manifest, {}});

    const size_t logBefore = Log().size();
    const std::vector<RecordedEvent> events = RunCheck(server.Url("/manifest"));
    EXPECT_EQ(events.back().type, EVT_WEB_DOWNLOADER_COMPLETE);
    EXPECT_EQ(Stored("MOTOR"), "\xFF" "1.2");
    EXPECT_EQ(Stored("GYRO_SENSOR"), "<none>");

    const std::string log = Log().substr(logBefore);
    EXPECT_LT(log.size(), 16u * 1024) << log;
    EXPECT_EQ(Occurrences(log, "Manifest line "), 20u) << log;
    EXPECT_EQ(m_receiver.refusedShown, 20u) << "the engine gets the lines the log names";
    EXPECT_EQ(m_receiver.refusedTotal, 46);
    for (const std::string& line : Texts{
             "Manifest line 1 refused: control character 0x01 at column 6",
             "Manifest line 16 refused: cannot download gopher://" + std::string(291, 'a') + "... (" +
                 std::to_string(longUrl.size()) + " bytes): only http and https addresses are used",
             "Manifest line 20 refused: cannot download ftp://h/g",
             "26 more refused manifest lines were not logged",
             "Saving available version <\\xFF1.2> for <MOTOR,blocko>",
         })
        EXPECT_EQ(Occurrences(log, line), 1u) << line << "\n" << log;
    EXPECT_EQ(log.find("(null)"), std::string::npos) << log;
}

}  // namespace
