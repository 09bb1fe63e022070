#pragma once
// The real main window, engine and brain link worker on the demo brain, with the demo
// mirror's images in the store: what a user of the demo sees, opened in this process for
// the end-to-end tests and the README's pictures. Needs the umockdev preload and a display.

#include <memory>
#include <string>

#include "lib/clock/Clock.h"
#include "lib/serial/SerialPort.h"
#include "tests/demo/DemoBrain.h"
#include "tests/support/OpenWindows.h"

class DemoWindow {
public:
    // The mirror is written into folder; firstDfuFaults and story as for DemoBrain. The
    // worker's pauses run on clock, its serial port with linkTimeouts (the program's, unless
    // a test gives the simulated link's).
    explicit DemoWindow(const std::string& folder, const DfuFaults& firstDfuFaults = {},
                        const DemoBrainStory& story = {}, Clock& clock = SystemClock(),
                        const SerialTimeouts& linkTimeouts = kBrainLinkTimeouts);
    // The window and with it the worker go before the brain.
    ~DemoWindow();
    DemoWindow(const DemoWindow&) = delete;
    DemoWindow& operator=(const DemoWindow&) = delete;

    // Waits until the window's check after start-up has brought the mirror's images into
    // the store (it ends with the "Update Complete" message box, which the caller answers)
    // and the rows show the brain's state; "" when done, else what did not happen.
    std::string Start();
    // The brain's row and every port-device row with a device connected say "Up to Date".
    bool AllUpToDate();

    OpenMainFrame& Frame() { return *m_frame; }
    // Whether the window has closed itself (destroyed by the toolkit).
    bool Closed() const { return m_frame == nullptr; }
    DemoBrain& Brain() { return m_brain; }

private:
    DemoBrain m_brain;
    OpenMainFrame* m_frame;  // owned by the toolkit
};

std::string StatusText(const DeviceRow& row);
std::string VersionText(const DeviceRow& row);
