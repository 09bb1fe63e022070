#include "gui/Component.h"

#include <wx/button.h>
#include <wx/menuitem.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "gui/Pictures.h"

Component::Component(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                     wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem)
    : m_versionLabel(versionLabel),
      m_statusIcon(statusIcon),
      m_statusLabel(statusLabel),
      m_updateButton(updateButton),
      m_fromFileItem(fromFileItem),
      m_reinstallItem(reinstallItem) {
    Component::SetState(COMPONENT_NOT_CONNECTED, 0, "", "");
}

void Component::SetState(int state, int, const std::string& firstText, const std::string& secondText) {
    switch (state) {
        case COMPONENT_UPDATE_AVAILABLE:
            Show("Current Version: " + wxString(firstText), UpdateAvailableIcon(),
                 "Update Available (" + wxString(secondText) + ")", true, true);
            break;
        case COMPONENT_UP_TO_DATE:
            Show("Current Version: " + wxString(firstText), UpToDateIcon(), "Up to Date", false, true);
            break;
        case COMPONENT_STORE_UNKNOWN:
            Show("Current Version: " + wxString(firstText), NotConnectedIcon(), "Stored Version Unknown", false, true);
            break;
        case COMPONENT_NOT_CONNECTED:
            Show("Current Version: N/A", NotConnectedIcon(), "Not Connected", false, false);
            break;
        default:
            UpdateButton();
    }
}

void Component::Show(const wxString& versionText, const wxBitmap& icon, const wxString& statusText,
                     bool updateAvailable, bool itemsEnabled) {
    m_versionLabel->SetLabel(versionText);
    m_statusIcon->SetBitmap(icon);
    m_statusLabel->SetLabel(statusText);
    m_updateAvailable = updateAvailable;
    m_fromFileItem->Enable(itemsEnabled);
    m_reinstallItem->Enable(itemsEnabled);
    UpdateButton();
}

void Component::UpdateButton() { m_updateButton->Enable(m_updateAvailable); }
