// "list": the brain, its controller and every occupied port, with the stored versions.
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/DeviceCatalog.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"

namespace {

struct ListedDevice {
    int type = 0;
    int port = 0;
    bool present = false;
    std::string version;
    std::string storedVersion;
    bool updateAvailable = false;
};

std::vector<ListedDevice> DevicesOf(ConsoleDriver& driver) {
    std::vector<ListedDevice> devices;
    for (const DeviceStatus* status : {&driver.Brain(), &driver.Controller()})
        devices.push_back({status->type, 0, status->count > 0, status->deviceVersion, status->storeVersion,
                           UpdateAvailable(*status)});
    for (int port = PortTable::kFirstPort; port <= PortTable::kLastPort; ++port) {
        const PortState state = driver.Ports().StateOf(port);
        if (!state.present || state.type == 0) continue;
        devices.push_back({state.type, port, true, state.version,
                           driver.Engine().GetStoredVersion(GetDeviceTypeName(state.type)), state.updateNeeded});
    }
    return devices;
}

std::string Or(const std::string& text, const char* otherwise) { return text.empty() ? otherwise : text; }

void PrintText(const std::vector<ListedDevice>& devices, std::ostream& out) {
    for (const ListedDevice& device : devices) {
        const std::string where = device.port > 0 ? "Port " + std::to_string(device.port) : "";
        out << std::left << std::setw(8) << where << std::setw(17) << GetDeviceDisplayName(device.type);
        if (!device.present) {
            out << "not connected\n";
            continue;
        }
        out << "version " << std::setw(8) << Or(device.version, "?") << "stored " << std::setw(8)
            << Or(device.storedVersion, "none") << (device.updateAvailable ? "update available" : "up to date")
            << "\n";
    }
}

void PrintJson(const std::vector<ListedDevice>& devices, std::ostream& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const ListedDevice& device : devices)
        list.push_back({{"device", GetDeviceTypeName(device.type)},
                        {"name", GetDeviceDisplayName(device.type)},
                        {"port", device.port},
                        {"present", device.present},
                        {"version", device.version},
                        {"stored_version", device.storedVersion},
                        {"update_available", device.updateAvailable}});
    out << list.dump(2) << "\n";
}

}  // namespace

int RunList(ConsoleDriver& driver, const CommandLineRequest& request, ConsoleStreams& streams) {
    if (!WaitForBrain(driver, request, streams)) return EXIT_NO_BRAIN;
    const std::vector<ListedDevice> devices = DevicesOf(driver);
    if (request.json) PrintJson(devices, streams.out);
    else PrintText(devices, streams.out);
    return EXIT_OK;
}
