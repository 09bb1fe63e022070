#include "gui/MainFrameBase.h"

#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "app/DeviceCatalog.h"
#include "app/UpdateSummaryText.h"
#include "gui/AccessibleText.h"
#include "gui/Component.h"
#include "gui/FixedLinesLabel.h"
#include "gui/InfoBarText.h"
#include "gui/Pictures.h"
#include "gui/WrapLabel.h"

// The table holds pointers to members and functions, not controls or loaded pictures, so it can be
// shared by the whole class and each user applies it to its own object with this->*spec.row. The
// texts are only marked by wxTRANSLATE here; they are translated where they are used, so building
// the table once does not fix a language. The order of the entries is the order on screen and in
// the menus. A new device needs an entry here, a DeviceRow member, three handlers and a larger
// array size.
const std::array<MainFrameBase::RowSpec, 7>& MainFrameBase::Rows() {
    // Every row starts as its device not connected, which it shows until a scan finds it.
    static const std::array<RowSpec, 7> rows{{
        {&MainFrameBase::m_brainRow, BrainPicture, BRAIN, &MainFrameBase::OnUpdateBrainButton,
         wxTRANSLATE("Update the Robot Brain"), wxTRANSLATE("&Robot Brain"),
         &MainFrameBase::OnBrainFromFileMenuItem, &MainFrameBase::OnReinstallBrainMenuItem},
        {&MainFrameBase::m_controllerRow, ControllerPicture, CONTROLLER, &MainFrameBase::OnUpdateControllerButton,
         wxTRANSLATE("Update the Controller"), wxTRANSLATE("&Controller"),
         &MainFrameBase::OnControllerFromFileMenuItem, &MainFrameBase::OnReinstallControllerMenuItem},
        {&MainFrameBase::m_motorRow, MotorPicture, MOTOR, &MainFrameBase::OnUpdateMotorButton,
         wxTRANSLATE("Update the Motor"), wxTRANSLATE("All &Motors"),
         &MainFrameBase::OnMotorsFromFileMenuItem, &MainFrameBase::OnReinstallMotorsMenuItem},
        {&MainFrameBase::m_touchLedRow, TouchLedPicture, LED_SENSOR, &MainFrameBase::OnUpdateTouchLedButton,
         wxTRANSLATE("Update the Touch LED"), wxTRANSLATE("All &Touch LEDs"),
         &MainFrameBase::OnTouchLedsFromFileMenuItem, &MainFrameBase::OnReinstallTouchLedsMenuItem},
        {&MainFrameBase::m_colorSensorRow, ColorSensorPicture, RGB_SENSOR, &MainFrameBase::OnUpdateColorSensorButton,
         wxTRANSLATE("Update the Color Sensor"), wxTRANSLATE("All C&olor Sensors"),
         &MainFrameBase::OnColorSensorsFromFileMenuItem, &MainFrameBase::OnReinstallColorSensorsMenuItem},
        {&MainFrameBase::m_gyroSensorRow, GyroSensorPicture, GYRO_SENSOR, &MainFrameBase::OnUpdateGyroSensorButton,
         wxTRANSLATE("Update the Gyro Sensor"), wxTRANSLATE("All &Gyro Sensors"),
         &MainFrameBase::OnGyroSensorsFromFileMenuItem, &MainFrameBase::OnReinstallGyroSensorsMenuItem},
        {&MainFrameBase::m_distanceSensorRow, DistanceSensorPicture, SONAR_SENSOR,
         &MainFrameBase::OnUpdateDistanceSensorButton,
         wxTRANSLATE("Update the Distance Sensor"), wxTRANSLATE("All &Distance Sensors"),
         &MainFrameBase::OnDistanceSensorsFromFileMenuItem, &MainFrameBase::OnReinstallDistanceSensorsMenuItem},
    }};
    return rows;
}

