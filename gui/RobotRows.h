#pragma once
// The main window's device rows and its port menu items, drawn from one picture of the robot:
// the last whole scan the engine sent, with every report that came after it laid over it. The
// update commands ask the same picture which ports have a device, which need an update and
// what "Update All" takes.

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/EngineEvents.h"
#include "app/ScanPicture.h"

class Component;
class wxMenuItem;
struct DeviceRow;

class RobotRows {
public:
    // rows: the row of each device type the window shows. With waitForFirstCheck the brain
    // and controller rows say they wait for the first check until FirstCheckEnded.
    RobotRows(const std::map<int, DeviceRow*>& rows, const std::array<wxMenuItem*, kPortCount>& portFromFileItems,
              const std::array<wxMenuItem*, kPortCount>& reinstallPortItems, bool waitForFirstCheck);
    ~RobotRows();
    RobotRows(const RobotRows&) = delete;
    RobotRows& operator=(const RobotRows&) = delete;

    // A report of the brain or the controller; false, showing nothing, for a type without a row.
    bool DeviceReported(const DeviceStatus& status);
    // A report of one port; false, showing nothing, for a port outside the brain.
    bool PortReported(const PortState& state);
    // A whole scan: it replaces the picture, and every row shows it.
    void ScanCompleted(const ScanPicture& picture);
    // The brain and the controller judged again against what the first check stored (by
    // device type); false when no row waited for it.
    bool FirstCheckEnded(const std::map<int, ScanPicture::Stored>& stored);

    const ScanPicture& Picture() const { return m_picture; }
    Component& Panel(int type) { return *m_panels.at(type); }

private:
    void ShowDevice(int type);
    void ShowPort(int port);
    void RefreshPortComponents();

    ScanPicture m_picture;
    std::map<int, std::unique_ptr<Component>> m_panels;
    std::array<wxMenuItem*, kPortCount> m_portFromFileItems;
    std::array<wxMenuItem*, kPortCount> m_reinstallPortItems;
    // Set until the first check after start-up has ended, failed or been given up; without a
    // source, or with the check at start turned off, never.
    bool m_firstCheckPending;
};
