#pragma once
// "Update" > "Classroom Mode...": a station for a classroom of robots. With "Robots at once"
// at 1, one after another: whenever a single brain has been scanned and something on it needs
// an update, "Update All" starts by itself; then a large state tells the teacher across the
// room how it went. With more, every robot of a hub at once, each on a tile of its own
// (ClassroomHubView), fed by the main window's RobotHub. A list keeps each robot of the
// session (serial number, result, time, USB port). The main window feeds it what the engine
// reports and runs what it asks for; closing it or "Stop" ends the station after the device
// being written.

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/BrainIdentity.h"
#include "app/RobotHub.h"
#include "app/UpdateSession.h"

class ClassroomHubView;
class wxButton;
class wxListCtrl;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;

class ClassroomDialog : public wxDialog {
public:
    struct Actions {
        std::function<void()> updateAll;  // starts "Update All" on the brain connected
        std::function<void()> stop;       // stops the run after the device being written
        std::function<void()> closed;     // the station has ended; the dialog is going
        std::function<void(int)> atOnceChosen;  // the user chose how many robots are updated at once
    };
    enum class State { Waiting, Updating, Done, Failed, OneAtATime };

    // environment: the name of the programming environment chosen, whose firmware is written;
    // atOnce: how many robots are updated at once (1: one after another).
    ClassroomDialog(wxWindow* parent, Actions actions, const wxString& environment, int atOnce);
    // The user chose another programming environment in the main window.
    void ShowEnvironment(const wxString& environment);

    // The brain's row: count 0 when it left.
    void BrainStatus(int count);
    // A scan of the brain connected ended; needsUpdate when "Update All" has work. Another
    // robot than the one just handled, come in its place, is the next one.
    void ScanEnded(const BrainIdentity& brain, bool needsUpdate);
    void MultipleBrains();
    // A message the window would show in a box: the station shows it under its state, so
    // that a robot unplugged mid-scan does not stop the classroom with a box to answer.
    void Inform(const wxString& text);
    // Whether a run of this station is under way: its summary comes to RunFinished.
    bool Running() const { return m_state == State::Updating; }
    void RunFinished(const UpdateSummary& summary);

    int AtOnce() const { return m_atOnce; }
    // A step of the hub's station (with more than one robot at once): the tiles follow it, and
    // each robot ended goes to the list. The choice of how many waits until none runs.
    void HubFollow(const HubTurn& turn, const std::vector<HubRobotNow>& running);
    ClassroomHubView* Hub() const { return m_hub; }
    wxSpinCtrl* AtOnceChoice() const { return m_atOnceChoice; }

    State CurrentState() const { return m_state; }
    wxString StateText() const;
    // The line that names the programming environment, on one line.
    wxString EnvironmentText() const;
    wxListCtrl* Robots() const { return m_robots; }

private:
    // text in large letters, detail below it in the band's normal ones.
    void ShowState(State state, const wxString& text, const wxString& detail = "");
    void AddRobot(const BrainIdentity& robot, const wxString& result);
    void GrowToFit();
    // One after another, or a tile for each robot.
    void ShowAtOnce();
    void End();
    static wxString EnvironmentLine(const wxString& environment);

    Actions m_actions;
    State m_state = State::Waiting;
    bool m_brainPresent = false;
    BrainIdentity m_robot;  // the robot being handled
    wxPanel* m_band;
    wxStaticText* m_stateText;
    wxStaticText* m_detailText;
    wxStaticText* m_environmentText;
    wxListCtrl* m_robots;
    wxButton* m_stop;
    int m_atOnce;
    wxSpinCtrl* m_atOnceChoice;
    ClassroomHubView* m_hub;
};