MainFrameBase::MainFrameBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame") {
    // The window may be made smaller than its contents: the rows then scroll (MainFrame sets
    // the least size that still shows every other control).
    SetSizeHints(FromDIP(wxSize(kLeastFrameWidth, kLeastFrameHeight)), wxDefaultSize);
    // The menu bar and the status line first: attached after the contents, the menu bar makes
    // GTK work out the style of every widget in the window again, and the status line their
    // layout. The status line's second field shows the check for new firmware after start-up,
    // sized to its text.
    BuildMenuBar();
    CreateStatusBar(2);
    const int statusWidths[] = {-1, 0};
    SetStatusWidths(2, statusWidths);

    wxPanel* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_panel = panel;
    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);

    // Hidden until there is something to say about where new firmware comes from.
    m_sourceInfoBar = new wxInfoBar(panel);
    // No mnemonic: GTK shows the info bar's button labels as they are; Tab reaches it first.
    m_sourceInfoBar->AddButton(wxID_PREFERENCES, _("Choose a Source..."));
    WrapInfoBarMessage(m_sourceInfoBar, kInfoBarMessageChars);
    panelSizer->Add(m_sourceInfoBar, 0, wxEXPAND, 0);

    BuildEnvironmentBox(panel, panelSizer);
    // Tab follows the reading order: the info bar's button comes first.
    m_sourceInfoBar->MoveBeforeInTabOrder(m_blockoRadioButton->GetParent());
    BuildConnectBand(panel, panelSizer);
    BuildComponentsBox(panel, panelSizer);

    m_updateAllButton = new wxButton(panel, wxID_ANY, _("Update &All Components"));
    m_updateAllButton->Disable();
    panelSizer->Add(m_updateAllButton, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 15);

    panel->SetSizer(panelSizer);
    panel->Layout();
    panelSizer->Fit(panel);
    wxBoxSizer* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND, 0);
    SetSizer(frameSizer);
    Layout();

    Centre(wxBOTH);

    Bind(wxEVT_ACTIVATE, &MainFrameBase::OnActivate, this);
    Route(wxEVT_RADIOBUTTON, m_blockoRadioButton->GetId(), &MainFrameBase::OnBlockoRadioButton);
    Route(wxEVT_RADIOBUTTON, m_scribaRadioButton->GetId(), &MainFrameBase::OnScribaRadioButton);
    Route(wxEVT_RADIOBUTTON, m_otherRadioButton->GetId(), &MainFrameBase::OnOtherRadioButton);
    for (const RowSpec& spec : Rows()) Route(wxEVT_BUTTON, (this->*spec.row).updateButton->GetId(), spec.updateButton);
    Route(wxEVT_BUTTON, m_updateAllButton->GetId(), &MainFrameBase::OnUpdateAllButton);
    Route(wxEVT_MENU, wxID_EXIT, &MainFrameBase::OnExitMenuItem);
    Route(wxEVT_MENU, m_historyItem->GetId(), &MainFrameBase::OnHistoryMenuItem);
    Route(wxEVT_MENU, m_preferencesItem->GetId(), &MainFrameBase::OnPreferencesMenuItem);
    Route(wxEVT_MENU, m_saveFirmwareItem->GetId(), &MainFrameBase::OnSaveFirmwareMenuItem);
    for (const RowSpec& spec : Rows()) {
        Route(wxEVT_MENU, (this->*spec.row).fromFileItem->GetId(), spec.fromFile);
        Route(wxEVT_MENU, (this->*spec.row).reinstallItem->GetId(), spec.reinstall);
    }
    for (wxMenuItem* item : m_portFromFileItems) Route(wxEVT_MENU, item->GetId(), &MainFrameBase::OnPortFromFileMenuItem);
    for (wxMenuItem* item : m_reinstallPortItems) Route(wxEVT_MENU, item->GetId(), &MainFrameBase::OnReinstallPortMenuItem);
    Route(wxEVT_MENU, m_checkForNewVersionsItem->GetId(), &MainFrameBase::OnCheckForNewVersionsMenuItem);
    Route(wxEVT_MENU, m_classroomItem->GetId(), &MainFrameBase::OnClassroomMenuItem);
    Route(wxEVT_MENU, m_restoreBrainItem->GetId(), &MainFrameBase::OnRestoreBrainMenuItem);
    Route(wxEVT_MENU, m_supportCodeItem->GetId(), &MainFrameBase::OnSupportCodeMenuItem);
    Route(wxEVT_MENU, m_saveLogFilesItem->GetId(), &MainFrameBase::OnSaveLogFilesMenuItem);
    Route(wxEVT_MENU, wxID_ABOUT, &MainFrameBase::OnAboutMenuItem);
}

// Runs after the derived part is gone and before wxFrame's own destructor, so no bound handler is
// left to be called on a partly destroyed window.
MainFrameBase::~MainFrameBase() {
    Unbind(wxEVT_ACTIVATE, &MainFrameBase::OnActivate, this);
    // Unbind finds a connection only when the type, handler, object and identifier all match those
    // given to Bind, which is why all of them but the object, which is this window, are stored.
    for (const Connection& connection : m_connections)
        Unbind(wxEventTypeTag<wxCommandEvent>(connection.type), connection.handler, this, connection.id);
}

