#pragma once
// "Update" > "Classroom Mode...": a station for a classroom of robots, one after another.
// Whenever a single brain has been scanned and something on it needs an update, "Update All"
// starts by itself; then a large state tells the teacher across the room how it went, and a
// list keeps each robot of the session (serial number, result, time). The main window feeds
// it what the engine reports and runs what it asks for; closing it or "Stop" ends the
// station after the device being written.

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "app/BrainIdentity.h"
#include "app/UpdateSession.h"

class wxButton;
class wxListCtrl;
class wxPanel;
class wxStaticText;

class ClassroomDialog : public wxDialog {
public:
    struct Actions {
        std::function<void()> updateAll;  // starts "Update All" on the brain connected
        std::function<void()> stop;       // stops the run after the device being written
        std::function<void()> closed;     // the station has ended; the dialog is going
    };
    enum class State { Waiting, Updating, Done, Failed, OneAtATime };

    ClassroomDialog(wxWindow* parent, Actions actions);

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

    State CurrentState() const { return m_state; }
    wxString StateText() const;
    wxListCtrl* Robots() const { return m_robots; }

private:
    // text in large letters, detail below it in the band's normal ones.
    void ShowState(State state, const wxString& text, const wxString& detail = "");
    void AddRobot(const wxString& result);
    void End();

    Actions m_actions;
    State m_state = State::Waiting;
    bool m_brainPresent = false;
    BrainIdentity m_robot;  // the robot being handled
    wxPanel* m_band;
    wxStaticText* m_stateText;
    wxStaticText* m_detailText;
    wxListCtrl* m_robots;
    wxButton* m_stop;
};
