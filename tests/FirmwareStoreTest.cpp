#include "store/FirmwareStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/FirmwareStoreReports.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/StoredImages.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;

class RecordedStoreReports : public FirmwareStoreReports {
public:
    void StoreSetAside(const std::string&, const std::string& keptAs, const std::string& reason) override {
        std::lock_guard<std::mutex> hold(m_lock);
        setAside.push_back(keptAs + " | " + reason);
    }
    void StoreCannotSave(const std::string& reason, const std::string& folder) override {
        std::lock_guard<std::mutex> hold(m_lock);
        cannotSave.push_back(reason + " | " + folder);
    }
    void StoreReopened(const std::string& path) override {
        std::lock_guard<std::mutex> hold(m_lock);
        reopened.push_back(path);
    }
    std::vector<std::string> setAside;
    std::vector<std::string> cannotSave;
    std::vector<std::string> reopened;

private:
    std::mutex m_lock;
};

// A connection of another program to the same file.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK); }
    // Closing rolls back a transaction still open, which is how the busy test lets go of its
    // exclusive lock.
    ~OtherConnection() { sqlite3_close(m_db); }
    // Takes several statements at once, separated by semicolons, and stops at the first that
    // fails. A transaction begun here stays open after the call, so locks last until a later
    // COMMIT or the close.
    void Run(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* m_db = nullptr;
};

class FirmwareStoreTest : public testing::Test {
protected:
    std::string Path() const { return m_folders.Root() + "/Firmware.db"; }

    // Runs SQL on the file directly, as another program would see it.
    void Sql(const std::string& sql) { OtherConnection(Path()).Run(sql); }

    // Counts through its own connection, so it sees committed rows only. The condition is pasted
    // into the SQL as it stands; "1" counts all rows. A query that cannot be prepared or stepped
    // gives -1, which no expected count equals.
    int CountRows(const std::string& where) {
        sqlite3* db = nullptr;
        sqlite3_open(Path().c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM files WHERE " + where).c_str(), -1, &stmt, nullptr);
        const int count = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return count;
    }

    // Stores an image and checks that the program's own queries find it again.
    static void ExpectStoresAndReadsBack(FirmwareStore& store) {
        ASSERT_TRUE(Store(store, "BRAIN", "2.00", "blocko", "image").Ok());
        std::string version;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(store.GetLatestFirmware("BRAIN", &version, bytes), STORE_OK);
        EXPECT_EQ(version, "2.00");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "image");
    }

    TestFolders m_folders;
    // Outlives the stores the tests declare, so the pointer given to Open stays valid until they
    // close.
    RecordedStoreReports m_reports;
};

TEST_F(FirmwareStoreTest, NewFileGetsTableAndCurrentSchema) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path(), &m_reports), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    std::string version;
    // An empty table and a store that could not be made both answer STORE_NONE; the two empty
    // report lists below tell them apart.
    EXPECT_EQ(store.GetLatestVersion("BRAIN", version), STORE_NONE);
    EXPECT_TRUE(m_reports.setAside.empty());
    EXPECT_TRUE(m_reports.cannotSave.empty());
}

