#include "gui/I2CComponent.h"

#include <wx/bitmap.h>
#include <wx/string.h>

#include "gui/Pictures.h"

I2CComponent::I2CComponent(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                           wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem)
    : Component(versionLabel, statusIcon, statusLabel, updateButton, fromFileItem, reinstallItem) {
    // The base constructor showed its own texts; a port row reads differently.
    I2CComponent::SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
}

void I2CComponent::SetState(int state, int count, const std::string&, const std::string& secondText) {
    const wxString connected = wxString::Format("%d Connected", count);
    switch (state) {
        case COMPONENT_UPDATE_AVAILABLE:
            Show(connected, UpdateAvailableIcon(), wxString(secondText) + " Update(s) Needed", true, true);
            break;
        case COMPONENT_UP_TO_DATE:
            Show(connected, UpToDateIcon(), "Up to Date", false, true);
            break;
        case COMPONENT_NOT_CONNECTED:
            Show("0 Connected", NotConnectedIcon(), "Not Connected", false, false);
            break;
        default:
            UpdateButton();
    }
}
