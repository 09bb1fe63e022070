#include "tests/demo/DemoBrain.h"

#include <unistd.h>

#include <chrono>

#include "app/DeviceCatalog.h"
#include "tests/demo/DemoMirror.h"

const DemoPortDevice kDemoPortDevices[5] = {
    {1, MOTOR, true}, {2, MOTOR, true}, {3, LED_SENSOR, false}, {6, SONAR_SENSOR, true}, {9, RGB_SENSOR, false},
};

namespace {

constexpr auto kStageHandStep = std::chrono::milliseconds(50);
// A brain restarting after its boot loader left takes a moment to reach the serial bus.
constexpr auto kRestartPause = std::chrono::milliseconds(300);
// A brain of its own test bed is on this port of the USB bus, whichever robot it is and however
// often it restarts; its boot loader appears at the same port.
constexpr int kBrainUsbPort = 1;
// Each brain's ttys are numbered apart from those of brains at other ports.
constexpr int kTtysPerPort = 100;
constexpr const char* kOtherBrainTty = "ttyACM99";
constexpr uint8_t kPortPresent = 0x01;
constexpr uint8_t kPortNeedsUpdate = 0x40;

}  // namespace

DemoBrain::DemoBrain(const DfuFaults& firstDfuFaults, const DemoBrainStory& story)
    : m_ownTestbed(std::make_unique<BrainTestbed>()),
      m_testbed(*m_ownTestbed),
      m_usbPort(kBrainUsbPort),
      m_brain((m_testbed.AddUsbSerial(TtyName(1), kSimBrainVendor, kSimBrainProduct, kDemoBrainSerialNumber,
                                      m_usbPort),
               m_testbed.TakeLine(TtyName(1)))),
      m_firstDfuFaults(firstDfuFaults),
      m_story(story) {
    SetStartState(DemoRobot{});
    WatchForTheSwitch();
    if (m_story.startsInBootLoader) {
        m_flash.Fill(0xFF);  // the application area erased
        EnterDfu();
    }
    m_stageHand = std::thread(&DemoBrain::Play, this);
}

DemoBrain::DemoBrain(BrainTestbed& shared, int usbPort, const DemoRobot& robot)
    : m_testbed(shared),
      m_usbPort(usbPort),
      m_brain((m_testbed.AddUsbSerial(TtyName(1), kSimBrainVendor, kSimBrainProduct, robot.serialNumber, m_usbPort),
               m_testbed.TakeLine(TtyName(1)))) {
    SetStartState(robot);
    WatchForTheSwitch();
    m_stageHand = std::thread(&DemoBrain::Play, this);
}

void DemoBrain::WatchForTheSwitch() {
    // A brain that left the bus before its answer to the switch was sent would be another
    // story, one the program logs as a failed switch.
    m_brain.SetDfuSwitchHandler([this] { m_switchAnswered = true; });
}

std::string DemoBrain::TtyName(int plug) const {
    return "ttyACM" + std::to_string((m_usbPort - 1) * kTtysPerPort + plug - 1);
}

// Runs either before the thread exists or with m_lock held by PlugIn. An up-to-date robot with
// failingPort 1 gets brain 1.22, and port 1 alone is marked old, with flags 0x41 and version 7.
void DemoBrain::SetStartState(const DemoRobot& robot) {
    m_serialNumber = robot.serialNumber;
    m_flash.Fill(0x00);
    // A finished session and demo flash left from the previous robot would make MarkUpdatedDevices
    // report the new robot's devices as updated.
    for (int which = 0; which <= kSimPorts; ++which)
        m_brain.WithBootloader(which, [](TextBootloader& b) { b = TextBootloader(); });
    m_brain.Change([&](BrainState& s) {
        s.brainVersion = {1, robot.upToDate ? kDemoBrainMinor : kDemoStartBrainMinor};
        s.controllerVersion = {1, robot.upToDate ? kDemoControllerMinor : kDemoStartControllerMinor};
        for (const DemoPortDevice& device : kDemoPortDevices) {
            const bool outOfDate = robot.upToDate ? device.port == robot.failingPort : device.outOfDate;
            s.ports[device.port - 1] = {static_cast<uint8_t>(device.type),
                                        static_cast<uint8_t>(kPortPresent | (outOfDate ? kPortNeedsUpdate : 0)),
                                        outOfDate ? kDemoStartPortVersion : kDemoPortDeviceVersion};
        }
    });
    // Has to follow the reset loop, which would wipe the fault.
    if (robot.failingPort > 0)
        m_brain.WithBootloader(robot.failingPort, [](TextBootloader& b) { b.Blocks().wrongChecksumAfterBlock = 1; });
}

