#pragma once
// What one whole scan of the Robot Brain showed, with the stored versions it is judged
// against: the one picture the window and the command line read, and the one rule of what
// needs an update. The engine assembles it from the worker's reports as they come and posts
// it once the worker says the scan has ended; the window lays each later report over the
// last whole scan it was sent.

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/BrainIdentity.h"
#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"

struct ScanPicture {
    // What the store holds for a device type.
    struct Stored {
        std::string version;  // empty when nothing is stored
        bool known = true;    // false while the store cannot be read (held by another program)
    };
    struct Device {
        bool present = false;
        std::string version;  // empty when unknown, and for a brain in its boot loader
    };
    Device brain;
    bool brainInBootLoader = false;  // present only as its DFU boot loader: no firmware runs
    std::string serialNumber;        // the brain's USB serial number; empty when it has none
    std::string portPath;            // the brain's USB port path; empty when no brain was found
    // One brain port was found, but its answers could not be understood: the brain is absent.
    bool brainNotUnderstood = false;
    Device controller;
    std::array<PortState, kPortCount> ports;  // index 0 is port 1; type 0 when nothing usable
    std::map<int, Stored> stored;             // by device type

    ScanPicture();
    const PortState& Port(int port) const { return ports[port - 1]; }
    Stored StoredFor(int type) const;
    BrainIdentity Identity() const { return {serialNumber, portPath}; }
    // The brain or the controller; port names a port device's port.
    Device DeviceAt(int type, int port) const;
    // The device type last reported on the port; 0 for an empty port or one outside the brain.
    DeviceType TypeOfPort(int port) const;
};

// Whether the device of type (on port, for a port device) is there and something it should
// run instead is stored: the brain and the controller when the stored version differs from
// theirs (a brain in its boot loader whenever anything is stored); a port device when the
// brain reports it out of date. Never while the store cannot be read.
bool NeedsUpdate(const ScanPicture& picture, int type, int port = 0);

// How many ports report a device of the type, whatever their present flag: what its row counts.
int ReportedCount(const ScanPicture& picture, int type);
// In ascending port order: the ports with a present device of the type...
std::vector<int> PresentPorts(const ScanPicture& picture, int type);
// ...and those of them that need an update.
std::vector<int> PortsNeedingUpdate(const ScanPicture& picture, int type);

struct PlannedUpdate {
    DeviceType type;
    int port;                    // 0 for the brain and the controller
    bool firmwareStored = true;  // false: it needs an update, but nothing is stored to write
};
// What "Update All" does, in order: the brain and the controller when they need an update,
// then every port device that needs one, kind by kind in port order. A device with nothing
// stored for it is in the plan too, to be left out while the rest are written.
std::vector<PlannedUpdate> UpdateAllPlan(const ScanPicture& picture);

// Collects the worker's reports of a scan as they arrive (from its thread); each part
// replaces what an earlier scan said of it.
class ScanAssembly {
public:
    // A report of the brain or the controller.
    void Device(int type, bool present, const std::string& version, bool inBootLoader);
    void Port(const PortState& state);
    // The first report of each scan: which brain it found.
    void Identity(const BrainIdentity& identity);
    void NotUnderstood();
    // What is known so far, judged against stored (one entry per catalogue type).
    ScanPicture Picture(const std::map<int, ScanPicture::Stored>& stored) const;

private:
    mutable std::mutex m_lock;
    ScanPicture m_picture;
};
