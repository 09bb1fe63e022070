#include "tests/support/Screenshot.h"

#include <cstdlib>
#include <iostream>

#include <wx/toplevel.h>

#include "tests/support/SettledLayout.h"

bool Shoot(wxWindow* window, const std::string& path) {
    // A frame drawn after the layout settled, and the server done with it, is what the screen shows.
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    if (!top || !WaitForLayout(top)) std::cerr << "the window was still being laid out: " << path << "\n";
    const wxRect rect = window->GetScreenRect();
    const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    const int status = std::system(command.c_str());
    if (status != 0) std::cerr << "picture not saved (" << status << "): " << path << "\n";
    return status == 0;
}