// Another program reading the file at the moment the schema is written must delay the
// first start, not leave the store unusable for the whole run.
TEST_F(FirmwareStoreTest, OpeningOffTheWindowThreadWaitsForAReaderToLetGo) {
    // Leaves a file at schema 0 with no files table, so opening it has a schema to write and needs
    // the write lock.
    Sql("CREATE TABLE other (x)");
    OtherConnection reader(Path());
    // BEGIN alone takes no lock; the SELECT takes the shared one, and the open transaction holds
    // it until COMMIT. Meanwhile a writer cannot commit to a file in rollback journal mode.
    reader.Run("BEGIN; SELECT * FROM other;");
    std::thread release([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.Run("COMMIT");
    });
    FirmwareStore store;
    int opened = -1;
    // The test's own thread counts as the window's, where a busy file is given up on soon. Opening
    // on another thread gets the longer wait, which must outlast the 300 ms the reader holds on.
    std::thread([&] { opened = store.Open(Path()); }).join();
    release.join();
    EXPECT_EQ(opened, STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
}

// A store held by another program answers "busy" on the window's thread after a moment,
// even while another thread of the program waits for the same file; nothing is taken for
// damage, and once the file is free every row is there.
TEST_F(FirmwareStoreTest, LockedFileAnswersBusyOnTheWindowThreadAndIsUsedOnceFree) {
    {
        FirmwareStore first;
        ASSERT_EQ(first.Open(Path()), STORE_OK);
        ASSERT_TRUE(Store(first, "MOTOR", "7", "blocko", "m").Ok());
    }
    auto other = std::make_unique<OtherConnection>(Path());
    other->Run("BEGIN EXCLUSIVE");

    // What SQLite may wait for the file is what is left of the limit the operation began.
    FakeClock clock;
    FirmwareStore store(clock);
    EXPECT_EQ(store.Open(Path(), &m_reports), STORE_BUSY);
    std::string version;
    EXPECT_EQ(store.GetLatestVersion("MOTOR", version), STORE_BUSY);
    EXPECT_EQ(clock.Limits(kWindowStoreWaitMs), 2);
    EXPECT_EQ(clock.Limits(kStoreBusyTimeoutMs), 0) << "the window's thread waits only its own short limit";

    Error stored(ErrorCode::StoreFailed, "not tried yet");  // read only once the thread is joined
    std::thread downloader([&] { stored = Store(store, "MOTOR", "8", "blocko", "n"); });
    EXPECT_TRUE(WaitUntil([&] { return clock.Limits(kStoreBusyTimeoutMs) == 1; }, 10s))
        << "the thread now waits for the file";
    EXPECT_EQ(store.GetLatestVersion("MOTOR", version), STORE_BUSY);
    EXPECT_EQ(clock.Limits(kWindowStoreWaitMs), 3);
    EXPECT_EQ(clock.Limits(kStoreBusyTimeoutMs), 1);

    other.reset();
    downloader.join();
    EXPECT_TRUE(stored.Ok()) << stored.Text();
    ASSERT_EQ(store.GetLatestVersion("MOTOR", version), STORE_OK);
    EXPECT_EQ(version, "8");
    EXPECT_EQ(CountRows("device_type = 'MOTOR'"), 2);
    EXPECT_TRUE(m_reports.setAside.empty());
    EXPECT_TRUE(m_reports.cannotSave.empty());
    EXPECT_TRUE(DamagedCopiesOf(Path()).empty());
}

// One operation holds the store's lock while SQLite waits for another program's lock: a second
// operation waits for the store's lock to its thread's limit, and gives up only once the limit
// has passed; freed before then, it goes ahead at once.
TEST_F(FirmwareStoreTest, AnOperationWaitsForTheStoresLockToItsThreadsLimit) {
    FakeClock clock;
    FirmwareStore store(clock);
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    ASSERT_TRUE(Store(store, "MOTOR", "7", "blocko", "m").Ok());
    // What each store of a downloader gave, by its error's code: -1 until it returned.
    const int done = static_cast<int>(ErrorCode::None), busy = static_cast<int>(ErrorCode::StoreLocked);
    clock.Hold(kStoreBusyTimeoutMs);
    clock.Hold(kWindowStoreWaitMs);
    const auto storeTwice = [&](std::atomic<int> (&stored)[2]) {
        std::vector<std::thread> downloaders;
        for (int i = 0; i < 2; ++i)
            downloaders.emplace_back([&, i] {
                stored[i] = static_cast<int>(Store(store, "MOTOR", i ? "9" : "8", "blocko", i ? "9" : "8").Code());
            });
        // One of them holds the store's lock, waiting for the file; the other waits for the lock.
        EXPECT_TRUE(WaitUntil([&] { return clock.Waiting(kStoreBusyTimeoutMs) == 1; }, 10s));
        return downloaders;
    };
    const auto results = [](std::atomic<int> (&stored)[2]) {
        std::multiset<int> both{stored[0].load(), stored[1].load()};
        return both;
    };

    auto other = std::make_unique<OtherConnection>(Path());
    other->Run("BEGIN EXCLUSIVE");
    std::atomic<int> given[2] = {-1, -1};
    std::vector<std::thread> downloaders = storeTwice(given);
    EXPECT_EQ(results(given), (std::multiset<int>{-1, -1})) << "nobody gave up before the limit";
    EXPECT_EQ(clock.Elapsed(), 0ms);
    clock.Pass(kStoreBusyTimeoutMs);
    ASSERT_TRUE(WaitUntil([&] { return given[0] == busy || given[1] == busy; }, 10s));
    EXPECT_EQ(clock.Elapsed(), 5000ms) << "given up once its limit had passed";

    // The window's thread gives up sooner, at its own limit.
    std::thread window([&] {
        WaitUntil([&] { return clock.Waiting(kWindowStoreWaitMs) == 1; }, 10s);
        clock.Pass(kWindowStoreWaitMs);
    });
    std::string version;
    EXPECT_EQ(store.GetLatestVersion("MOTOR", version), STORE_BUSY);
    window.join();
    EXPECT_EQ(clock.Elapsed(), 5250ms) << "a quarter of a second more";

    other.reset();
    for (std::thread& downloader : downloaders) downloader.join();
    EXPECT_EQ(results(given), (std::multiset<int>{done, busy}));

    // Freed before the limit: the waiting operation goes ahead without it.
    other = std::make_unique<OtherConnection>(Path());
    other->Run("BEGIN EXCLUSIVE");
    std::atomic<int> freed[2] = {-1, -1};
    downloaders = storeTwice(freed);
    other.reset();
    for (std::thread& downloader : downloaders) downloader.join();
    EXPECT_EQ(results(freed), (std::multiset<int>{done, done}));
    EXPECT_EQ(clock.Elapsed(), 5250ms) << "no limit ran out";
}

TEST_F(FirmwareStoreTest, Schema100GainsEnvironmentAndRowsBecomeBlocko) {
    // The latest row comes first and the older one after it, so a read that went by row order
    // instead of the latest flag would give version 6.
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER);"
        "INSERT INTO files VALUES ('MOTOR', '7', x'0102', 1);"
        "INSERT INTO files VALUES ('MOTOR', '6', x'01', 0);"
        "PRAGMA user_version = 100;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    EXPECT_EQ(CountRows("environment = 'blocko'"), 2);

    std::string version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", &version, bytes), STORE_OK);
    EXPECT_EQ(version, "7");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
}

