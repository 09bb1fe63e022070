#include "gui/FactoryMenu.h"

#include <array>
#include <utility>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/OKTUAppEngine.h"
#include "app/Settings.h"
#include "app/SupportCode.h"

namespace {

// Both texts stay in English here, since wxTRANSLATE only marks them for the catalogue.
// Translation happens at each use through wxGetTranslation, so BuildFactoryMenu looks for the menu
// under the same translated title it was appended with.
const char kFactoryTitle[] = wxTRANSLATE("Factory");
const char kFactoryCommandBusyText[] =
    wxTRANSLATE("The Robot Brain is busy with another task, so the command was not sent.\n"
                "Wait until it has finished, then try again.");

// Allocated once, in menu order, so the menu can be removed and rebuilt with the same
// identifiers for the whole run.
struct FactoryMenuIds {
    int logCommunications = wxWindow::NewControlId();
    int forceJoystick = wxWindow::NewControlId();
    std::array<int, kPortCount> ports = NewIds();
    int programIdNumber = wxWindow::NewControlId();
    int eraseCatalog = wxWindow::NewControlId();
    int eraseEeprom = wxWindow::NewControlId();
    int writeDefaultEeprom = wxWindow::NewControlId();

    // Reserves one identifier per port. Slot 0 belongs to port 1, so readers of the array index it
    // with port - 1.
    static std::array<int, kPortCount> NewIds() {
        std::array<int, kPortCount> ids{};
        for (int& id : ids) id = wxWindow::NewControlId();
        return ids;
    }
};

// The identifiers are taken on the first call, not during static initialisation, and later calls
// return the same set. That is what keeps handlers bound once in step with a menu built again
// later.
const FactoryMenuIds& Ids() {
    static const FactoryMenuIds ids;
    return ids;
}

}  // namespace

// Its identifiers never change, so the commands are routed once.
FactoryMenu::FactoryMenu(wxFrame& frame, wxMenuBar& menuBar, std::function<OKTUAppEngine&()> engine)
    : m_frame(frame), m_menuBar(menuBar), m_engine(std::move(engine)) {
    const FactoryMenuIds& ids = Ids();
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnLogCommDataMenu, this, ids.logCommunications);
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnForceJoystickPresent, this, ids.forceJoystick);
    for (int id : ids.ports) m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnForceI2CPortUpdate, this, id);
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnSetBrainSerialNumber, this, ids.programIdNumber);
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnEraseCatalog, this, ids.eraseCatalog);
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnEraseEeprom, this, ids.eraseEeprom);
    m_frame.Bind(wxEVT_MENU, &FactoryMenu::OnWriteDefaultEeprom, this, ids.writeDefaultEeprom);
    BuildFactoryMenu();
}

void FactoryMenu::BuildFactoryMenu() {
    const int shown = m_menuBar.FindMenu(wxGetTranslation(kFactoryTitle));
    if (shown != wxNOT_FOUND) delete m_menuBar.Remove(static_cast<size_t>(shown));
    m_menu = nullptr;

    const std::string stored = Settings::ReadText(Settings::kSupportCode, "");
    const bool logCommData = Settings::ReadBool(Settings::kLogCommData, false);
    if (!SupportCodeUnlocks(stored)) return;

    const FactoryMenuIds& ids = Ids();
    m_menu = new wxMenu();
    m_menu->AppendCheckItem(ids.logCommunications, _("Log Communications"))->Check(logCommData);
    m_menu->AppendSeparator();
    m_menu->Append(ids.forceJoystick, _("Force Joystick Present"));
    wxMenu* ports = new wxMenu();
    for (int port = 1; port <= kPortCount; ++port)
        ports->Append(ids.ports[port - 1], wxString::Format(_("Port %d"), port));
    m_menu->AppendSubMenu(ports, _("Force Motor/Sensor Update"));
    m_menu->AppendSeparator();
    m_menu->Append(ids.programIdNumber, _("Program Brain ID Number"));
    m_menu->Append(ids.eraseCatalog, _("Erase Catalog Data"));
    m_menu->Append(ids.eraseEeprom, _("Erase Entire EEPROM"));
    m_menu->Append(ids.writeDefaultEeprom, _("Write Default EEPROM Config"));
    // "&Help" is the last menu, so the new one lands right after it.
    m_menuBar.Append(m_menu, wxGetTranslation(kFactoryTitle));
}

void FactoryMenu::OnLogCommDataMenu(wxCommandEvent& event) {
    const bool on = event.IsChecked();
    wxLogMessage("GUI: OnLogCommDataMenu: %d", on ? 1 : 0);
    m_engine().SetLogCommunications(on);
}

void FactoryMenu::OnForceJoystickPresent(wxCommandEvent&) {
    wxLogMessage("GUI: OnForceJoystickPresent");
    m_engine().SetDeviceStatus(CONTROLLER, 1, "0.00");
}

void FactoryMenu::OnForceI2CPortUpdate(wxCommandEvent& event) {
    wxLogMessage("GUI: OnForceI2CPortUpdate");
    const std::array<int, kPortCount>& ports = Ids().ports;
    for (int port = 1; port <= kPortCount; ++port)
        if (ports[port - 1] == event.GetId()) SayWhenBusy(m_engine().ForcePortUpdate(port));
}

void FactoryMenu::OnSetBrainSerialNumber(wxCommandEvent&) {
    wxLogMessage("GUI: OnSetBrainSerialNumber");
    ++m_lastIdNumber;
    const long number = wxGetNumberFromUser(_("Enter the new ID Number to program:"), wxEmptyString,
                                            _("Enter ID Number"), m_lastIdNumber, 0, 2147483647, nullptr);
    if (number < 0) return;
    SayWhenBusy(m_engine().SetBrainSerialNumber(static_cast<int>(number)));
    m_lastIdNumber = static_cast<int>(number);
}

void FactoryMenu::OnEraseCatalog(wxCommandEvent&) {
    wxLogMessage("GUI: OnEraseCatalog");
    SayWhenBusy(m_engine().EraseCatalog());
}

void FactoryMenu::OnEraseEeprom(wxCommandEvent&) {
    wxLogMessage("GUI: OnEraseEeprom");
    SayWhenBusy(m_engine().EraseEntireEeprom());
}

void FactoryMenu::OnWriteDefaultEeprom(wxCommandEvent&) {
    wxLogMessage("GUI: OnWriteDefaultEeprom");
    SayWhenBusy(m_engine().WriteDefaultEeprom());
}

void FactoryMenu::SayWhenBusy(const Error& workerAnswer) {
    if (workerAnswer.Code() != ErrorCode::WorkerBusy) return;
    wxLogMessage("GUI: the factory command was refused: the Robot Brain is busy");
    wxMessageBox(wxGetTranslation(kFactoryCommandBusyText), _("Robot Brain Busy"), wxOK | wxICON_INFORMATION, &m_frame);
}
