/*
 * Turns the state of one kind of port device into the texts, icon and flags that the base class
 * shows, with the device count on the version line.
 */
#include "gui/I2CComponent.h"

#include <wx/bitmap.h>
#include <wx/string.h>
#include <wx/translation.h>

#include <cstdlib>

#include "gui/Pictures.h"

I2CComponent::I2CComponent(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                           wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem)
    : Component(versionLabel, statusIcon, statusLabel, updateButton, fromFileItem, reinstallItem, true) {}

void I2CComponent::SetState(int state, int count, const std::string&, const std::string& secondText) {
    switch (state) {
        case COMPONENT_UPDATE_AVAILABLE: {
            // The number is needed to choose the plural form: "1" gives "1 Update Needed", "3"
            // gives "3 Updates Needed". Text without a leading number counts as 0.
            const long needed = std::strtol(secondText.c_str(), nullptr, 10);
            Show(PortDevicesConnectedText(count), UpdateAvailableIcon(),
                 wxString::Format(wxPLURAL("%ld Update Needed", "%ld Updates Needed", needed), needed), true, true);
            break;
        }
        case COMPONENT_UP_TO_DATE:
            Show(PortDevicesConnectedText(count), UpToDateIcon(), _("Up to Date"), false, true);
            break;
        case COMPONENT_NOT_CONNECTED:
            Show(NotConnectedVersionText(true), NotConnectedIcon(), _("Not Connected"), false, false);
            break;
        default:
            // Other states leave the texts and icon as they were.
            UpdateButton();
    }
}
