#include "tests/demo/DemoWindow.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include <wx/stattext.h>
#include <wx/translation.h>

#include "comm/CDC.h"
#include "program/CommandLine.h"
#include "program/StationRobots.h"
#include "tests/demo/DemoMirror.h"
#include "tests/support/EventLoop.h"

namespace {

using namespace std::chrono_literals;

// Sets the mirror up before anything reads the environment.
const DfuFaults& WithMirror(const std::string& folder, const DfuFaults& faults) {
    const std::string mirror = folder + "/mirror";
    mkdir(mirror.c_str(), 0700);
    setenv("OKTU_MANIFEST_URL", WriteDemoMirror(mirror).c_str(), 1);
    // Handed back unchanged, so the setup can run inside the initializer of m_brain, the first
    // member.
    return faults;
}

// The brain row's status as the window words it in the language the demo runs in.
std::string UpdateAvailableText(const char* version) {
    return wxString::Format(wxGetTranslation("Update Available (%s)"), version).utf8_string();
}

}  // namespace

std::string StatusText(const DeviceRow& row) {
    wxString label = row.statusLabel->GetLabel();
    label.Replace("\n", " ");  // a long state wraps within its row
    return label.utf8_string();
}
std::string VersionText(const DeviceRow& row) { return row.versionLabel->GetLabel().utf8_string(); }

DemoWindow::DemoWindow(const std::string& folder, const DfuFaults& firstDfuFaults, const DemoBrainStory& story,
                       Clock& clock, const SerialTimeouts& linkTimeouts)
    : m_brain(WithMirror(folder, firstDfuFaults), story),
      m_frame(new OpenMainFrame(
          [&clock, linkTimeouts](BrainLinkReports& reports) {
              return std::make_unique<CDC>(reports, clock, linkTimeouts);
          },
          clock,
          std::make_shared<StationRobots>(
              [&clock, linkTimeouts](BrainLinkReports& reports) {
                  return std::make_unique<CDC>(reports, clock, linkTimeouts);
              },
              clock, CommandLineRequest{}))) {
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_frame) m_frame = nullptr;
        event.Skip();
    });
    m_frame->Show();
}

DemoWindow::~DemoWindow() {
    // Destroy() defers the deletion of a top-level window, so the events are pumped here, while
    // m_brain and this object still exist for the window's last work.
    if (m_frame) m_frame->Destroy();
    PumpEvents();
}

std::string DemoWindow::Start() {
    // The window's check after start-up reads the mirror; the scan after it shows the rows.
    if (!PumpUntil([&] { return m_frame->webChecksEnded > 0; }, 20s)) return "the web check did not end";
    // Counted only after the web check has ended: if 2 scans were shown by then, the wait is for a
    // third, and rows drawn earlier do not pass.
    const int scans = m_frame->scansShown;
    if (!PumpUntil([&] { return m_frame->scansShown > scans; }, 20s)) return "no scan followed the web check";
    if (m_frame->Engine().GetStoredVersion("BRAIN") != kDemoBrainVersion)
        return "the demo mirror's images did not reach the store";
    if (!PumpUntil([&] { return StatusText(m_frame->m_brainRow) == UpdateAvailableText(kDemoBrainVersion); }, 20s))
        return "the brain's row says " + StatusText(m_frame->m_brainRow);
    return "";
}

bool DemoWindow::AllUpToDate() {
    const std::string upToDate = wxGetTranslation("Up to Date").utf8_string();
    for (DeviceRow* row : m_frame->Rows())
        if (row != &m_frame->m_gyroSensorRow && StatusText(*row) != upToDate) return false;
    return true;
}
