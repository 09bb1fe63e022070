#pragma once
// The program's main window. It creates the update engine, turns the engine's events into
// what the user sees (status panels, port menu labels, update progress and messages) and
// the user's clicks into engine requests. Split by concern over MainFrame*.cpp: construction
// and device status here; update commands and help commands in their own files. The device
// rows (RobotRows), the update display (UpdateDisplay), the web check (WebCheckDisplay) and
// the factory menu (FactoryMenu) are classes of their own.

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/OKTUAppEngine.h"
#include "app/RobotHub.h"
#include "gui/DialogsOnClose.h"
#include "gui/MainFrameBase.h"
#include "gui/RobotRows.h"

class AboutDialog;
class FactoryMenu;
class ClassroomDialog;
class HistoryDialog;
class UpdateDisplay;
class WebCheckDisplay;
struct UpdateSummary;
class wxThreadEvent;

class MainFrame : public MainFrameBase {
public:
    // makeBrainLink builds the brain link worker the engine drives; hubRobots, the robots of
    // Classroom Mode when it updates several at once (never null); the engine's retries and
    // the web check's pauses run on clock.
    MainFrame(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, std::shared_ptr<HubRobots> hubRobots,
              Clock& clock = SystemClock());
    ~MainFrame() override;

    // What a signal or the session's end asks for: with a write under way, the updates stop
    // after the device being written and the window closes once the run has ended (true);
    // false, doing nothing, when no update runs.
    bool StopAfterCurrentDeviceAndClose();

protected:
    // Environment choice.
    void OnBlockoRadioButton(wxCommandEvent& event) override;
    void OnScribaRadioButton(wxCommandEvent& event) override;
    void OnOtherRadioButton(wxCommandEvent& event) override;

    // Update commands (MainFrameCommands.cpp).
    void OnUpdateBrainButton(wxCommandEvent& event) override;
    void OnUpdateControllerButton(wxCommandEvent& event) override;
    void OnUpdateMotorButton(wxCommandEvent& event) override;
    void OnUpdateTouchLedButton(wxCommandEvent& event) override;
    void OnUpdateColorSensorButton(wxCommandEvent& event) override;
    void OnUpdateGyroSensorButton(wxCommandEvent& event) override;
    void OnUpdateDistanceSensorButton(wxCommandEvent& event) override;
    void OnUpdateAllButton(wxCommandEvent& event) override;
    void OnExitMenuItem(wxCommandEvent& event) override;
    void OnBrainFromFileMenuItem(wxCommandEvent& event) override;
    void OnControllerFromFileMenuItem(wxCommandEvent& event) override;
    void OnMotorsFromFileMenuItem(wxCommandEvent& event) override;
    void OnTouchLedsFromFileMenuItem(wxCommandEvent& event) override;
    void OnColorSensorsFromFileMenuItem(wxCommandEvent& event) override;
    void OnGyroSensorsFromFileMenuItem(wxCommandEvent& event) override;
    void OnDistanceSensorsFromFileMenuItem(wxCommandEvent& event) override;
    void OnPortFromFileMenuItem(wxCommandEvent& event) override;
    void OnReinstallBrainMenuItem(wxCommandEvent& event) override;
    void OnReinstallControllerMenuItem(wxCommandEvent& event) override;
    void OnReinstallMotorsMenuItem(wxCommandEvent& event) override;
    void OnReinstallTouchLedsMenuItem(wxCommandEvent& event) override;
    void OnReinstallColorSensorsMenuItem(wxCommandEvent& event) override;
    void OnReinstallGyroSensorsMenuItem(wxCommandEvent& event) override;
    void OnReinstallDistanceSensorsMenuItem(wxCommandEvent& event) override;
    void OnReinstallPortMenuItem(wxCommandEvent& event) override;

    // Web check (WebCheckDisplay).
    void OnCheckForNewVersionsMenuItem(wxCommandEvent& event) override;
    // Update source and carrying firmware elsewhere (MainFrameSources.cpp).
    void OnPreferencesMenuItem(wxCommandEvent& event) override;
    void OnSaveFirmwareMenuItem(wxCommandEvent& event) override;
    // Shows the Preferences dialog: true when the user saved a new choice.
    bool ShowPreferences();
    // Asks for the folder to save firmware into; empty when the user cancelled.
    virtual wxString ChooseFirmwareFolder();
    // Help commands (MainFrameHelp.cpp).
    void OnRestoreBrainMenuItem(wxCommandEvent& event) override;
    void OnSupportCodeMenuItem(wxCommandEvent& event) override;
    void OnSaveLogFilesMenuItem(wxCommandEvent& event) override;
    void OnHistoryMenuItem(wxCommandEvent& event) override;
    void OnClassroomMenuItem(wxCommandEvent& event) override;
    // Classroom Mode with several robots at once (MainFrameClassroom.cpp): once no update of
    // the window's own runs, its engine stands aside and the hub's station runs in its place,
    // stepped by a timer; once Classroom Mode is closed (or back to one robot at a time) and
    // every robot has finished its device, the window's engine takes up scanning again.
    void OnHubTimer(wxTimerEvent& event);
    void StepHub();
    // A whole scan was reported: every row shows it, and Classroom Mode may start it.
    void OnScanCompleted(wxThreadEvent& event);
    void OnHistoryChanged(wxThreadEvent& event);
    void OnAboutMenuItem(wxCommandEvent& event) override;

