// The update commands of the row buttons and of the "Update" menu: each becomes one or more
// queued updates in the engine.
#include "gui/MainFrame.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menuitem.h>
#include <wx/msgdlg.h>

#include <wx/filename.h>
#include <wx/utils.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "comm/FirmwareFileCheck.h"
#include "gui/UpdateDisplay.h"

namespace {

// Turns button and menu commands into upgrades queued in the engine. Each update or reinstall
// command ends in Queue, either through QueueFromStore with an empty path or with a file the user
// has picked and confirmed in ChooseFirmwareFile. Commands for a kind of port device become one
// queued upgrade per port: the row buttons take only the ports that need an update, the reinstall
// and file items take those present. The items for a single port find their port through the
// clicked item's identifier.
const char kDeviceFileTitle[] = wxTRANSLATE("Select a Firmware File...");
// wxTRANSLATE only marks these texts for the catalogue; the lookup happens at each use, through
// wxGetTranslation.
const char kDeviceFileFilter[] = wxTRANSLATE("Firmware Files (*.txt)|*.txt|All Files (*.*)|*.*");

// The port whose item carries the command's identifier; 0 when none does.
int PortOfItem(const std::array<wxMenuItem*, kPortCount>& items, int id) {
    // Ports count from 1 and the array from 0: an identifier found in items[2] gives port 3.
    for (int port = 1; port <= kPortCount; ++port)
        if (items[port - 1]->GetId() == id) return port;
    return 0;
}

// TRANSLATORS: the one device a firmware file goes to, e.g. "the Motor on port 3"; a language
// that needs no article (or one that depends on the device) may keep just "%s".
wxString TheDevice(const wxString& device) { return wxString::Format(_("the %s"), device); }

}  // namespace

std::vector<int> MainFrame::PresentPortsOrSayNone(int type) {
    const std::vector<int> ports = PresentPorts(m_rows.Picture(), type);
    if (ports.empty())
        wxMessageBox(_("No devices of this type are currently connected."), _("No Devices Found"),
                     wxOK | wxICON_WARNING, this);
    return ports;
}

void MainFrame::QueueFromStore(DeviceType type, int port) { m_updates->Queue(UPGRADE_FROM_STORE, type, "", port); }