// Binds on the frame and filters by identifier: command events travel up from a control through
// its parents, and menu events reach the frame. The handler is a pointer to a virtual method, so
// although it is bound in the base constructor, a later event calls the derived class's override.
void MainFrameBase::Route(wxEventType type, int id, CommandHandler handler) {
    Bind(wxEventTypeTag<wxCommandEvent>(type), handler, this, id);
    m_connections.push_back({type, id, handler});
}

void MainFrameBase::BuildEnvironmentBox(wxWindow* panel, wxSizer* panelSizer) {
    wxStaticBoxSizer* box =
        new wxStaticBoxSizer(new wxStaticBox(panel, wxID_ANY, _("Programming Environment")), wxVERTICAL);
    wxGridSizer* grid = new wxGridSizer(0, 3, 5, 25);
    m_blockoRadioButton = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "Blocko for OKTU", wxDefaultPosition,
                                            wxDefaultSize, wxRB_GROUP);
    m_blockoRadioButton->SetValue(true);
    grid->Add(m_blockoRadioButton, 0, wxALL, 5);
    m_scribaRadioButton = new wxRadioButton(box->GetStaticBox(), wxID_ANY, "SCRIBA");
    grid->Add(m_scribaRadioButton, 0, wxALL, 5);
    m_otherRadioButton = new wxRadioButton(box->GetStaticBox(), wxID_ANY, _("Other"));
    grid->Add(m_otherRadioButton, 0, wxALL, 5);
    box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The choice decides the brain's firmware: a newcomer is told so where it is made.
    m_environmentHint = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxGetTranslation(kEnvironmentHint));
    WrapLabel(m_environmentHint, FromDIP(kEnvironmentHintWidth));
    box->Add(m_environmentHint, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    panelSizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
}