    virtual void UpdateDevicesOfType(DeviceType type);
    virtual void OnClose(wxCloseEvent& event);
    virtual void OnPortStateEvent(wxThreadEvent& event);
    virtual void OnI2CDeviceFromFileMenuItem(DeviceType type);
    virtual void OnReinstallI2CDeviceMenuItem(DeviceType type);

    // Engine events.
    void OnDeviceStatusEvent(wxThreadEvent& event);
    void OnStoredVersionChanged(wxThreadEvent&) {}
    void OnMultipleBrains(wxThreadEvent& event);
    void OnInformationEvent(wxThreadEvent& event);
    // The rows that waited for the first check show what they are.
    void FirstCheckEnded();

    // A brain without working firmware (MainFrameRescue.cpp).
    void NoteBrainInBootLoader(const DeviceStatus& status);
    void OnIdleOfferRescue(wxIdleEvent& event);
    void OfferBrainRescue();

    OKTUAppEngine& Engine() { return *m_engine; }
    // After a row's state changed: the Update All button at once; what assistive technology
    // reads and a window large enough for every text once the reports queued with it are
    // handled (DescribeAndFitRows).
    void RowsChanged();
    void DescribeAndFitRows();
    // Sizes the window to show every row, within the screen's work area (MainFrameFit.cpp).
    void FitToContents();
    // The same after a change of the rows, unless the user gave the window a size of its own.
    void RefitUnlessSizedByUser();
    // Shows the info bar while no update source is set, and hides it once one is.
    void RefreshSourceInfoBar();

    std::unique_ptr<OKTUAppEngine> m_engine;
    RobotRows m_rows;  // what is connected and what needs an update, for every row and command
    HistoryDialog* m_historyDialog = nullptr;  // made on first use, a child of the window
    ClassroomDialog* m_classroom = nullptr;    // while Classroom Mode is on
    std::shared_ptr<HubRobots> m_hubRobots;
    std::unique_ptr<RobotHub> m_hub;  // while Classroom Mode runs several robots, and until they end
    wxTimer m_hubTimer;
    // Set when the user asked to quit during an update run: the window closes when it ends.
    bool m_closeWhenUpdatesEnd = false;
    // Ended once the window is closing: no box holds the program up after it.
    DialogsOnClose m_dialogsOnClose;
    bool m_rowsChangePending = false;  // a description and layout of the rows is queued
    wxSize m_fittedClientSize;         // the client size FitToContents gave the window last
    // The brain is there only as its boot loader; the offer to write it waits to be made.
    bool m_brainInBootLoader = false;
    bool m_rescuePending = false;
    AboutDialog* m_aboutDialog = nullptr;
    std::unique_ptr<FactoryMenu> m_factoryMenu;  // made before the engine, which runs its commands
    std::unique_ptr<UpdateDisplay> m_updates;    // these made with the engine, which they drive
    std::unique_ptr<WebCheckDisplay> m_webCheck;
    // Where the brain restore image is looked for.
    std::string m_resourcesDirectory;

private:
    void ApplyLastEnvironment();
    void ChooseEnvironment(const char* key);
    // The chosen programming environment as its radio button names it.
    wxString ChosenEnvironmentName() const;
    void RefreshUpdateAllButton();
    // Names each row's state, with its device, for assistive technology.
    void DescribeRows();
    void OnChooseSourceButton(wxCommandEvent& event);
    // Store update of a device not addressed by port (brain, controller).
    void QueueFromStore(DeviceType type, int port = 0);
    // An existing firmware file for a device of type chosen by the user and confirmed for
    // target ("the Controller"); empty when cancelled or refused (the user is told why).
    wxString ChooseFirmwareFile(DeviceType type, const wxString& title, const wxString& filter,
                                const wxString& target);
    // "the Motor on port 3", or "every Motor (ports 1, 4)".
    static wxString TargetOfPorts(int type, const std::vector<int>& ports);
    // The ports with a device of the type; when there is none, the user is told so.
    std::vector<int> PresentPortsOrSayNone(int type);
    // A run has ended: the window closes when asked to, Classroom Mode goes on, or the
    // summary is shown and the keyboard returns to the main window, at the next thing to do.
    void RunEnded(const UpdateSummary& summary);
    // The keyboard to "Update All Components" when there is something to update, else to
    // the environment choice.
    void FocusNextStep();
    // Asks whether to wait for the update run or stop it after the current device; either
    // way the window closes once the run has ended.
    void AskBeforeClosingDuringUpdates();
};