// A store of the schema before signed lists keeps its images, which count as from no signed
// list, and then keeps a signed list and the key of each image.
TEST_F(FirmwareStoreTest, Schema104GainsSignedListsAndKeepsItsImages) {
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, environment TEXT);"
        "INSERT INTO files VALUES ('MOTOR', '7', x'0102', 1, 'blocko');"
        "PRAGMA user_version = 104;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
    std::string version, signedBy = "?";
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", "blocko", &version, bytes, &signedBy), STORE_OK);
    EXPECT_EQ(version, "7");
    EXPECT_EQ(signedBy, "");

    SignedList list;
    EXPECT_EQ(store.ReadSignedList("1EA7855424873CFE", list), STORE_NONE);
    for (const long long signedAt : {100LL, 200LL})
        ASSERT_EQ(store.KeepSignedList({"1EA7855424873CFE", signedAt, {'l', 0, 'x'}, "signature"}), STORE_OK);
    ASSERT_EQ(store.ReadSignedList("1EA7855424873CFE", list), STORE_OK);
    EXPECT_EQ(list.signedAt, 200) << "the one before is replaced";
    EXPECT_EQ(list.list, (std::vector<uint8_t>{'l', 0, 'x'}));
    EXPECT_EQ(list.signature, "signature");

    // The same bytes stored again from a signed list take its key, as they take the version.
    const uint8_t same[] = {1, 2};
    ASSERT_TRUE(store.StoreFirmware("MOTOR", "8", "blocko", same, 2, "1EA7855424873CFE").Ok());
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", "blocko", &version, bytes, &signedBy), STORE_OK);
    EXPECT_EQ(signedBy, "1EA7855424873CFE");
    EXPECT_EQ(CountRows("1"), 1);
}

// A file of the schema as it was before images named their origin gains the column; its rows,
// and rows a program of that layout still writes into the file, come from nowhere known.
TEST_F(FirmwareStoreTest, StoreWithoutOriginsGainsThemAndKeepsItsImages) {
    Sql("CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER, environment TEXT, "
        "signed_by TEXT DEFAULT '');"
        "INSERT INTO files VALUES ('MOTOR', '7', x'0102', 1, 'blocko', '');"
        "PRAGMA user_version = 105;");
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    std::string version, origin = "?";
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", "blocko", &version, bytes, nullptr, &origin), STORE_OK);
    EXPECT_EQ(version, "7");
    EXPECT_EQ(origin, "");

    const uint8_t image[] = {3};
    ASSERT_TRUE(store.StoreFirmware("BRAIN", "1.22", "blocko", image, 1, "", "folder /media/stick/oktu").Ok());
    ASSERT_EQ(store.GetLatestFirmware("BRAIN", "blocko", &version, bytes, nullptr, &origin), STORE_OK);
    EXPECT_EQ(origin, "folder /media/stick/oktu");

    Sql("UPDATE files SET latest = 0 WHERE device_type = 'BRAIN';"
        "INSERT INTO files (device_type, version, data, latest, environment, signed_by) "
        "VALUES ('BRAIN', '1.23', x'04', 1, 'blocko', '');");
    ASSERT_EQ(store.GetLatestFirmware("BRAIN", "blocko", &version, bytes, nullptr, &origin), STORE_OK);
    EXPECT_EQ(version, "1.23");
    EXPECT_EQ(origin, "") << "the older program's row names no origin";
}

