/*
 * Pumps events for about half a second so the window can draw, then has ImageMagick's import save
 * its part of the screen.
 */
#include "tests/support/Screenshot.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include <wx/window.h>

#include "tests/support/EventLoop.h"

bool Shoot(wxWindow* window, const std::string& path) {
    for (int i = 0; i < 5; ++i) {
        PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const wxRect rect = window->GetScreenRect();
    // A window of 800 by 600 at 10,20 gives the crop "800x600+10+20"; +repage drops that offset
    // from the saved picture.
    const std::string command = "import -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    const int status = std::system(command.c_str());
    if (status != 0) std::cerr << "picture not saved (" << status << "): " << path << "\n";
    return status == 0;
}
