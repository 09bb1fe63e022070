#include "gui/Component.h"

#include <wx/button.h>
#include <wx/menuitem.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "gui/Pictures.h"
#include "gui/WrapLabel.h"

wxString NotConnectedVersionText(bool portDevices) {
    return portDevices ? PortDevicesConnectedText(0) : _("Version unknown");
}

wxString PortDevicesConnectedText(int count) {
    // TRANSLATORS: how many devices of this kind are on the brain's ports.
    return wxString::Format(wxPLURAL("%d Connected", "%d Connected", count), count);
}

namespace {
wxString CurrentVersion(const std::string& version) {
    return wxString::Format(_("Current Version: %s"), wxString::FromUTF8(version));
}
}  // namespace

Component::Component(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                     wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem)
    : Component(versionLabel, statusIcon, statusLabel, updateButton, fromFileItem, reinstallItem, false) {}

Component::Component(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                     wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem,
                     bool portDevices)
    : m_versionLabel(versionLabel),
      m_statusIcon(statusIcon),
      m_statusLabel(statusLabel),
      m_updateButton(updateButton),
      m_fromFileItem(fromFileItem),
      m_reinstallItem(reinstallItem),
      // What the window made the row with: a text or icon that already reads right is not
      // set again, which would lay the row out again.
      m_shownVersion(versionLabel->GetLabel()),
      m_shownStatus(statusLabel->GetLabel()),
      m_shownIcon(statusIcon->GetBitmap().IsSameAs(NotConnectedIcon()) ? &NotConnectedIcon() : nullptr) {
    // A state text kept as it is must still fit its width.
    WrapLabel(m_statusLabel, m_statusLabel->FromDIP(kStatusTextWidth));
    Show(NotConnectedVersionText(portDevices), NotConnectedIcon(), _("Not Connected"), false, false);
}

void Component::SetState(int state, int, const std::string& firstText, const std::string& secondText) {
    switch (state) {
        case COMPONENT_UPDATE_AVAILABLE:
            Show(CurrentVersion(firstText), UpdateAvailableIcon(),
                 // TRANSLATORS: the version waiting in the store of downloaded firmware.
                 wxString::Format(_("Update Available (%s)"), wxString::FromUTF8(secondText)), true, true);
            break;
        case COMPONENT_UP_TO_DATE:
            Show(CurrentVersion(firstText), UpToDateIcon(), _("Up to Date"), false, true);
            break;
        case COMPONENT_CHECKING:
            Show(CurrentVersion(firstText), WaitingIcon(), wxGetTranslation(wxString::FromUTF8(kCheckingRowText)), false, true);
            break;
        case COMPONENT_STORE_UNKNOWN:
            Show(CurrentVersion(firstText), NotConnectedIcon(), _("Stored Version Unknown"), false, true);
            break;
        case COMPONENT_IN_BOOT_LOADER:
            Show(NotConnectedVersionText(false), UpdateAvailableIcon(), wxGetTranslation(kInBootLoaderText),
                 !secondText.empty(), true);
            break;
        case COMPONENT_NOT_CONNECTED:
            Show(NotConnectedVersionText(false), NotConnectedIcon(), _("Not Connected"), false, false);
            break;
        default:
            UpdateButton();
    }
}

void Component::Show(const wxString& versionText, const wxBitmap& icon, const wxString& statusText,
                     bool updateAvailable, bool itemsEnabled) {
    // A scan reports every row, most of them as they were: setting a text again and wrapping
    // it costs the toolkit a text layout each, a dozen times over at every scan.
    if (versionText != m_shownVersion) {
        m_versionLabel->SetLabel(versionText);
        m_shownVersion = versionText;
    }
    if (&icon != m_shownIcon) {
        m_statusIcon->SetBitmap(icon);
        m_shownIcon = &icon;
    }
    if (statusText != m_shownStatus) {
        m_statusLabel->SetLabel(statusText);
        WrapLabel(m_statusLabel, m_statusLabel->FromDIP(kStatusTextWidth));
        m_shownStatus = statusText;
    }
    m_updateAvailable = updateAvailable;
    m_fromFileItem->Enable(itemsEnabled);
    m_reinstallItem->Enable(itemsEnabled);
    UpdateButton();
}

void Component::UpdateButton() { m_updateButton->Enable(m_updateAvailable); }
