#pragma once
// The program's main window. It creates the update engine, turns the engine's events into
// what the user sees (status panels, port menu labels, upgrade progress and messages) and
// the user's clicks into engine requests. Split by concern over MainFrame*.cpp: construction
// and device status here; ports, upgrade display, update commands, web check, help commands
// and the factory menu (FactoryMenu.cpp) in their own files.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "app/OKTUAppEngine.h"
#include "app/PortTable.h"
#include "app/RobotHub.h"
#include "gui/DialogsOnClose.h"
#include "gui/MainFrameBase.h"

class AboutDialog;
class Component;
class ClassroomDialog;
class HistoryDialog;
class MessageDialog;
class ReusableProgressDialog;
class UpdateProgressWindow;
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

    // Web check (MainFrameWebCheck.cpp).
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
    // A whole scan was reported: "Update All" follows it, and Classroom Mode may start it.
    void OnScanCompleted(wxThreadEvent& event);
    void OnHistoryChanged(wxThreadEvent& event);
    void OnAboutMenuItem(wxCommandEvent& event) override;

    virtual void UpdateDevicesOfType(DeviceType type);
    virtual void OnClose(wxCloseEvent& event);
    virtual void OnPortStateEvent(wxThreadEvent& event);
    // Factory commands (FactoryMenu.cpp).
    virtual void OnLogCommDataMenu(wxCommandEvent& event);
    virtual void OnForceJoystickPresent(wxCommandEvent& event);
    virtual void OnForceI2CPortUpdate(wxCommandEvent& event);
    virtual void OnSetBrainSerialNumber(wxCommandEvent& event);
    virtual void OnEraseCatalog(wxCommandEvent& event);
    virtual void OnEraseEeprom(wxCommandEvent& event);
    virtual void OnWriteDefaultEeprom(wxCommandEvent& event);
    virtual void OnI2CDeviceFromFileMenuItem(DeviceType type);
    virtual void OnReinstallI2CDeviceMenuItem(DeviceType type);
    // Web downloader events (MainFrameWebCheck.cpp).
    virtual void OnWebDownloaderManifestOk(wxThreadEvent&) {}
    virtual void OnWebDownloaderManifestFailure(wxThreadEvent& event);
    virtual void OnWebDownloaderProgress(wxThreadEvent& event);
    virtual void OnWebDownloaderComplete(wxThreadEvent& event);

    // Scheduled once by the constructor, to run when the window is up.
    void StartInitialWebUpdate();
    // Shows the "Factory" menu exactly while the stored support code unlocks it.
    void BuildFactoryMenu();
    // Tells the user when the worker refused a factory command because another job runs.
    void SayWhenBusy(int workerAnswer);

    // Engine events.
    void OnDeviceStatusEvent(wxThreadEvent& event);
    void OnUpgradeStartedEvent(wxThreadEvent& event);
    void OnStoredVersionChanged(wxThreadEvent&) {}
    void OnMultipleBrains(wxThreadEvent& event);
    void OnInformationEvent(wxThreadEvent& event);
    // A device row's report as the row shows it.
    void ShowDeviceStatus(const DeviceStatus& status);
    // The rows that waited for the first check show what they are.
    void FirstCheckEnded();

    // A brain without working firmware (MainFrameRescue.cpp).
    void NoteBrainInBootLoader(const DeviceStatus& status);
    void OnIdleOfferRescue(wxIdleEvent& event);
    void OfferBrainRescue();

    // Upgrade display (MainFrameUpgradeDisplay.cpp).
    void OnShowUpgradeWait(wxThreadEvent& event);
    void OnTurnOnReminderTimer(wxTimerEvent& event);
    void OnBrainReappeared(wxThreadEvent& event);
    void OnUpgradeProgressEvent(wxThreadEvent& event);
    void OnUpdatePhaseEvent(wxThreadEvent& event);
    void OnDeviceUpgradeComplete(wxThreadEvent& event);
    void OnDeviceUpgradeFailed(wxThreadEvent& event);
    void OnUpdateSessionFinished(wxThreadEvent& event);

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

    wxTimer m_reminderTimer;
    std::unique_ptr<OKTUAppEngine> m_engine;
    std::map<int, std::unique_ptr<Component>> m_panels;
    PortTable m_portTable;
    ScanPicture m_scan;  // the last whole scan: what "Update All" updates
    UpdateProgressWindow* m_updateProgress = nullptr;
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
    // Set for the rest of a click whose run the user did not start on a low battery.
    bool m_lowBatteryDeclined = false;
    MessageDialog* m_turnOnPrompt = nullptr;
    ReusableProgressDialog* m_webProgressDialog = nullptr;
    // Set from the start of the first check after start-up until its outcome was shown.
    bool m_initialUpdate = false;
    // Set until the first check after start-up has ended, failed or been given up; without a
    // source, or with the check at start turned off, never.
    bool m_firstCheckPending = false;
    // The brain's and the controller's last reports, judged again once the first check has ended.
    std::map<int, DeviceStatus> m_lastStatus;
    int m_webPercent = 0;  // of the running check
    int m_lastIdNumber = -1;
    AboutDialog* m_aboutDialog = nullptr;
    wxMenu* m_factoryMenu = nullptr;
    // Where the brain restore image is looked for.
    std::string m_resourcesDirectory;

private:
    void CreatePanels();
    void ApplyLastEnvironment();
    void ChooseEnvironment(const char* key);
    // The chosen programming environment as its radio button names it.
    wxString ChosenEnvironmentName() const;
    void RefreshPortComponents();
    void RefreshUpdateAllButton();
    // Names each row's state, with its device, for assistive technology.
    void DescribeRows();
    void OnChooseSourceButton(wxCommandEvent& event);
    // Store upgrade of a device not addressed by port (brain, controller).
    void QueueFromStore(DeviceType type, int port = 0);
    // An existing firmware file for a device of type chosen by the user and confirmed for
    // target ("the Controller"); empty when cancelled or refused (the user is told why).
    wxString ChooseFirmwareFile(DeviceType type, const wxString& title, const wxString& filter,
                                const wxString& target);
    // "the Motor on port 3", or "every Motor (ports 1, 4)".
    static wxString TargetOfPorts(int type, const std::vector<int>& ports);
    // The ports with a device of the type; when there is none, the user is told so.
    std::vector<int> PresentPortsOrSayNone(int type);
    // Queues an upgrade in the engine and, when a run is under way, shows its progress.
    void Queue(UpgradeMode mode, DeviceType type, const std::string& path, int port);
    // Before a new run: on a low battery asks whether to update anyway; false when not.
    bool PowerAllowsANewRun();
    // The progress of a run the engine has just accepted, in the same turn as the click.
    void ShowAcceptedRun();
    UpdateProgressWindow& UpdateProgress();
    void BeginUpdateProgress();
    void HideTurnOnPrompt();
    // After a run's summary: the main window, at the next thing to do.
    void ReturnKeyboardAfterRun();
    // The keyboard to "Update All Components" when there is something to update, else to
    // the environment choice.
    void FocusNextStep();
    // Asks whether to wait for the update run or stop it after the current device; either
    // way the window closes once the run has ended.
    void AskBeforeClosingDuringUpdates();
    // False, after telling the user, when a check is still running.
    bool StartWebCheck();
    void ShowWebProgressDialog();
    void OnWebCheckCancel(wxCommandEvent& event);
    void CancelWebCheck();
    // The web check's field of the status line, beside the connection hint.
    void ShowWebStatus(const wxString& text);
    void HideWebProgress();
    // Routes the factory menu's commands; its identifiers never change, so once is enough.
    void RouteFactoryMenu();
};
