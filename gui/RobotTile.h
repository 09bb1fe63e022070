#pragma once
// One robot's place in the window's Classroom Mode for a whole hub, readable from across a
// room: its USB port and serial number, the device and phase being written with a progress
// bar, then a large green "Done: unplug this robot" or red "Failed: ...". Screen readers hear
// the whole tile as its accessible name.

#include <string>

#include <wx/panel.h>

#include "app/RobotHub.h"

class wxGauge;
class wxStaticText;

class RobotTile : public wxPanel {
public:
    enum class State { Free, Updating, Done, Failed };

    explicit RobotTile(wxWindow* parent);

    // No robot here: connect one.
    void ShowFree();
    void ShowRunning(const HubRobotNow& robot);
    void ShowEnded(const std::string& portPath, const RobotLine& robot);

    State CurrentState() const { return m_state; }
    // The USB port path of the robot shown; empty when free.
    const std::string& PortPath() const { return m_portPath; }
    // The large state, on one line.
    wxString StateText() const;
    // Everything the tile says, on one line: what a screen reader hears.
    wxString Described() const;

private:
    void ShowState(State state, const wxString& title, const wxString& doing, int percent, const wxString& big);

    State m_state = State::Free;
    bool m_shownOnce = false;
    wxString m_doingText, m_bigText;  // as given, before wrapping
    int m_percent = -1;
    std::string m_portPath;
    wxStaticText* m_title;
    wxStaticText* m_doing;
    wxGauge* m_gauge;
    wxStaticText* m_big;
};
