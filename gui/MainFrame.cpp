#include "gui/ClassroomDialog.h"
#include "gui/MainFrame.h"

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "store/WebDownloader.h"
#include "gui/AccessibleText.h"
#include "gui/I2CComponent.h"
#include "gui/MessageDialog.h"
#include "gui/Pictures.h"
#include "gui/UpdateProgressWindow.h"

namespace {

template <typename Panel>
std::unique_ptr<Component> MakePanel(const DeviceRow& row) {
    return std::make_unique<Panel>(row.versionLabel, row.statusIcon, row.statusLabel, row.updateButton,
                                   row.fromFileItem, row.reinstallItem);
}

}  // namespace

MainFrame::MainFrame(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, std::shared_ptr<HubRobots> hubRobots,
                     Clock& clock)
    : MainFrameBase(nullptr),
      m_reminderTimer(this, wxWindow::NewControlId()),
      m_hubRobots(std::move(hubRobots)),
      m_hubTimer(this, wxWindow::NewControlId()) {
    SetTitle(wxString(kApplicationName) + " " + kApplicationVersion);
    SetIcon(ProgramIcon());
    m_resourcesDirectory = ResourcesDirectory();
    RouteFactoryMenu();
    BuildFactoryMenu();

    m_engine = std::make_unique<OKTUAppEngine>(this, makeBrainLink, clock, WorkerStart::Later);

    Bind(wxEVT_TIMER, &MainFrame::OnTurnOnReminderTimer, this, m_reminderTimer.GetId());
    Bind(wxEVT_TIMER, &MainFrame::OnHubTimer, this, m_hubTimer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(EVT_DEVICE_STATUS, &MainFrame::OnDeviceStatusEvent, this);
    Bind(wxEVT_IDLE, &MainFrame::OnIdleOfferRescue, this);
    Bind(EVT_UPGRADE_STARTED, &MainFrame::OnUpgradeStartedEvent, this);
    Bind(EVT_UPDATE_SESSION_FINISHED, &MainFrame::OnUpdateSessionFinished, this);
    Bind(EVT_HISTORY_CHANGED, &MainFrame::OnHistoryChanged, this);
    Bind(EVT_UPGRADE_PROGRESS, &MainFrame::OnUpgradeProgressEvent, this);
    Bind(EVT_UPDATE_PHASE, &MainFrame::OnUpdatePhaseEvent, this);
    Bind(EVT_DEVICE_UPGRADE_COMPLETE, &MainFrame::OnDeviceUpgradeComplete, this);
    Bind(EVT_DEVICE_UPGRADE_FAILED, &MainFrame::OnDeviceUpgradeFailed, this);
    Bind(EVT_STORED_VERSION_CHANGED, &MainFrame::OnStoredVersionChanged, this);
    Bind(EVT_BRAIN_REAPPEARED, &MainFrame::OnBrainReappeared, this);
    Bind(EVT_SHOW_UPGRADE_WAIT, &MainFrame::OnShowUpgradeWait, this);
    Bind(EVT_MULTIPLE_BRAINS, &MainFrame::OnMultipleBrains, this);
    Bind(EVT_INFORMATION, &MainFrame::OnInformationEvent, this);
    Bind(EVT_PORT_STATE, &MainFrame::OnPortStateEvent, this);
    Bind(EVT_SCAN_COMPLETED, &MainFrame::OnScanCompleted, this);
    Bind(EVT_WEB_DOWNLOADER_MANIFEST_OK, &MainFrame::OnWebDownloaderManifestOk, this);
    Bind(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, &MainFrame::OnWebDownloaderManifestFailure, this);
    Bind(EVT_WEB_DOWNLOADER_PROGRESS, &MainFrame::OnWebDownloaderProgress, this);
    Bind(EVT_WEB_DOWNLOADER_COMPLETE, &MainFrame::OnWebDownloaderComplete, this);

    m_sourceInfoBar->Bind(wxEVT_BUTTON, &MainFrame::OnChooseSourceButton, this, wxID_PREFERENCES);
    CreatePanels();
    m_firstCheckPending = HasUpdateSource() && CheckAtStart();
    ApplyLastEnvironment();
    // Both are part of the first screen, so the window's first size holds them in full.
    RefreshSourceInfoBar();
    DescribeRows();

    FitToContents();
    Centre(wxBOTH);
    // Runs from the event loop, once the window is shown; the worker first, to find the brain.
    CallAfter([this] { m_engine->StartWorker(); });
    CallAfter(&MainFrame::StartInitialWebUpdate);
    CallAfter([this] { m_engine->CheckStoreInBackground(); });
}

// Stop the timer before the handlers it calls go; the engine then stops its worker and any
// web check before the window's members are gone.
MainFrame::~MainFrame() {
    m_reminderTimer.Stop();
    m_hubTimer.Stop();
    // Every robot of a hub finishes the device it is writing.
    m_hub.reset();
    m_engine.reset();
}

void MainFrame::CreatePanels() {
    m_panels[BRAIN] = MakePanel<Component>(m_brainRow);
    m_panels[CONTROLLER] = MakePanel<Component>(m_controllerRow);
    m_panels[MOTOR] = MakePanel<I2CComponent>(m_motorRow);
    m_panels[LED_SENSOR] = MakePanel<I2CComponent>(m_touchLedRow);
    m_panels[RGB_SENSOR] = MakePanel<I2CComponent>(m_colorSensorRow);
    m_panels[GYRO_SENSOR] = MakePanel<I2CComponent>(m_gyroSensorRow);
    m_panels[SONAR_SENSOR] = MakePanel<I2CComponent>(m_distanceSensorRow);
}

// Only a choice the user makes is written: a start that wrote the setting back would rewrite
// the settings file every time the program opens.
void MainFrame::ApplyLastEnvironment() {
    const std::string last = Settings::LastEnvironment();
    wxRadioButton* chosen = last == kEnvironmentScriba   ? m_scribaRadioButton
                            : last == kEnvironmentBlocko ? m_blockoRadioButton
                                                         : m_otherRadioButton;
    chosen->SetValue(true);
    m_engine->SetEnvironment(last);
}

void MainFrame::OnBlockoRadioButton(wxCommandEvent&) { ChooseEnvironment(kEnvironmentBlocko); }
void MainFrame::OnScribaRadioButton(wxCommandEvent&) { ChooseEnvironment(kEnvironmentScriba); }
void MainFrame::OnOtherRadioButton(wxCommandEvent&) { ChooseEnvironment(kEnvironmentOther); }

void MainFrame::ChooseEnvironment(const char* key) {
    m_engine->SetEnvironment(key);
    Settings::WriteText(Settings::kLastEnvironment, key);
    if (m_classroom) m_classroom->ShowEnvironment(ChosenEnvironmentName());
    if (m_hub) m_hub->SetEnvironment(key);
}

wxString MainFrame::ChosenEnvironmentName() const {
    for (const wxRadioButton* environment : {m_blockoRadioButton, m_scribaRadioButton, m_otherRadioButton})
        if (environment->GetValue()) return environment->GetLabelText();
    return m_otherRadioButton->GetLabelText();
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // A device being erased or written must not be left without firmware: while updates
    // run, closing waits for them (or for the current device only).
    if (m_engine->UpgradeInProgress() && event.CanVeto()) {
        event.Veto();
        if (!m_closeWhenUpdatesEnd) AskBeforeClosingDuringUpdates();
        return;
    }
    wxLogMessage("GUI: the window is closing");
    m_dialogsOnClose.EndAll();
    Destroy();
}

bool MainFrame::StopAfterCurrentDeviceAndClose() {
    if (!m_engine->UpgradeInProgress()) return false;
    m_closeWhenUpdatesEnd = true;
    // Nothing is asked any more: the window closes as soon as the device has been written.
    m_dialogsOnClose.EndAll();
    m_engine->StopAfterCurrentUpgrade();
    if (m_updateProgress) m_updateProgress->ShowPhase(_("The program will close when the update has finished."));
    return true;
}

void MainFrame::AskBeforeClosingDuringUpdates() {
    wxMessageDialog question(this,
                             _("A firmware update is in progress. Quitting now can leave the device being updated "
                               "without working firmware.\n\nWait for the updates to finish?"),
                             _("Update in Progress"), wxYES_NO | wxYES_DEFAULT | wxICON_WARNING);
    question.SetYesNoLabels(_("Wait"), _("Quit After This Device"));
    const bool wait = question.ShowModal() == wxID_YES;
    wxLogMessage("GUI: close during an update: %s", wait ? "wait for the updates" : "quit after this device");
    m_closeWhenUpdatesEnd = true;
    if (!wait) m_engine->StopAfterCurrentUpgrade();
    if (m_updateProgress) m_updateProgress->ShowPhase(_("The program will close when the update has finished."));
}

void MainFrame::OnDeviceStatusEvent(wxThreadEvent& event) {
    const DeviceStatus status = event.GetPayload<DeviceStatus>();
    if (m_panels.find(status.type) == m_panels.end()) return;
    if (status.type == BRAIN || status.type == CONTROLLER) m_lastStatus[status.type] = status;
    ShowDeviceStatus(status);
    if (status.type == BRAIN) NoteBrainInBootLoader(status);
    if (status.type == BRAIN) m_panel->GetSizer()->Show(m_connectBand, status.count <= 0, true);
    if (status.type == BRAIN && m_classroom) m_classroom->BrainStatus(status.count);
    RowsChanged();
}

void MainFrame::ShowDeviceStatus(const DeviceStatus& status) {
    int state = status.count <= 0            ? COMPONENT_NOT_CONNECTED
                : status.inBootLoader        ? COMPONENT_IN_BOOT_LOADER
                : !status.storeVersionKnown  ? COMPONENT_STORE_UNKNOWN
                : status.needsUpdate         ? COMPONENT_UPDATE_AVAILABLE
                                             : COMPONENT_UP_TO_DATE;
    // Whether the brain or the controller is current is judged against the stored firmware,
    // which the first check may still bring: until it has ended the row says it waits.
    const bool judgedOnTheStore = status.type == BRAIN || status.type == CONTROLLER;
    if (m_firstCheckPending && judgedOnTheStore &&
        (state == COMPONENT_UP_TO_DATE || state == COMPONENT_UPDATE_AVAILABLE))
        state = COMPONENT_CHECKING;
    m_panels[status.type]->SetState(state, status.count, status.deviceVersion, status.storeVersion);
}

void MainFrame::FirstCheckEnded() {
    if (!m_firstCheckPending) return;
    m_firstCheckPending = false;
    for (auto& [type, status] : m_lastStatus) {
        // Judged again against what the check stored, not against the store before it.
        const std::string key = GetDeviceTypeName(type);
        status.storeVersion = m_engine->GetStoredVersion(key);
        status.storeVersionKnown = m_engine->IsStoredVersionKnown(key);
        ScanPicture picture;
        (type == BRAIN ? picture.brain : picture.controller) = {status.count > 0, status.deviceVersion};
        picture.brainInBootLoader = status.inBootLoader;
        picture.stored[type] = {status.storeVersion, status.storeVersionKnown};
        status.needsUpdate = NeedsUpdate(picture, type);
        ShowDeviceStatus(status);
    }
    RowsChanged();
}

void MainFrame::RowsChanged() {
    RefreshUpdateAllButton();
    // A scan reports the brain, the controller and twelve ports one by one, usually queued
    // together: the rows are described and the window laid out once after them, not
    // fourteen times.
    if (m_rowsChangePending) return;
    m_rowsChangePending = true;
    CallAfter([this] {
        m_rowsChangePending = false;
        DescribeAndFitRows();
    });
}

void MainFrame::DescribeAndFitRows() {
    DescribeRows();
    // A button that had the keyboard may just have been disabled (its device is up to date):
    // the keyboard must not be left nowhere.
    if (IsActive() && IsEnabled()) {
        const wxWindow* focus = FindFocus();
        if (!focus || focus == this || !focus->IsEnabled()) FocusNextStep();
    }
    // A state text may have taken another line, or the connect hint come or gone: the window
    // follows its rows, growing for more and shrinking when the hint goes.
    RefitUnlessSizedByUser();
}

void MainFrame::FocusNextStep() {
    if (m_updateAllButton->IsEnabled()) {
        m_updateAllButton->SetFocus();
        return;
    }
    for (wxRadioButton* environment : {m_blockoRadioButton, m_scribaRadioButton, m_otherRadioButton})
        if (environment->GetValue()) environment->SetFocus();
}

void MainFrame::DescribeRows() {
    for (DeviceRow* row : {&m_brainRow, &m_controllerRow, &m_motorRow, &m_touchLedRow, &m_colorSensorRow,
                           &m_gyroSensorRow, &m_distanceSensorRow}) {
        // A wrapped label holds line breaks; the sentence read aloud does not.
        const wxString status = OneLine(row->statusLabel->GetLabel());
        // TRANSLATORS: a device row as a screen reader reads it, e.g. "Motor: 1 Update Needed".
        const wxString state = wxString::Format(_("%1$s: %2$s"), row->nameLabel->GetLabel(), status);
        SetAccessibleName(row->statusLabel, state);
        SetAccessibleDescription(row->statusLabel, row->versionLabel->GetLabel());
        SetAccessibleDescription(row->updateButton, state + ", " + row->versionLabel->GetLabel());
    }
}

void MainFrame::RefreshSourceInfoBar() {
    if (HasUpdateSource()) {
        if (m_sourceInfoBar->IsShown()) m_sourceInfoBar->Dismiss();
        return;
    }
    m_sourceInfoBar->ShowMessage(_("No update source is set, so no new firmware can be found."),
                                 wxICON_INFORMATION);
}

void MainFrame::OnChooseSourceButton(wxCommandEvent&) {
    // The user came for new firmware: a source chosen here is checked at once.
    if (ShowPreferences() && HasUpdateSource()) StartWebCheck();
    // The window the user came from gets the keyboard back.
    Raise();
}

void MainFrame::RefreshUpdateAllButton() { m_updateAllButton->Enable(!UpdateAllPlan(m_scan).empty()); }

void MainFrame::OnMultipleBrains(wxThreadEvent&) {
    if (m_classroom) {  // the station says it in its own large words
        m_classroom->MultipleBrains();
        return;
    }
    wxMessageBox(_("More than one Robot Brain is connected to this computer.\nUnplug all except one and try again."),
                 _("Multiple Robot Brains Found"), wxOK | wxICON_WARNING, this);
}

void MainFrame::OnInformationEvent(wxThreadEvent& event) {
    // The workers send the English text (it is logged as well); the user reads it translated.
    if (m_classroom) {
        m_classroom->Inform(ShownText(event.GetString()));
        return;
    }
    wxMessageBox(ShownText(event.GetString()), _("Information"), wxOK | wxICON_INFORMATION, this);
}
