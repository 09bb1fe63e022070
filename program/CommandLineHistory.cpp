#include "program/CommandLineHistory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/FailureSentences.h"
#include "app/HistorySourceText.h"
#include "app/HistoryTime.h"
#include "app/ShownSerialNumber.h"
#include "app/ShownText.h"
#include "app/SingleInstanceLock.h"
#include "app/UpdateSummaryText.h"
#include "app/UserFolders.h"
#include "program/JsonText.h"
#include "store/UpdateHistoryCsv.h"

namespace {

std::string AsJson(const UpdateHistoryRow& stored) {
    const UpdateHistoryRow row = ShownHistoryRow(stored);
    return JsonObjectText()
        .Text("started", row.startedUtc)
        .Text("ended", row.endedUtc)
        .Text("serial_number", row.serialNumber)
        .Text("device", row.deviceType)
        .Number("port", row.port)
        .Text("version_before", row.versionBefore)
        .Text("version_after", row.versionAfter)
        .Text("source", row.source)
        .Text("sha256", row.sha256)
        .Text("result", row.result)
        .Text("reason", row.reason)
        .Text("port_path", row.portPath)
        .Close();
}

// What a person reads in one line: the row's columns.
std::vector<std::string> Cells(const UpdateHistoryRow& stored) {
    const UpdateHistoryRow row = ShownHistoryRow(stored);
    wxString result = ShownStoreText(row.result);
    if (!row.reason.empty()) result += ": " + OneLine(ShownStoreText(row.reason));
    return {LocalTimeText(row.startedUtc),
            ShownSerialNumber(stored.serialNumber).utf8_string(),
            row.portPath.empty() ? "?" : row.portPath,
            HistoryDeviceName(row.deviceType, row.port),
            (row.versionBefore.empty() ? "?" : row.versionBefore) + " -> " +
                (row.versionAfter.empty() ? "?" : row.versionAfter),
            HistorySourceText(row.source).utf8_string(), result.utf8_string()};
}

size_t Width(const std::string& utf8) {
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void PrintLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (i + 1 < cells.size()) line += std::string(widths[i] - Width(cells[i]) + 2, ' ');
    }
    std::printf("%s\n", line.c_str());
}

// Aligned columns under a heading: the widths come from a first reading of the rows, so
// only they are held, not the rows.
int PrintText(StoredHistory& history, int limit) {
    const std::vector<std::string> heading = {_("Date").utf8_string(), _("Serial Number").utf8_string(),
                                              _("USB Port").utf8_string(),
                                              _("Device").utf8_string(), _("Version").utf8_string(),
                                              _("Source").utf8_string(), _("Result").utf8_string()};
    std::vector<size_t> widths;
    for (const std::string& title : heading) widths.push_back(Width(title));
    bool any = false;
    const bool measured = history.ForEachRow(
        [&](const UpdateHistoryRow& row) {
            const std::vector<std::string> cells = Cells(row);
            for (size_t i = 0; i < cells.size(); ++i) widths[i] = std::max(widths[i], Width(cells[i]));
            any = true;
        },
        limit);
    if (!measured) return EXIT_UPDATE_FAILED;
    if (!any) {
        std::printf("%s\n", _("No updates have been recorded yet.").utf8_string().c_str());
        return EXIT_OK;
    }
    PrintLine(heading, widths);
    const bool printed =
        history.ForEachRow([&](const UpdateHistoryRow& row) { PrintLine(Cells(row), widths); }, limit);
    return printed ? EXIT_OK : EXIT_UPDATE_FAILED;
}

}  // namespace

HistoryFormat HistoryFormatOf(const CommandLineRequest& request) {
    return request.json ? HistoryFormat::Json : request.csv ? HistoryFormat::Csv : HistoryFormat::Text;
}

std::string HistoryDeviceName(const std::string& deviceType, int port) {
    // Type 0 means the stored name is not in the catalog. The name is then shown as stored, with
    // the port number added when there is one: "X" on port 4 becomes "X 4".
    const int type = GetDeviceType(deviceType);
    // The history keeps English; the name is in the user's words.
    if (type != 0) return StepDeviceName(type, port).utf8_string();
    return port > 0 ? deviceType + " " + std::to_string(port) : deviceType;
}

bool StoredHistory::Open() {
    const std::string folder = DataDirectory();
    EnsureDirectoryExists(folder);
    m_path = folder + "/Firmware.db";
    m_noCopyRunning = !SingleInstanceLock(InstanceLockFolder()).HeldByAnyCopy();
    // Only a history that cannot be read has every page of the file checked: a damaged file
    // is then set aside as at any start, and the fresh one has no history yet.
    const int opened = m_store.Open(m_path, &m_reports, StoreCheck::Later);
    int64_t newest = 0, count = 0;
    int read = opened == STORE_OK ? m_store.CountHistory(newest, count) : opened;
    if (read == STORE_NONE && opened == STORE_OK && m_store.CheckIntegrity()) read = m_store.CountHistory(newest, count);
    return read == STORE_OK || Failed();
}

bool StoredHistory::ForEachRow(const std::function<void(const UpdateHistoryRow&)>& each, int limit,
                               FirmwareStore::HistoryOrder order) {
    const int read = m_store.ForEachHistoryRow(
        [&](const UpdateHistoryRow& row) {
            if (!m_noCopyRunning || row.result != kHistoryRunning) return each(row);
            UpdateHistoryRow interrupted = row;
            TakeRunningAsInterrupted(interrupted);
            each(interrupted);
        },
        limit, order);
    return read == STORE_OK || Failed();
}

bool StoredHistory::ReadRobotsSeen(std::vector<RobotSeen>& seen) {
    return m_store.ReadRobotsSeen(seen) == STORE_OK || Failed();
}

bool StoredHistory::Failed() {
    m_failure = MadeSentence(wxTRANSLATE("The update history in %s cannot be read."), m_path);
    std::fprintf(stderr, "%s\n", ShownText(wxString::FromUTF8(m_failure)).utf8_string().c_str());
    return false;
}

int HistoryUnreadable(HistoryFormat format, const StoredHistory& history) {
    // A script reads the English sentence, as it reads the history's English words.
    if (format == HistoryFormat::Json)
        std::printf("%s\n",
                    JsonObjectText().Text("error", history.Failure()).Number("code", EXIT_UPDATE_FAILED).Close().c_str());
    return EXIT_UPDATE_FAILED;
}

int PrintHistory(HistoryFormat format, int limit) {
    StoredHistory history;
    if (!history.Open()) return HistoryUnreadable(format, history);
    if (format == HistoryFormat::Text) return PrintText(history, limit);
    bool read;
    if (format == HistoryFormat::Json) {
        JsonArrayOut array(stdout);
        read = history.ForEachRow([&](const UpdateHistoryRow& row) { array.Element(AsJson(row)); }, limit);
        if (!read && array.Empty()) return HistoryUnreadable(format, history);
        // Rows already written stay a valid array; the exit code tells the rest was lost.
        array.Close();
    } else {
        std::fputs(UpdateHistoryCsvHeader().c_str(), stdout);
        read = history.ForEachRow(
            [&](const UpdateHistoryRow& row) { std::fputs(UpdateHistoryCsvLine(row).c_str(), stdout); }, limit);
    }
    return read ? EXIT_OK : EXIT_UPDATE_FAILED;
}