void DemoBrain::Unplug() {
    std::lock_guard<std::mutex> hold(m_lock);
    // The device leaves sysfs as its line goes dead: a scan woken by the hang-up finds no brain.
    m_testbed.Unplug(TtyName(m_serialPlugs));
    m_brain.HangUp();
}

void DemoBrain::PlugIn(const DemoRobot& robot) {
    std::lock_guard<std::mutex> hold(m_lock);
    SetStartState(robot);
    const std::string tty = TtyName(++m_serialPlugs);
    m_testbed.AddUsbSerial(tty, kSimBrainVendor, kSimBrainProduct, m_serialNumber, m_usbPort);
    m_brain.Attach(m_testbed.TakeLine(tty));
}

void DemoBrain::PlugInAnotherBrain(const std::string& serialNumber) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_testbed.AddUsbSerial(kOtherBrainTty, kSimBrainVendor, kSimBrainProduct, serialNumber);
    m_otherBrainLine = m_testbed.TakeLine(kOtherBrainTty);
}

void DemoBrain::UnplugAnotherBrain() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_testbed.Unplug(kOtherBrainTty);
}

DemoBrain::~DemoBrain() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread must end before the members it uses are destroyed. If it is inside ComeBack, this
    // waits out the restart pause too.
    m_stageHand.join();
    if (m_otherBrainLine >= 0) close(m_otherBrainLine);
}

// Takes no m_lock, because MarkUpdatedDevices calls it with that non-recursive mutex already held.
TextBootloader DemoBrain::Bootloader(int which) {
    TextBootloader copy;
    m_brain.WithBootloader(which, [&](TextBootloader& b) { copy = b; });
    return copy;
}

int DemoBrain::DfuAppearances() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_dfuAppearances;
}

void DemoBrain::Play() {
    std::unique_lock<std::mutex> hold(m_lock);
    while (!m_wake.wait_for(hold, kStageHandStep, [this] { return m_stop; })) {
        if (!m_dfu && m_switchAnswered && !m_story.ignoresDfuSwitch)
            EnterDfu();
        else if (m_dfu && m_dfu->Gone() && m_story.staysAwayAfterDfu)
            m_dfu.reset();
        else if (m_dfu && m_dfu->Gone())
            ComeBack();
        MarkUpdatedDevices();
    }
}

void DemoBrain::EnterDfu() {
    m_switchAnswered = false;
    m_brain.Change([](BrainState& s) { s.dfuRequested = false; });
    m_brain.HangUp();
    m_testbed.Unplug(TtyName(m_serialPlugs));
    const DfuFaults faults = m_dfuAppearances == 0 ? m_firstDfuFaults : DfuFaults{};
    m_dfu = std::make_unique<SimulatedDfuDevice>(m_usb, m_flash, m_usbPort, DfuDeviceDescription{}, faults);
    ++m_dfuAppearances;
}

void DemoBrain::ComeBack() {
    m_dfu->Unplug();
    m_dfu.reset();
    std::this_thread::sleep_for(kRestartPause);
    const std::vector<uint8_t> image = DemoBrainImage();
    if (!m_story.anotherRobotAfterDfu.empty() && m_dfuAppearances == 1)
        SetStartState(DemoRobot{m_story.anotherRobotAfterDfu});
    else if (m_flash.Read(m_flash.AppStart(), image.size()) == image)
        m_brain.Change([](BrainState& s) { s.brainVersion = {1, kDemoBrainMinor}; });
    const std::string tty = TtyName(++m_serialPlugs);
    m_testbed.AddUsbSerial(tty, kSimBrainVendor, kSimBrainProduct, m_serialNumber, m_usbPort);
    m_brain.Attach(m_testbed.TakeLine(tty));
}

// A device restarts into its new program once its bootloader session has ended.
void DemoBrain::MarkUpdatedDevices() {
    const BrainState state = m_brain.State();
    // Index 0 is the controller; port 6 is bootloader 6 but ports[5].
    for (int which = 0; which <= kSimPorts; ++which) {
        const int type = which == 0 ? static_cast<int>(CONTROLLER) : state.ports[which - 1].type;
        if (type == 0) continue;
        const TextBootloader bootloader = Bootloader(which);
        // The maps must agree in addresses and bytes, so a partly written image does not count. A
        // match persists over later steps, which just write the same values again.
        if (!bootloader.SessionEnded() || bootloader.flash != DemoTextImageFlash(type)) continue;
        m_brain.Change([&](BrainState& s) {
            if (which == 0) {
                s.controllerVersion = {1, kDemoControllerMinor};
            } else {
                s.ports[which - 1].version = kDemoPortDeviceVersion;
                s.ports[which - 1].flags &= ~kPortNeedsUpdate;
            }
        });
    }
}