TEST_F(FirmwareStoreTest, NewerSchemasAreLeftAlone) {
    for (int schema : {kFirmwareSchemaVersion + 1, kFirmwareSchemaVersion + 2}) {
        SCOPED_TRACE(schema);
        Sql("DROP TABLE IF EXISTS files; CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, "
            "latest INTEGER, environment TEXT, signed_by TEXT, origin TEXT, extra TEXT); PRAGMA user_version = " +
            std::to_string(schema) + ";");
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path()), STORE_OK);
        EXPECT_EQ(store.GetUserVersion(), schema);
        ExpectStoresAndReadsBack(store);
    }
}

// A newer program's file without the columns this one needs is not this program's to
// replace: it stays as it is, and the user learns that nothing can be saved.
TEST_F(FirmwareStoreTest, NewerSchemaWithoutNeededColumnsIsKeptAndCannotSave) {
    Sql("CREATE TABLE files (device_type TEXT, release TEXT, data BLOB, latest INTEGER, environment TEXT);"
        "PRAGMA user_version = " + std::to_string(kFirmwareSchemaVersion + 1) + ";");
    const std::string before = ReadFile(Path());
    FirmwareStore store;
    EXPECT_EQ(store.Open(Path(), &m_reports), STORE_NONE);
    EXPECT_TRUE(Store(store, "BRAIN", "1", "blocko", "x").Failed());
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_TRUE(DamagedCopiesOf(Path()).empty());
    ASSERT_EQ(m_reports.cannotSave.size(), 1u);
    EXPECT_NE(m_reports.cannotSave[0].find("newer version"), std::string::npos) << m_reports.cannotSave[0];
}

// Fills the file with a store whose pages then get overwritten in the middle.
void MakeMalformedStore(const std::string& path) {
    {
        FirmwareStore store;
        ASSERT_EQ(store.Open(path), STORE_OK);
        const std::string image(3000, 'i');
        // One type each: the store keeps few versions of one type, and an image only once.
        for (int n = 0; n < 12; ++n)
            ASSERT_TRUE(store.StoreFirmware("TYPE" + std::to_string(n), "1", "blocko",
                                            reinterpret_cast<const uint8_t*>(image.data()), image.size()).Ok());
    }
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 5u * 4096);
    for (size_t at = 4096; at < 4u * 4096; ++at) bytes[at] = static_cast<char>(0xA5 ^ at);
    WriteFile(path, bytes);
}

