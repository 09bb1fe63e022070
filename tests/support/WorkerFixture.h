#pragma once
// The brain link worker as the program runs it (created and started by the engine),
// against simulated brains on one umockdev testbed; a brain update's DFU boot loader plugs
// into the same testbed. Members are declared so that the engine, and with it the worker
// and every libusb user, goes first. The worker's pauses and limits run on a fake clock
// and take no time, except the settle after opening the link, which lets the simulated brain
// end a leftover bootloader session in real time; its idle wait is held: an idle check runs
// when a test lets one pass. Its serial port has the simulated link's short time-outs.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/DeviceCatalog.h"
#include "app/OKTUAppEngine.h"
#include "comm/CDC.h"
#include "comm/LinkTimings.h"
#include "tests/sim/BrainTestbed.h"
#include "tests/sim/FlashModel.h"
#include "tests/sim/SimulatedBrain.h"
#include "tests/sim/SimulatedDfuDevice.h"
#include "tests/sim/UsbTestbed.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SimulatedLinkTimeouts.h"
#include "tests/support/TestFolders.h"

using namespace std::chrono_literals;

class WorkerFixture : public testing::Test {
protected:
    WorkerFixture() {
        m_clock.Hold(kIdleWaitMs);
        m_clock.RunInRealTime(kLinkOpenSettleMs);
    }
    ~WorkerFixture() override { m_engine.reset(); }

    SimulatedBrain& PlugBrain(const std::string& tty = "ttyACM0") {
        m_testbed.AddUsbSerial(tty);
        m_brains.push_back(std::make_unique<SimulatedBrain>(m_testbed.TakeLine(tty)));
        return *m_brains.back();
    }
    SimulatedBrain& Brain() { return *m_brains.front(); }

    void StartWorker(const SerialTimeouts& timeouts = kSimulatedLinkTimeouts) {
        m_engine = std::make_unique<OKTUAppEngine>(
            &m_window,
            [this, timeouts](BrainLinkReports& reports) {
                auto worker = std::make_unique<CDC>(reports, m_clock, timeouts);
                m_worker = worker.get();
                return worker;
            },
            m_clock);
    }
    CDC& Worker() { return *m_worker; }

    // Once the idle worker waits, lets that wait end as if its time had passed, then waits
    // until the check it makes, and a scan the check asks for, are done and it waits again.
    bool PassIdleWait() {
        if (!WaitUntil([&] { return m_clock.Waiting(kIdleWaitMs) == 1; }, 15s)) return false;
        const int begun = m_clock.Waits(kIdleWaitMs);
        m_clock.Pass(kIdleWaitMs);
        return WaitUntil([&] { return m_clock.Waits(kIdleWaitMs) > begun && m_clock.Waiting(kIdleWaitMs) == 1; },
                         15s);
    }
    // Whether the worker has nothing to do: it waits in its idle wait.
    bool WaitForIdle() {
        return WaitUntil([&] { return m_clock.Waiting(kIdleWaitMs) == 1; }, 15s);
    }

    // Scans the worker has reported whole.
    int Scans() { return static_cast<int>(Events(EVT_SCAN_COMPLETED).size()); }
    bool WaitForScans(int count, std::chrono::milliseconds timeout = 15s) {
        return WaitUntil([&] { return Scans() >= count; }, timeout);
    }
    bool WaitForLine(const std::string& part, int count = 1, std::chrono::milliseconds timeout = 15s) {
        return WaitUntil([&] { return m_log.Count(part) >= count; }, timeout);
    }
    bool WaitForEvent(wxEventType type, int count = 1, std::chrono::milliseconds timeout = 15s) {
        return WaitUntil([&] { return Events(type).size() >= size_t(count); }, timeout);
    }
    std::vector<RecordedEvent> Events(wxEventType type) {
        m_window.Deliver();
        return m_window.OfType(type);
    }
    // The port reports of the last complete scan, in the order posted.
    std::vector<PortState> LastPorts() {
        std::vector<PortState> ports;
        for (const RecordedEvent& e : Events(EVT_PORT_STATE)) ports.push_back(e.port);
        if (ports.size() > size_t(kPortCount)) ports.erase(ports.begin(), ports.end() - kPortCount);
        return ports;
    }
    DeviceStatus LastStatus(int type) {
        DeviceStatus last;
        last.count = -1;
        for (const RecordedEvent& e : Events(EVT_DEVICE_STATUS))
            if (e.status.type == type) last = e.status;
        return last;
    }
    std::vector<std::string> Texts(wxEventType type) {
        std::vector<std::string> texts;
        for (const RecordedEvent& e : Events(type)) texts.push_back(e.text);
        return texts;
    }
    int FramesOf(uint8_t command) {
        int count = 0;
        for (const std::vector<uint8_t>& frame : Brain().State().frames)
            if (frame.size() > 4 && frame[4] == command) ++count;
        return count;
    }

    // First, so it sets the environment before the test bed's thread runs and restores it
    // after that thread has ended: setenv beside a thread reading the environment may crash.
    TestFolders m_folders;
    BrainTestbed m_testbed;
    LogCapture m_log;
    EventRecorder m_window;
    std::vector<std::unique_ptr<SimulatedBrain>> m_brains;
    std::unique_ptr<UsbTestbed> m_usb;
    FlashModel m_flash;
    std::unique_ptr<SimulatedDfuDevice> m_dfuDevice;
    FakeClock m_clock;
    std::unique_ptr<OKTUAppEngine> m_engine;
    CDC* m_worker = nullptr;
};
