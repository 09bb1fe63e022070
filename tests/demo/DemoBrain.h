#pragma once
// A Robot Brain for the demo and the end-to-end tests, with its controller and five port
// devices, on one umockdev test bed. The brain firmware, the controller and three of the
// port devices are older than the demo mirror's. A stage hand thread plays what the
// hardware does during an update: after the switch to DFU the brain leaves the serial bus
// and its boot loader appears; once the boot loader has restarted (or left the bus), the
// brain comes back as a new serial device; a device whose flash now holds its demo image
// reports the mirror's version. Whatever uses it runs with LD_PRELOAD=libumockdev-preload.so.0,
// and the program that talks to it runs in the same process: umockdev's device events do not
// reach other processes.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/sim/BrainTestbed.h"
#include "tests/sim/FlashModel.h"
#include "tests/sim/SimulatedBrain.h"
#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"

struct DemoPortDevice {
    int port;
    int type;
    bool outOfDate;
};
// Ports 1, 2 and 6 need the mirror's image; 3 and 9 are up to date.
extern const DemoPortDevice kDemoPortDevices[5];
inline constexpr uint8_t kDemoStartBrainMinor = 20;      // 1.20
inline constexpr uint8_t kDemoStartControllerMinor = 5;  // 1.05
inline constexpr uint8_t kDemoStartPortVersion = 7;
// The serial number string of the brain's USB device.
inline constexpr const char* kDemoBrainSerialNumber = "0000A7C3";

// How the brain's day goes, beyond its DFU boot loader's faults.
struct DemoBrainStory {
    // Only the DFU boot loader is on the bus, as after an update cut short: no firmware runs.
    bool startsInBootLoader = false;
    // The boot loader's reset does not bring the brain back onto the serial bus.
    bool staysAwayAfterDfu = false;
    // The brain answers the switch to its DFU boot loader but stays where it is.
    bool ignoresDfuSwitch = false;
    // When not empty: after the first DFU write, the brain of another robot with this serial
    // number comes onto the bus in this one's place (its own devices, all out of date).
    std::string anotherRobotAfterDfu;
};

// Another robot of a classroom, for a brain plugged in after the first one left.
struct DemoRobot {
    std::string serialNumber = kDemoBrainSerialNumber;
    bool upToDate = false;  // every device already at the mirror's version
    int failingPort = 0;    // this port's device needs an update and its boot loader spoils it
};

class DemoBrain {
public:
    // firstDfuFaults spoil the first appearance of the DFU boot loader only. The brain has a
    // test bed of its own and is plugged into USB port 1-1.
    explicit DemoBrain(const DfuFaults& firstDfuFaults = {}, const DemoBrainStory& story = {});
    // One robot of several on a shared test bed (which must outlive it), plugged into USB
    // port 1-usbPort; its DFU boot loader appears at that same port.
    DemoBrain(BrainTestbed& shared, int usbPort, const DemoRobot& robot);
    ~DemoBrain();
    DemoBrain(const DemoBrain&) = delete;
    DemoBrain& operator=(const DemoBrain&) = delete;

    SimulatedBrain& Brain() { return m_brain; }
    // The test bed it is on, for other robots beside it (DemoBrain(shared, ...)).
    BrainTestbed& Testbed() { return m_testbed; }
    // Where the test bed keeps its sys and dev trees (removed with the brain).
    std::string TestbedFolder() { return TestbedRoot(m_testbed.Handle()); }
    const FlashModel& BrainFlash() const { return m_flash; }
    // A copy of bootloader 0 (the controller's) or 1-12 (a port device's).
    TextBootloader Bootloader(int which);
    // How often the DFU boot loader has appeared so far.
    int DfuAppearances();

    // The USB port path the brain is plugged into ("1-1").
    std::string PortPath() const { return "1-" + std::to_string(m_usbPort); }

    // The brain leaves the USB bus, as when its cable is pulled.
    void Unplug();
    // The brain of another robot comes on the bus where the last one was (the same USB port).
    void PlugIn(const DemoRobot& robot);
    // A second brain beside this one, which answers nothing, and its leaving.
    void PlugInAnotherBrain(const std::string& serialNumber);
    void UnplugAnotherBrain();

private:
    void Play();
    void EnterDfu();
    void ComeBack();
    void MarkUpdatedDevices();
    void SetStartState(const DemoRobot& robot);
    void WatchForTheSwitch();
    // The tty of the plug-th appearance of this brain on the serial bus.
    std::string TtyName(int plug) const;

    std::unique_ptr<BrainTestbed> m_ownTestbed;
    BrainTestbed& m_testbed;
    const int m_usbPort;
    UsbTestbed m_usb{m_testbed.Handle()};
    FlashModel m_flash;
    SimulatedBrain m_brain;
    DfuFaults m_firstDfuFaults;
    DemoBrainStory m_story;

    // Set by the simulated brain's thread once its answer to the DFU switch is on the line,
    // without a lock: its hang-up waits for that thread.
    std::atomic<bool> m_switchAnswered{false};
    std::mutex m_lock;  // below, but the thread
    std::condition_variable m_wake;
    bool m_stop = false;
    std::unique_ptr<SimulatedDfuDevice> m_dfu;
    int m_dfuAppearances = 0;
    int m_serialPlugs = 1;
    std::string m_serialNumber = kDemoBrainSerialNumber;
    int m_otherBrainLine = -1;
    std::thread m_stageHand;
};
