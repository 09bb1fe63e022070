#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <iostream>

#include <wx/toplevel.h>

#include "tests/support/EventLoop.h"
#include "tests/support/SettledLayout.h"

bool Shoot(wxWindow* window, const std::string& path) {
    // A frame drawn after the layout settled, and the server done with it, is what the screen shows.
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    if (!top || !WaitForLayout(top)) std::cerr << "the window was still being laid out: " << path << "\n";
    // A state changed just before (a button enabled, a text set) is drawn in the next frame:
    // the picture waits for it, so that it shows the window as it is, not as it was.
    PumpEvents();
    if (top) {
        top->Refresh();
        top->Update();
        WaitForLayout(top);
    }
    const wxRect rect = window->GetScreenRect();
    const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    const int status = std::system(command.c_str());
    if (status != 0) std::cerr << "picture not saved (" << status << "): " << path << "\n";
    return status == 0;
}
