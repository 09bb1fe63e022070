#pragma once
// The main window's layout, built top to bottom in the constructor the way a form designer
// writes it. It has no behaviour: every routed event goes to a virtual handler that lets the
// event pass on, and MainFrame overrides the ones it acts on.

#include <array>
#include <vector>

#include <wx/frame.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"

class wxBitmapBundle;
class wxBoxSizer;
class wxButton;
class wxInfoBar;
class wxMenu;
class wxMenuItem;
class wxRadioButton;
class wxScrolledWindow;
class wxStaticBitmap;
class wxStaticText;

// The controls of one device row and its entries in the two "Update" submenus.
struct DeviceRow {
    wxStaticBitmap* picture = nullptr;
    wxStaticText* nameLabel = nullptr;
    wxStaticText* versionLabel = nullptr;
    wxStaticBitmap* statusIcon = nullptr;
    wxStaticText* statusLabel = nullptr;
    wxButton* updateButton = nullptr;
    wxMenuItem* fromFileItem = nullptr;
    wxMenuItem* reinstallItem = nullptr;
};

// What the window says while no brain is connected.
inline constexpr const char* kConnectBrainHint = wxTRANSLATE("Connect the Robot Brain with its USB cable and turn it on.");
// The width, in pixels at 1x, that the connect hint wraps at.
inline constexpr int kConnectHintWidth = 400;
// Says in one line what the programming environment decides.
inline constexpr const char* kEnvironmentHint =
    wxTRANSLATE("Choose the app your class writes robot programs with: the Robot Brain gets the firmware that "
                "works with it.");
inline constexpr int kEnvironmentHintWidth = 460;
// About the characters a line of the info bar's message takes before it wraps.
inline constexpr int kInfoBarMessageChars = 32;
// The least size, in pixels at 1x, the window may be made, whatever its contents.
inline constexpr int kLeastFrameWidth = 420;
inline constexpr int kLeastFrameHeight = 300;

class MainFrameBase : public wxFrame {
public:
    MainFrameBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 700),
                  long style = wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX |
                               wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    ~MainFrameBase() override;

protected:
    wxWindow* m_panel;
    // Says that no update source is set, with a button that opens Preferences.
    wxInfoBar* m_sourceInfoBar;
    // The brain's picture and kConnectBrainHint, shown while no brain is connected.
    wxBoxSizer* m_connectBand;
    wxStaticText* m_connectHint;
    wxRadioButton* m_blockoRadioButton;
    wxRadioButton* m_scribaRadioButton;
    wxRadioButton* m_otherRadioButton;
    wxStaticText* m_environmentHint;
    // Holds the Components box; scrolls when the window is smaller than the rows.
    wxScrolledWindow* m_rowsWindow;
    DeviceRow m_brainRow;
    DeviceRow m_controllerRow;
    DeviceRow m_motorRow;
    DeviceRow m_touchLedRow;
    DeviceRow m_colorSensorRow;
    DeviceRow m_gyroSensorRow;
    DeviceRow m_distanceSensorRow;
    wxButton* m_updateAllButton;
    wxMenuBar* m_menuBar;
    wxMenu* m_updateMenu;
    wxMenu* m_helpMenu;
    // Index 0 is port 1.
    std::array<wxMenuItem*, kPortCount> m_portFromFileItems{};
    std::array<wxMenuItem*, kPortCount> m_reinstallPortItems{};
    wxMenuItem* m_checkForNewVersionsItem;
    wxMenuItem* m_classroomItem;
    wxMenuItem* m_restoreBrainItem;
    wxMenuItem* m_supportCodeItem;
    wxMenuItem* m_saveLogFilesItem;
    wxMenuItem* m_historyItem;
    wxMenuItem* m_preferencesItem;
    wxMenuItem* m_saveFirmwareItem;

    // Each lets the event pass on unless a derived class acts on it.
    virtual void OnActivate(wxActivateEvent& event) { event.Skip(); }
    virtual void OnBlockoRadioButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnScribaRadioButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOtherRadioButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateBrainButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateControllerButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateMotorButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateTouchLedButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateColorSensorButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateGyroSensorButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateDistanceSensorButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnUpdateAllButton(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExitMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHistoryMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnClassroomMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPreferencesMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveFirmwareMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBrainFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnControllerFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnMotorsFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnTouchLedsFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnColorSensorsFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnGyroSensorsFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnDistanceSensorsFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPortFromFileMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallBrainMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallControllerMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallMotorsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallTouchLedsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallColorSensorsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallGyroSensorsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallDistanceSensorsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnReinstallPortMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCheckForNewVersionsMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRestoreBrainMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSupportCodeMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveLogFilesMenuItem(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAboutMenuItem(wxCommandEvent& event) { event.Skip(); }

private:
    using CommandHandler = void (MainFrameBase::*)(wxCommandEvent&);
    struct Connection {
        wxEventType type;
        int id;
        CommandHandler handler;
    };
    // What sets one device row apart from the others, in display order.
    struct RowSpec {
        DeviceRow MainFrameBase::*row;
        const wxBitmapBundle& (*picture)();
        DeviceType device;  // named as the catalogue names it
        CommandHandler updateButton;
        const char* updateName;  // what assistive technology calls the row's button
        const char* menuLabel;
        CommandHandler fromFile;
        CommandHandler reinstall;
    };
    static const std::array<RowSpec, 7>& Rows();

    void BuildEnvironmentBox(wxWindow* panel, wxSizer* panelSizer);
    void BuildConnectBand(wxWindow* panel, wxSizer* panelSizer);
    void BuildComponentsBox(wxWindow* panel, wxSizer* panelSizer);
    void BuildMenuBar();
    // The "Update From File" and "Reinstall Current Version" submenus share their shape.
    wxMenu* BuildDeviceSubmenu(bool fromFile, std::array<wxMenuItem*, kPortCount>& portItems);
    void Route(wxEventType type, int id, CommandHandler handler);

    std::vector<Connection> m_connections;
};
