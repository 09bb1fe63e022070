// How long the history window takes to open on a long history: a store of 100,000 rows (or
// the count given), the window made, shown and drawn, then "By Robot" looked at. Run on an X
// display (bench/history.sh does, under Xvfb).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sqlite3.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "app/HistoryReader.h"
#include "gui/HistoryDialog.h"
#include "store/FirmwareStore.h"
#include "store/UpdateHistory.h"

namespace {

using Stopwatch = std::chrono::steady_clock;

double MillisecondsSince(Stopwatch::time_point start) {
    return std::chrono::duration<double, std::milli>(Stopwatch::now() - start).count();
}

void Pump() {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}

// Rows written in one transaction straight into the store's table: the store's own writes
// read every row back, which would make filling it the longest part.
bool Fill(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
        ") INSERT INTO history (started_utc, ended_utc, serial_number, device_type, port, version_before, "
        "version_after, source, sha256, result, reason) SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 1767225600 + i * 60, "
        "'unixepoch'), strftime('%Y-%m-%dT%H:%M:%SZ', 1767225600 + i * 60 + 30, 'unixepoch'), 'SN' || (i % 2000), "
        "CASE i % 3 WHEN 0 THEN 'BRAIN' WHEN 1 THEN 'CONTROLLER' ELSE 'MOTOR' END, CASE i % 3 WHEN 2 THEN 1 + i % 12 "
        "ELSE 0 END, '1.' || (i % 50), '1.' || (i % 50 + 1), 'web store 1.' || (i % 50 + 1), '', CASE WHEN i % 17 = 0 "
        "THEN 'failed' ELSE 'succeeded' END, '' FROM n";
    const bool filled = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return filled;
}

}  // namespace

// Outside the unnamed namespace: wxIMPLEMENT_APP gives it a wxGetApp of the same linkage, which
// would otherwise be an unused function of this file alone.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }

    int OnRun() override {
        const int rows = argc > 1 ? std::atoi(argv[1].c_str()) : 100000;
        char folder[] = "/tmp/oktu-history-bench-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        const std::string path = std::string(folder) + "/Firmware.db";
        FirmwareStore store;
        if (store.Open(path) != STORE_OK || !Fill(path, rows)) return 1;
        const std::string storeFolder = folder;
        HistoryReader history(store, storeFolder);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
        const auto start = Stopwatch::now();
        auto* dialog = new HistoryDialog(frame, history);
        dialog->Show();
        dialog->Update();
        Pump();
        const double opened = MillisecondsSince(start);
        const auto robotsStart = Stopwatch::now();
        dialog->Views()->SetSelection(1);
        Pump();
        const double robots = MillisecondsSince(robotsStart);
        std::printf("history window, %d rows: opened and drawn in %.0f ms, \"By Robot\" in %.0f ms\n", rows, opened,
                    robots);
        frame->Destroy();
        std::remove(path.c_str());
        std::remove(folder);
        return 0;
    }
};

wxIMPLEMENT_APP(BenchApp);