TEST_F(FirmwareStoreTest, DamagedFilesAreKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::string sql;       // run on the file before the store opens it
        std::string contents;  // or the file's bytes
    };
    // A case gives SQL or contents, not both; with neither, the malformed store is built. The
    // schema number matters: a missing environment column is damage at 101, while at 100 it is
    // expected and gets added.
    const Case cases[] = {
        {"no database at all", "", std::string(5000, 'x')},
        {"misnamed column at 100",
         "CREATE TABLE files (device_type TEXT, versoin TEXT, data BLOB, latest INTEGER);"
         "INSERT INTO files VALUES ('BRAIN', '1.0', x'01', 1); PRAGMA user_version = 100;",
         ""},
        {"no files table at 100", "CREATE TABLE other (x); PRAGMA user_version = 100;", ""},
        {"no files table at 101", "CREATE TABLE other (x); PRAGMA user_version = 101;", ""},
        {"no environment column at 101",
         "CREATE TABLE files (device_type TEXT, version TEXT, data BLOB, latest INTEGER); PRAGMA user_version = 101;",
         ""},
        {"wrong files table at 0", "CREATE TABLE files (name TEXT);", ""},
        {"malformed pages", "", ""},
    };
    // Checked when opened, or opened with the header and schema checked and every page later:
    // either way the file ends up aside, told once, and replaced.
    for (const Case& c : cases) {
        for (const StoreCheck check : {StoreCheck::AtOpen, StoreCheck::Later}) {
            SCOPED_TRACE(std::string(c.name) + (check == StoreCheck::Later ? ", checked later" : ", checked at open"));
            // Clears the whole folder, since a copy set aside in the previous round would be
            // counted in this one.
            std::filesystem::remove_all(m_folders.Root());
            std::filesystem::create_directories(m_folders.Root());
            RecordedStoreReports reports;
            if (!c.sql.empty()) Sql(c.sql);
            if (!c.contents.empty()) WriteFile(Path(), c.contents);
            if (c.sql.empty() && c.contents.empty()) MakeMalformedStore(Path());
            const std::string damaged = ReadFile(Path());

            FirmwareStore store;
            ASSERT_EQ(store.Open(Path(), &reports, check), STORE_OK);
            if (check == StoreCheck::Later) {
                const bool pagesOnly = std::string(c.name) == "malformed pages";
                EXPECT_EQ(DamagedCopiesOf(Path()).size(), pagesOnly ? 0u : 1u) << "only the pages wait for the check";
                // True means damage was found and the file replaced. For malformed pages, Open
                // leaves 0 copies, the first check answers true and the second false; in the other
                // cases Open has already made 1 copy, and both checks answer false.
                EXPECT_EQ(store.CheckIntegrity(), pagesOnly);
                EXPECT_FALSE(store.CheckIntegrity()) << "the new file is sound";
            }
            const std::vector<std::string> copies = DamagedCopiesOf(Path());
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(ReadFile(copies[0]), damaged);
            ASSERT_EQ(reports.setAside.size(), 1u);
            // Searching backwards from position 0 can match at the start only, so this tests that
            // the report begins with the copy's path.
            EXPECT_EQ(reports.setAside[0].rfind(copies[0] + " | ", 0), 0u) << reports.setAside[0];
            EXPECT_TRUE(reports.cannotSave.empty());
            EXPECT_EQ(store.GetUserVersion(), kFirmwareSchemaVersion);
            ExpectStoresAndReadsBack(store);
        }
    }
}

TEST_F(FirmwareStoreTest, LatestRowIsTheLastStoredPerTypeAndEnvironment) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    EXPECT_TRUE(Store(store, "BRAIN", "1.20", "blocko", "old").Ok());
    EXPECT_TRUE(Store(store, "BRAIN", "1.21", "blocko", "new").Ok());
    EXPECT_TRUE(Store(store, "BRAIN", "1.21", "blocko", "again").Ok());
    EXPECT_EQ(CountRows("device_type = 'BRAIN'"), 3);
    EXPECT_EQ(CountRows("device_type = 'BRAIN' AND latest = 1"), 1);

    std::string version;
    std::vector<uint8_t> bytes;
    ASSERT_EQ(store.GetLatestFirmware("BRAIN", &version, bytes), STORE_OK);
    EXPECT_EQ(version, "1.21");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "again");

    EXPECT_EQ(store.GetLatestVersion("BRAIN", "scriba", version), STORE_NONE);
    store.SetEnvironment("scriba");
    EXPECT_EQ(store.GetLatestFirmware("BRAIN", nullptr, bytes), STORE_NONE);
    EXPECT_TRUE(Store(store, "BRAIN", "9.00", "scriba", "s").Ok());
    ASSERT_EQ(store.GetLatestVersion("BRAIN", version), STORE_OK);
    EXPECT_EQ(version, "9.00");
    ASSERT_EQ(store.GetLatestVersion("BRAIN", "blocko", version), STORE_OK);
    EXPECT_EQ(version, "1.21");
}

TEST_F(FirmwareStoreTest, ZeroLengthImageReadsBackEmpty) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    ASSERT_TRUE(store.StoreFirmware("MOTOR", "3", "blocko", nullptr, 0).Ok());
    std::vector<uint8_t> bytes{9};
    ASSERT_EQ(store.GetLatestFirmware("MOTOR", nullptr, bytes), STORE_OK);
    EXPECT_TRUE(bytes.empty());
}