wxString MainFrame::ChooseFirmwareFile(DeviceType type, const wxString& title, const wxString& filter,
                                       const wxString& target) {
    // The last folder a file came from, or the user's home: never the program's own folder.
    wxString folder = wxString::FromUTF8(Settings::ReadText(Settings::kLastFirmwareFolder, ""));
    if (folder.empty() || !wxFileName::DirExists(folder)) folder = wxGetHomeDir();
    wxFileDialog dialog(this, title, folder, "", filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return wxString();
    const wxFileName picked(dialog.GetPath());
    Settings::WriteText(Settings::kLastFirmwareFolder, picked.GetPath().utf8_string());

    // A file that is no firmware for the device is refused before the user is asked anything.
    const FirmwareFileVerdict verdict = JudgeFirmwareFile(type, picked.GetFullPath().utf8_string());
    if (!verdict.refusal.empty()) {
        wxLogWarning("Refused %s for the %s: %s %s", picked.GetFullPath(), GetDeviceDisplayName(type),
                     verdict.refusal, verdict.detail);
        wxString text = ShownText(wxString::FromUTF8(verdict.refusal));
        // TRANSLATORS: the technical reason a file was refused, on the line below the refusal.
        if (!verdict.detail.empty())
            text += "\n" + wxString::Format(_("Details: %s"), ShownText(wxString::FromUTF8(verdict.detail)));
        wxMessageBox(text, _("Update From File"), wxOK | wxICON_ERROR, this);
        return wxString();
    }

    // TRANSLATORS: %1$s is the file's name, %2$s its size, %3$s the device(s) it goes to.
    const wxString question = wxString::Format(_("Install %1$s (%2$s) on %3$s?"), picked.GetFullName(),
                                               wxFileName::GetHumanReadableSize(picked.GetSize(), "?", 0), target);
    wxMessageDialog confirm(this, question, _("Update From File"), wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION);
    confirm.SetYesNoLabels(_("Install"), wxID_CANCEL);
    if (confirm.ShowModal() != wxID_YES) return wxString();
    return picked.GetFullPath();
}

// Builds only the wording of the question; the caller queues the ports itself. The list must not
// be empty, or the text would name no port at all.
wxString MainFrame::TargetOfPorts(int type, const std::vector<int>& ports) {
    if (ports.size() == 1) return TheDevice(StepDeviceName(type, ports[0]));
    wxString list;
    // The comma goes in only once the list has text: ports 1 and 4 give "1", then "1, 4".
    for (int port : ports) list += (list.empty() ? "" : ", ") + wxString::Format("%d", port);
    // TRANSLATORS: every device of a kind, e.g. "every Motor (ports 1, 4)".
    return wxString::Format(_("every %1$s (ports %2$s)"), ShownDeviceName(type), list);
}

void MainFrame::OnUpdateBrainButton(wxCommandEvent&) { QueueFromStore(BRAIN); }
void MainFrame::OnUpdateControllerButton(wxCommandEvent&) { QueueFromStore(CONTROLLER); }
void MainFrame::OnUpdateMotorButton(wxCommandEvent&) { UpdateDevicesOfType(MOTOR); }
void MainFrame::OnUpdateTouchLedButton(wxCommandEvent&) { UpdateDevicesOfType(LED_SENSOR); }
void MainFrame::OnUpdateColorSensorButton(wxCommandEvent&) { UpdateDevicesOfType(RGB_SENSOR); }
void MainFrame::OnUpdateGyroSensorButton(wxCommandEvent&) { UpdateDevicesOfType(GYRO_SENSOR); }
void MainFrame::OnUpdateDistanceSensorButton(wxCommandEvent&) { UpdateDevicesOfType(SONAR_SENSOR); }

void MainFrame::OnUpdateAllButton(wxCommandEvent&) {
    m_engine->QueueStoredUpdates(UpdateAllPlan(m_rows.Picture()));
    m_updates->ShowAcceptedRun();
}

void MainFrame::UpdateDevicesOfType(DeviceType type) {
    for (int port : PortsNeedingUpdate(m_rows.Picture(), type)) QueueFromStore(type, port);
}

// Not forced: a handler of the close event may still veto it.
void MainFrame::OnExitMenuItem(wxCommandEvent&) { Close(false); }

void MainFrame::OnReinstallBrainMenuItem(wxCommandEvent&) { QueueFromStore(BRAIN); }
void MainFrame::OnReinstallControllerMenuItem(wxCommandEvent&) { QueueFromStore(CONTROLLER); }
void MainFrame::OnReinstallMotorsMenuItem(wxCommandEvent&) { OnReinstallI2CDeviceMenuItem(MOTOR); }
void MainFrame::OnReinstallTouchLedsMenuItem(wxCommandEvent&) { OnReinstallI2CDeviceMenuItem(LED_SENSOR); }
void MainFrame::OnReinstallColorSensorsMenuItem(wxCommandEvent&) { OnReinstallI2CDeviceMenuItem(RGB_SENSOR); }
void MainFrame::OnReinstallGyroSensorsMenuItem(wxCommandEvent&) { OnReinstallI2CDeviceMenuItem(GYRO_SENSOR); }
void MainFrame::OnReinstallDistanceSensorsMenuItem(wxCommandEvent&) { OnReinstallI2CDeviceMenuItem(SONAR_SENSOR); }

// No versions are compared: a device that is up to date is queued again as well.
void MainFrame::OnReinstallI2CDeviceMenuItem(DeviceType type) {
    wxLogMessage("GUI: OnReinstallI2CDeviceMenuItem (type %d)", type);
    for (int port : PresentPortsOrSayNone(type)) QueueFromStore(type, port);
}

void MainFrame::OnReinstallPortMenuItem(wxCommandEvent& event) {
    const int port = PortOfItem(m_reinstallPortItems, event.GetId());
    if (port == 0) return;
    wxLogMessage("GUI: OnReinstallPortMenuItem (port %d)", port);
    QueueFromStore(m_rows.Picture().TypeOfPort(port), port);
}

void MainFrame::OnBrainFromFileMenuItem(wxCommandEvent&) {
    const wxString path = ChooseFirmwareFile(BRAIN, _("Select a Brain Firmware File..."),
                                             _("Brain Firmware Files (*.bin)|*.bin|All Files (*.*)|*.*"),
                                             TheDevice(ShownDeviceName(BRAIN)));
    if (!path.empty()) m_updates->Queue(UPGRADE_FROM_FILE, BRAIN, path.utf8_string(), 0);
}

void MainFrame::OnControllerFromFileMenuItem(wxCommandEvent&) {
    const wxString path = ChooseFirmwareFile(CONTROLLER, _("Select a Controller Firmware File"),
                                             _("Controller Firmware Files (*.txt)|*.txt|All Files (*.*)|*.*"),
                                             TheDevice(ShownDeviceName(CONTROLLER)));
    if (!path.empty()) m_updates->Queue(UPGRADE_FROM_FILE, CONTROLLER, path.utf8_string(), 0);
}

void MainFrame::OnMotorsFromFileMenuItem(wxCommandEvent&) { OnI2CDeviceFromFileMenuItem(MOTOR); }
void MainFrame::OnTouchLedsFromFileMenuItem(wxCommandEvent&) { OnI2CDeviceFromFileMenuItem(LED_SENSOR); }
void MainFrame::OnColorSensorsFromFileMenuItem(wxCommandEvent&) { OnI2CDeviceFromFileMenuItem(RGB_SENSOR); }
void MainFrame::OnGyroSensorsFromFileMenuItem(wxCommandEvent&) { OnI2CDeviceFromFileMenuItem(GYRO_SENSOR); }
void MainFrame::OnDistanceSensorsFromFileMenuItem(wxCommandEvent&) { OnI2CDeviceFromFileMenuItem(SONAR_SENSOR); }

void MainFrame::OnI2CDeviceFromFileMenuItem(DeviceType type) {
    wxLogMessage("GUI: OnI2CDeviceFromFileMenuItem (type %d)", type);
    const std::vector<int> ports = PresentPortsOrSayNone(type);
    if (ports.empty()) return;
    const wxString path = ChooseFirmwareFile(type, wxGetTranslation(kDeviceFileTitle), wxGetTranslation(kDeviceFileFilter),
                                             TargetOfPorts(type, ports));
    if (path.empty()) return;
    for (int port : ports) m_updates->Queue(UPGRADE_FROM_FILE, type, path.utf8_string(), port);
}

void MainFrame::OnPortFromFileMenuItem(wxCommandEvent& event) {
    const int port = PortOfItem(m_portFromFileItems, event.GetId());
    if (port == 0) return;
    wxLogMessage("GUI: OnPortFromFileMenuItem (port %d)", port);
    const DeviceType type = m_rows.Picture().TypeOfPort(port);
    const wxString path = ChooseFirmwareFile(type, wxGetTranslation(kDeviceFileTitle), wxGetTranslation(kDeviceFileFilter),
                                             TargetOfPorts(type, {port}));
    if (!path.empty()) m_updates->Queue(UPGRADE_FROM_FILE, type, path.utf8_string(), port);
}