// The sizer is kept in a member so that the picture and the hint can be shown or hidden together.
void MainFrameBase::BuildConnectBand(wxWindow* panel, wxSizer* panelSizer) {
    m_connectBand = new wxBoxSizer(wxHORIZONTAL);
    m_connectBand->Add(new wxStaticBitmap(panel, wxID_ANY, BrainPicture()), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_connectHint = new FixedLinesLabel(panel, wxGetTranslation(kConnectBrainHint));
    // In the desktop's own font: a larger or bold one is another font to load and lay out before
    // the window shows, about 1.5 ms of the start. The band stands out by its place and picture.
    // Wrapped, so that a longer translation takes another line instead of widening the window.
    WrapLabel(m_connectHint, FromDIP(kConnectHintWidth));
    // Proportion 1 gives the hint the width left beside the picture.
    m_connectBand->Add(m_connectHint, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    panelSizer->Add(m_connectBand, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
}

void MainFrameBase::BuildComponentsBox(wxWindow* panel, wxSizer* panelSizer) {
    // The rows scroll inside a window of their own, so that a small screen still shows
    // everything around them, "Update All Components" above all.
    m_rowsWindow = new wxScrolledWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL, "rows");
    m_rowsWindow->SetScrollRate(FromDIP(10), FromDIP(10));
    wxBoxSizer* rowsSizer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* box =
        new wxStaticBoxSizer(new wxStaticBox(m_rowsWindow, wxID_ANY, _("Components")), wxVERTICAL);
    wxWindow* parent = box->GetStaticBox();
    bool first = true;
    for (const RowSpec& spec : Rows()) {
        if (!first) box->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL),
                             0, wxEXPAND | wxALL, 5);
        first = false;
        DeviceRow& row = this->*spec.row;
        wxBoxSizer* rowSizer = new wxBoxSizer(wxHORIZONTAL);

        row.picture = new wxStaticBitmap(parent, wxID_ANY, spec.picture());
        rowSizer->Add(row.picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        wxBoxSizer* textSizer = new wxBoxSizer(wxVERTICAL);
        textSizer->SetMinSize(wxSize(200, -1));
        row.nameLabel = new FixedLinesLabel(parent, ShownDeviceName(spec.device));
        textSizer->Add(row.nameLabel, 0, wxEXPAND, 0);
        row.versionLabel = new FixedLinesLabel(parent, NotConnectedVersionText(IsPortDevice(spec.device)));
        textSizer->Add(row.versionLabel, 0, wxEXPAND, 0);
        rowSizer->Add(textSizer, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);

        row.statusIcon = new wxStaticBitmap(parent, wxID_ANY, NotConnectedIcon());
        rowSizer->Add(row.statusIcon, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        row.statusLabel = new FixedLinesLabel(parent, _("Not Connected"));
        row.statusLabel->SetMinSize(wxSize(FromDIP(kStatusTextWidth), -1));
        rowSizer->Add(row.statusLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        row.updateButton = new wxButton(parent, wxID_ANY, _("Update"));
        // Seven buttons read "Update": assistive technology hears which device each one updates.
        SetAccessibleName(row.updateButton, wxGetTranslation(spec.updateName));
        row.updateButton->Disable();
        rowSizer->Add(row.updateButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

        box->Add(rowSizer, 0, wxEXPAND, 0);
    }
    rowsSizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 15);
    m_rowsWindow->SetSizer(rowsSizer);
    panelSizer->Add(m_rowsWindow, 1, wxEXPAND, 0);
}

// Creates the items the constructor routes. Menus belong to the menu bar once appended, and the
// bar to the frame, so the members kept here are for access and must not be deleted.
void MainFrameBase::BuildMenuBar() {
    m_menuBar = new wxMenuBar(0);

    wxMenu* fileMenu = new wxMenu();
    m_historyItem = fileMenu->Append(wxID_ANY, _("Update &History..."));
    m_saveFirmwareItem = fileMenu->Append(wxID_ANY, _("&Save Firmware for Other Computers..."));
    fileMenu->AppendSeparator();
    m_preferencesItem = fileMenu->Append(wxID_PREFERENCES, _("&Preferences..."));
    fileMenu->AppendSeparator();
    // No pointer is kept for this item: its fixed identifier, wxID_EXIT, is enough to route it.
    // The same holds for wxID_ABOUT.
    fileMenu->Append(wxID_EXIT, _("E&xit"));
    m_menuBar->Append(fileMenu, _("&File"));

    m_updateMenu = new wxMenu();
    // Each call creates new items and stores them in the port array passed to it and in one field
    // of each row, so the two submenus never share an item.
    m_updateMenu->AppendSubMenu(BuildDeviceSubmenu(true, m_portFromFileItems), _("Update &From File"));
    m_updateMenu->AppendSubMenu(BuildDeviceSubmenu(false, m_reinstallPortItems), _("&Reinstall Current Version"));
    m_updateMenu->AppendSeparator();
    m_checkForNewVersionsItem = m_updateMenu->Append(wxID_ANY, _("&Check For New Versions"));
    m_updateMenu->AppendSeparator();
    m_classroomItem = m_updateMenu->Append(wxID_ANY, _("Class&room Mode..."));
    m_menuBar->Append(m_updateMenu, _("&Update"));

    m_helpMenu = new wxMenu();
    m_restoreBrainItem = m_helpMenu->Append(wxID_ANY, _("&Restore Brain Firmware"));
    m_supportCodeItem = m_helpMenu->Append(wxID_ANY, _("Enter Support &Code"));
    m_saveLogFilesItem = m_helpMenu->Append(wxID_ANY, _("Save &Log Files"));
    m_helpMenu->Append(wxID_ABOUT, _("&About"));
    m_menuBar->Append(m_helpMenu, _("&Help"));

    SetMenuBar(m_menuBar);
}

// The flag decides which field of DeviceRow receives each item and whether the port items start
// disabled. The returned menu has no owner until the caller attaches it.
wxMenu* MainFrameBase::BuildDeviceSubmenu(bool fromFile, std::array<wxMenuItem*, kPortCount>& portItems) {
    wxMenu* menu = new wxMenu();
    for (const RowSpec& spec : Rows()) {
        wxMenuItem* item = menu->Append(wxID_ANY, wxGetTranslation(spec.menuLabel));
        (fromFile ? (this->*spec.row).fromFileItem : (this->*spec.row).reinstallItem) = item;
    }
    menu->AppendSeparator();
    wxMenu* ports = new wxMenu();
    // Ports count from 1 and the array from 0, so "Port 3" is stored at portItems[2].
    for (int port = 1; port <= kPortCount; ++port) {
        wxMenuItem* item = ports->Append(wxID_ANY, wxString::Format(_("Port %d"), port));
        portItems[port - 1] = item;
    }
    menu->AppendSubMenu(ports, _("&Specific Port"));
    // Port items name a device only once one is seen there; from-file needs a device.
    if (fromFile)
        for (wxMenuItem* item : portItems) item->Enable(false);
    return menu;
}