// A store that fails, or whose row would not read back as written, changes nothing, and
// the user hears of it once however often it happens.
TEST_F(FirmwareStoreTest, FailedStoreChangesNothingAndIsToldOnce) {
    struct Case {
        const char* name;
        const char* trigger;
        const char* reason;
    };
    const Case cases[] = {
        {"insert refused", "BEFORE INSERT ON files BEGIN SELECT RAISE(ABORT, 'disk trouble'); END", "disk trouble"},
        {"row changed behind the store",
         "AFTER INSERT ON files BEGIN UPDATE files SET data = x'00' WHERE rowid = new.rowid; END",
         "did not read back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path());
        RecordedStoreReports reports;
        FirmwareStore store;
        ASSERT_EQ(store.Open(Path(), &reports), STORE_OK);
        ASSERT_TRUE(Store(store, "MOTOR", "5", "blocko", "five").Ok());
        Sql(std::string("CREATE TRIGGER refuse ") + c.trigger + ";");

        EXPECT_EQ(Store(store, "MOTOR", "6", "blocko", "six").Code(), ErrorCode::StoreFailed);
        EXPECT_EQ(Store(store, "MOTOR", "7", "blocko", "seven").Code(), ErrorCode::StoreFailed);
        std::string version;
        ASSERT_EQ(store.GetLatestVersion("MOTOR", version), STORE_OK);
        EXPECT_EQ(version, "5");
        EXPECT_EQ(CountRows("latest = 1"), 1);
        EXPECT_EQ(CountRows("1"), 1);
        ASSERT_EQ(reports.cannotSave.size(), 1u);
        EXPECT_NE(reports.cannotSave[0].find(c.reason), std::string::npos) << reports.cannotSave[0];
        EXPECT_NE(reports.cannotSave[0].find(" | " + m_folders.Root()), std::string::npos) << reports.cannotSave[0];
    }
}

TEST_F(FirmwareStoreTest, StoreThatCannotBeMadeFindsNothingAndIsToldOnce) {
    struct Case {
        const char* name;
        std::string path;
        bool folderInPlace;
    };
    const Case cases[] = {
        {"missing folder", m_folders.Root() + "/missing-folder/Firmware.db", false},
        {"a folder in its place", Path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderInPlace) std::filesystem::create_directories(c.path);
        RecordedStoreReports reports;
        FirmwareStore store;
        EXPECT_EQ(store.Open(c.path, &reports), STORE_NONE);
        std::string version;
        std::vector<uint8_t> bytes;
        EXPECT_EQ(store.GetLatestVersion("BRAIN", version), STORE_NONE);
        EXPECT_EQ(store.GetLatestFirmware("BRAIN", &version, bytes), STORE_NONE);
        EXPECT_TRUE(Store(store, "BRAIN", "1", "blocko", "x").Failed());
        EXPECT_TRUE(Store(store, "BRAIN", "2", "blocko", "y").Failed());
        EXPECT_EQ(store.GetUserVersion(), 0);
        ASSERT_EQ(reports.cannotSave.size(), 1u);
        const std::string folder = std::filesystem::path(c.path).parent_path().string();
        EXPECT_NE(reports.cannotSave[0].find(" | " + folder), std::string::npos) << reports.cannotSave[0];
        EXPECT_TRUE(reports.setAside.empty());
        EXPECT_EQ(std::filesystem::is_directory(c.path), c.folderInPlace);
    }
}

// Every read made while another thread stores must see a latest row: a reader never runs
// inside the writer's transaction, between its two statements.
TEST_F(FirmwareStoreTest, ReadersBesideAWriterAlwaysFindALatestRow) {
    FirmwareStore store;
    ASSERT_EQ(store.Open(Path()), STORE_OK);
    ASSERT_TRUE(Store(store, "BRAIN", "0", "blocko", "image 0").Ok());

    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, misses{0};
    std::vector<std::thread> readers;
    for (int n = 0; n < 3; ++n)
        readers.emplace_back([&, n] {
            std::string version;
            std::vector<uint8_t> bytes;
            while (writing) {
                const int found = n == 0 ? store.GetLatestFirmware("BRAIN", &version, bytes)
                                          : store.GetLatestVersion("BRAIN", "blocko", version);
                ++reads;
                if (found != STORE_OK) ++misses;
            }
        });
    std::thread writer([&] {
        for (int n = 1; n <= 150; ++n)
            EXPECT_TRUE(Store(store, "BRAIN", std::to_string(n).c_str(), "blocko", "image").Ok());
        writing = false;
    });
    writer.join();
    for (std::thread& reader : readers) reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(CountRows("latest = 1"), 1);
}

}  // namespace
