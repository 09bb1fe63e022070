#pragma once
// Drives one device row of the main window: shows not connected, update available or up to
// date on the row's controls and its two menu entries. The panel borrows the controls; the
// window owns them.

#include <string>

#include <wx/string.h>
#include <wx/translation.h>

class wxBitmap;
class wxButton;
class wxMenuItem;
class wxStaticBitmap;
class wxStaticText;

// The width, in pixels at 1x, of a row's state: a longer text wraps onto another line.
inline constexpr int kStatusTextWidth = 170;

// A row's version line while its device is not connected: the brain and the controller have no
// version to show, a port row counts none. The window makes every row so from the start.
wxString NotConnectedVersionText(bool portDevices);
// How many devices of one kind are on the brain's ports.
wxString PortDevicesConnectedText(int count);

enum ComponentState : int {
    COMPONENT_NOT_CONNECTED = 0,
    COMPONENT_UPDATE_AVAILABLE = 1,
    COMPONENT_UP_TO_DATE = 2,
    COMPONENT_STORE_UNKNOWN = 3,  // connected, but the store could not be read yet
    COMPONENT_IN_BOOT_LOADER = 4,  // the brain is there only as its boot loader: no firmware runs
    COMPONENT_CHECKING = 5,  // connected; whether it is current waits for the check for new firmware
};

// What a row reads while the check for new firmware it depends on has not ended (UTF-8).
inline constexpr const char* kCheckingRowText = wxTRANSLATE("Checking for new firmware…");

// The brain and controller rows: one device, shown with its firmware version.
class Component {
public:
    Component(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
              wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem);
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // firstText: the version the device reports; secondText: the newest stored version;
    // count is not used. Any state other than those above only re-derives the button. A
    // brain in its boot loader can be updated whenever something is stored for it.
    virtual void SetState(int state, int count, const std::string& firstText, const std::string& secondText);

protected:
    // For the row of a kind of port device, whose version line counts the devices.
    Component(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
              wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem, bool portDevices);

    // Shows one of the three states; the button follows the flag, last.
    void Show(const wxString& versionText, const wxBitmap& icon, const wxString& statusText, bool updateAvailable,
              bool itemsEnabled);
    void UpdateButton();

private:
    wxStaticText* m_versionLabel;
    wxStaticBitmap* m_statusIcon;
    wxStaticText* m_statusLabel;
    wxButton* m_updateButton;
    wxMenuItem* m_fromFileItem;
    wxMenuItem* m_reinstallItem;
    bool m_updateAvailable = false;
    // What the row shows now; the icons are the program's shared pictures.
    wxString m_shownVersion;
    wxString m_shownStatus;
    const wxBitmap* m_shownIcon;
};
