#pragma once
// The window classes with their controls and dialogs opened to the tests.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/stattext.h>

#include "gui/MainFrame.h"
#include "store/WebDownloader.h"

template <class Frame>
class OpenFrame : public Frame {
public:
    using Frame::Frame;
    using Frame::m_sourceInfoBar;
    using Frame::m_connectHint;
    using Frame::m_blockoRadioButton;
    using Frame::m_scribaRadioButton;
    using Frame::m_otherRadioButton;
    using Frame::m_brainRow;
    using Frame::m_controllerRow;
    using Frame::m_motorRow;
    using Frame::m_touchLedRow;
    using Frame::m_colorSensorRow;
    using Frame::m_gyroSensorRow;
    using Frame::m_distanceSensorRow;
    using Frame::m_updateAllButton;
    using Frame::m_rowsWindow;
    using Frame::m_menuBar;
    using Frame::m_portFromFileItems;
    using Frame::m_reinstallPortItems;
    using Frame::m_checkForNewVersionsItem;
    using Frame::m_classroomItem;
    using Frame::m_restoreBrainItem;
    using Frame::m_supportCodeItem;
    using Frame::m_saveLogFilesItem;
    using Frame::m_historyItem;
    using Frame::m_preferencesItem;
    using Frame::m_saveFirmwareItem;

    // In display order.
    std::vector<DeviceRow*> Rows() {
        return {&m_brainRow, &m_controllerRow, &m_motorRow, &m_touchLedRow,
                &m_colorSensorRow, &m_gyroSensorRow, &m_distanceSensorRow};
    }
};

// The robots of a hub with no Robot Brain on it, for windows whose tests connect none: Classroom
// Mode's station for several robots at once then handles none.
class HubWithoutBrains final : public HubRobots {
public:
    std::vector<std::string> BrainsConnected() override { return {}; }
    RobotLine Handle(const std::string& portPath, const std::string&, RobotWatch&,
                     const std::function<bool()>&) override {
        RobotLine line;
        line.brain.portPath = portPath;
        line.result = RobotResult::Failed;
        line.reason = "no Robot Brain is connected";
        return line;
    }
};

class OpenMainFrame : public OpenFrame<MainFrame> {
public:
    explicit OpenMainFrame(const OKTUAppEngine::BrainLinkFactory& makeBrainLink, Clock& clock = SystemClock(),
                           std::shared_ptr<HubRobots> hubRobots = std::make_shared<HubWithoutBrains>())
        : OpenFrame<MainFrame>(makeBrainLink, std::move(hubRobots), clock) {
        // Bound before the first check can end; the window's own handlers still run.
        Bind(EVT_WEB_DOWNLOADER_COMPLETE, &OpenMainFrame::CountWebCheckEnd, this);
        Bind(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, &OpenMainFrame::CountWebCheckEnd, this);
        Bind(EVT_SCAN_COMPLETED, &OpenMainFrame::CountScanEnd, this);
    }
    using MainFrame::Engine;
    using MainFrame::RowsChanged;
    using MainFrame::m_rows;
    using MainFrame::RefreshSourceInfoBar;
    using MainFrame::m_updates;
    using MainFrame::m_webCheck;
    using MainFrame::m_aboutDialog;
    using MainFrame::m_historyDialog;
    using MainFrame::m_classroom;
    using MainFrame::m_hub;
    using MainFrame::m_resourcesDirectory;

    // The folder the firmware chooser answers with when set: GTK's folder chooser takes a
    // folder only from a click in it.
    wxString firmwareFolder;
    wxString ChooseFirmwareFolder() override {
        return firmwareFolder.empty() ? MainFrame::ChooseFirmwareFolder() : firmwareFolder;
    }

    // Whether the brain's picture and the hint to connect it are shown.
    bool ConnectHintShown() const { return m_connectHint->IsShown(); }

    // Web checks whose outcome the window has handled.
    int webChecksEnded = 0;
    // Whole scans that have reached the window.
    int scansShown = 0;

private:
    void CountWebCheckEnd(wxThreadEvent& event) {
        ++webChecksEnded;
        event.Skip();
    }
    void CountScanEnd(wxThreadEvent& event) {
        ++scansShown;
        event.Skip();
    }
};

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/menuitem.h>
#include <wx/radiobut.h>

// What a click does: the button's command event, which travels up to the frame.
inline bool Click(wxButton* button) {
    if (!button->IsEnabled()) return false;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    return true;
}

// The item with the label in the menu with the title; null when either is missing.
inline wxMenuItem* FindMenuItem(wxMenuBar* bar, const char* title, const char* label) {
    const int index = bar->FindMenu(title);
    if (index == wxNOT_FOUND) return nullptr;
    wxMenu* menu = bar->GetMenu(static_cast<size_t>(index));
    const int id = menu->FindItem(label);
    return id == wxNOT_FOUND ? nullptr : menu->FindItem(id);
}

// What choosing an enabled menu item does.
inline bool Choose(wxFrame* frame, wxMenuItem* item) {
    if (!item->IsEnabled()) return false;
    wxCommandEvent event(wxEVT_MENU, item->GetId());
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
    return true;
}
