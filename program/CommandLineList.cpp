// "list": the brain, its controller and every occupied port, with the stored versions.
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"
#include "program/JsonOutput.h"

namespace {

// Filled by position in DevicesOf, so the order of the fields must match the braces there.
struct ListedDevice {
    int type = 0;
    int port = 0;
    bool present = false;
    std::string version;
    std::string storedVersion;
    bool updateAvailable = false;
    bool inBootLoader = false;  // the brain, present only as its boot loader
};

// The brain and the controller come first and are listed even when absent, so the result has at
// least two entries. Ports follow in ascending order, and only the occupied ones.
std::vector<ListedDevice> DevicesOf(const ScanPicture& scan) {
    std::vector<ListedDevice> devices;
    for (int type : {BRAIN, CONTROLLER}) {
        const ScanPicture::Device device = scan.DeviceAt(type, 0);
        devices.push_back({type, 0, device.present, device.version, scan.StoredFor(type).version,
                           NeedsUpdate(scan, type), type == BRAIN && scan.brainInBootLoader});
    }
    for (int port = 1; port <= kPortCount; ++port) {
        const PortState& state = scan.Port(port);
        // A port is left out when nothing is present or when its type is 0, as there would be no
        // device name to show for it.
        if (!state.present || state.type == 0) continue;
        // Leaves out the last field, which keeps its default: false, since only the brain can be
        // in its boot loader here.
        devices.push_back({state.type, port, true, state.version, scan.StoredFor(state.type).version,
                           NeedsUpdate(scan, state.type, port)});
    }
    return devices;
}

std::string KnownKey(int type) {
    const std::string key = GetDeviceTypeName(type);
    return key.empty() ? kUnknownDeviceKey : key;
}

wxString Or(const std::string& text, const wxString& otherwise) {
    return text.empty() ? otherwise : wxString::FromUTF8(text);
}

// Pads to width characters, not bytes (a translated word may have accented letters), and
// keeps a space after a text that fills the column.
std::string Column(const wxString& text, size_t width) {
    wxString padded = text;
    // The comparison comes before the subtraction because both lengths are unsigned and a longer
    // text would wrap around. With width 8, "Port 4" gets two spaces, while a text of 8 or more
    // characters gets one.
    padded.append(padded.length() < width ? width - padded.length() : 1, ' ');
    return padded.utf8_string();
}

// Absent devices are handled first, then a brain in its boot loader, so the version columns below
// are reached only by devices running normally.
void PrintText(const std::vector<ListedDevice>& devices, std::ostream& out) {
    for (const ListedDevice& device : devices) {
        const wxString where = device.port > 0 ? wxString::Format(_("Port %d"), device.port) : wxString();
        out << Column(where, 8) << Column(ShownDeviceName(device.type), 17);
        if (!device.present) {
            out << _("not connected").utf8_string() << "\n";
            continue;
        }
        // No running version is shown in this state. The choice left is between firmware that can
        // be written and the text saying that none is stored for the brain.
        if (device.inBootLoader) {
            out << wxGetTranslation(kInBootLoaderText).utf8_string() << "; ";
            if (device.updateAvailable)
                out << wxString::Format(_("stored %s"), device.storedVersion).utf8_string() << ", "
                    << _("update available").utf8_string() << "\n";
            else
                out << wxGetTranslation(kNoBrainFirmwareStoredText).utf8_string() << "\n";
            continue;
        }
        // An unread version shows as "?" and a missing stored one as "none". The last text has no
        // column since nothing follows it.
        out << Column(wxString::Format(_("version %s"), Or(device.version, "?")), 16)
            << Column(wxString::Format(_("stored %s"), Or(device.storedVersion, _("none"))), 15)
            << (device.updateAvailable ? _("update available") : _("up to date")).utf8_string() << "\n";
    }
}

}  // namespace

std::string ListAsJson(const ScanPicture& scan) {
    nlohmann::json list = nlohmann::json::array();
    for (const ListedDevice& device : DevicesOf(scan))
        list.push_back({{"device", KnownKey(device.type)},
                        {"name", DeviceNameOf(device.type)},
                        {"port", device.port},
                        {"present", device.present},
                        {"version", device.version},
                        {"stored_version", device.storedVersion},
                        {"update_available", device.updateAvailable},
                        {"in_update_mode", device.inBootLoader}});
    return JsonText(list);
}

int RunList(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    const int waited = WaitForBrain(driver, request, streams);
    // The scan is read only after the wait has succeeded; otherwise the exit code of the wait is
    // passed on unchanged.
    if (waited != EXIT_OK) return waited;
    if (request.json) streams.out << ListAsJson(driver.Scan()) << "\n";
    else PrintText(DevicesOf(driver.Scan()), streams.out);
    return EXIT_OK;
}
