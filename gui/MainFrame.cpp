#include "gui/ClassroomDialog.h"
#include "gui/MainFrame.h"

#include <map>

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/DeviceCatalog.h"
#include "app/Settings.h"
#include "app/ShownText.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "gui/AccessibleText.h"
#include "gui/FactoryMenu.h"
#include "gui/Pictures.h"
#include "gui/UpdateDisplay.h"
#include "gui/WebCheckDisplay.h"

MainFrame::MainFrame(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, std::shared_ptr<HubRobots> hubRobots,
                     Clock& clock)
    : MainFrameBase(nullptr),
      m_rows({{BRAIN, &m_brainRow},
              {CONTROLLER, &m_controllerRow},
              {MOTOR, &m_motorRow},
              {LED_SENSOR, &m_touchLedRow},
              {RGB_SENSOR, &m_colorSensorRow},
              {GYRO_SENSOR, &m_gyroSensorRow},
              {SONAR_SENSOR, &m_distanceSensorRow}},
             m_portFromFileItems, m_reinstallPortItems, HasUpdateSource() && CheckAtStart()),
      m_hubRobots(std::move(hubRobots)),
      m_hubTimer(this, wxWindow::NewControlId()) {
    SetTitle(wxString(kApplicationName) + " " + kApplicationVersion);
    SetIcon(ProgramIcon());
    m_resourcesDirectory = ResourcesDirectory();
    m_factoryMenu = std::make_unique<FactoryMenu>(*this, *m_menuBar, [this]() -> OKTUAppEngine& { return *m_engine; });

    m_engine = std::make_unique<OKTUAppEngine>(this, makeBrainLink, clock, WorkerStart::Later);
    m_updates =
        std::make_unique<UpdateDisplay>(*this, *m_engine, [this](const UpdateSummary& summary) { RunEnded(summary); });
    m_webCheck = std::make_unique<WebCheckDisplay>(
        *this, *m_engine, WebCheckDisplay::Hooks{[this] { FirstCheckEnded(); }, [this] { return ShowPreferences(); }});

    Bind(wxEVT_TIMER, &MainFrame::OnHubTimer, this, m_hubTimer.GetId());
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(EVT_DEVICE_STATUS, &MainFrame::OnDeviceStatusEvent, this);
    Bind(wxEVT_IDLE, &MainFrame::OnIdleOfferRescue, this);
    Bind(EVT_HISTORY_CHANGED, &MainFrame::OnHistoryChanged, this);
    Bind(EVT_STORED_VERSION_CHANGED, &MainFrame::OnStoredVersionChanged, this);
    Bind(EVT_MULTIPLE_BRAINS, &MainFrame::OnMultipleBrains, this);
    Bind(EVT_INFORMATION, &MainFrame::OnInformationEvent, this);
    Bind(EVT_PORT_STATE, &MainFrame::OnPortStateEvent, this);
    Bind(EVT_SCAN_COMPLETED, &MainFrame::OnScanCompleted, this);

    m_sourceInfoBar->Bind(wxEVT_BUTTON, &MainFrame::OnChooseSourceButton, this, wxID_PREFERENCES);
    ApplyLastEnvironment();
    // Both are part of the first screen, so the window's first size holds them in full.
    RefreshSourceInfoBar();
    DescribeRows();

    FitToContents();
    Centre(wxBOTH);
    // Runs from the event loop, once the window is shown; the worker first, to find the brain.
    CallAfter([this] { m_engine->StartWorker(); });
    CallAfter([this] { m_webCheck->StartInitialWebUpdate(); });
    CallAfter([this] { m_engine->CheckStoreInBackground(); });
}

// Stop the timer before the handlers it calls go; the engine then stops its worker and any
// web check before the window's members are gone.
MainFrame::~MainFrame() {
    m_updates->StopReminder();
    m_hubTimer.Stop();
    // Every robot of a hub finishes the device it is writing.
    m_hub.reset();
    m_engine.reset();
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
    if (m_engine->UpdateInProgress() && event.CanVeto()) {
        event.Veto();
        if (!m_closeWhenUpdatesEnd) AskBeforeClosingDuringUpdates();
        return;
    }
    wxLogMessage("GUI: the window is closing");
    m_dialogsOnClose.EndAll();
    Destroy();
}

bool MainFrame::StopAfterCurrentDeviceAndClose() {
    if (!m_engine->UpdateInProgress()) return false;
    m_closeWhenUpdatesEnd = true;
    // Nothing is asked any more: the window closes as soon as the device has been written.
    m_dialogsOnClose.EndAll();
    m_engine->StopAfterCurrentUpdate();
    m_updates->ShowPhase(_("The program will close when the update has finished."));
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
    if (!wait) m_engine->StopAfterCurrentUpdate();
    m_updates->ShowPhase(_("The program will close when the update has finished."));
}

void MainFrame::OnDeviceStatusEvent(wxThreadEvent& event) {
    const DeviceStatus status = event.GetPayload<DeviceStatus>();
    if (!m_rows.DeviceReported(status)) return;
    if (status.type == BRAIN) NoteBrainInBootLoader(status);
    if (status.type == BRAIN) m_panel->GetSizer()->Show(m_connectBand, status.count <= 0, true);
    if (status.type == BRAIN && m_classroom) m_classroom->BrainStatus(status.count);
    RowsChanged();
}

void MainFrame::OnPortStateEvent(wxThreadEvent& event) {
    if (m_rows.PortReported(event.GetPayload<PortState>())) RowsChanged();
}

void MainFrame::FirstCheckEnded() {
    // Judged again against what the check stored, not against the store before it.
    std::map<int, ScanPicture::Stored> stored;
    for (int type : {BRAIN, CONTROLLER}) {
        const std::string key = GetDeviceTypeName(type);
        stored[type] = {m_engine->GetStoredVersion(key), m_engine->IsStoredVersionKnown(key)};
    }
    if (m_rows.FirstCheckEnded(stored)) RowsChanged();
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
    if (ShowPreferences() && HasUpdateSource()) m_webCheck->Start();
    // The window the user came from gets the keyboard back.
    Raise();
}

void MainFrame::RefreshUpdateAllButton() { m_updateAllButton->Enable(!UpdateAllPlan(m_rows.Picture()).empty()); }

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

void MainFrame::RunEnded(const UpdateSummary& summary) {
    if (m_closeWhenUpdatesEnd) {
        Close(true);
        return;
    }
    if (m_classroom && m_classroom->Running()) {  // the station shows it and goes on
        m_classroom->RunFinished(summary);
        return;
    }
    m_updates->ShowSummary(summary);
    // The keyboard goes back to the main window, and to a control that still does something:
    // the button that started the run is usually disabled by now.
    Raise();
    FocusNextStep();
}

void MainFrame::OnCheckForNewVersionsMenuItem(wxCommandEvent&) { m_webCheck->CheckAsked(); }
