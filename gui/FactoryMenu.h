#pragma once
// The hidden "Factory" menu of service commands, shown while a valid support code is stored.
// Each command logs a "GUI: ..." line and hands its job to the engine; the brain link worker
// reports the outcome as the end of a factory job.

#include <functional>

class Error;
class OKTUAppEngine;
class wxCommandEvent;
class wxFrame;
class wxMenu;
class wxMenuBar;

class FactoryMenu {
public:
    // Routes the commands to frame, whose menu bar gets the menu when the stored code unlocks
    // it. The menu is built before the engine is made; engine gives it once a command runs.
    FactoryMenu(wxFrame& frame, wxMenuBar& menuBar, std::function<OKTUAppEngine&()> engine);
    FactoryMenu(const FactoryMenu&) = delete;
    FactoryMenu& operator=(const FactoryMenu&) = delete;

    // Shows the menu exactly while the stored support code unlocks it.
    void BuildFactoryMenu();

private:
    void OnLogCommDataMenu(wxCommandEvent& event);
    void OnForceJoystickPresent(wxCommandEvent& event);
    void OnForceI2CPortUpdate(wxCommandEvent& event);
    void OnSetBrainSerialNumber(wxCommandEvent& event);
    void OnEraseCatalog(wxCommandEvent& event);
    void OnEraseEeprom(wxCommandEvent& event);
    void OnWriteDefaultEeprom(wxCommandEvent& event);
    // Tells the user when the worker refused a command because another job runs.
    void SayWhenBusy(const Error& workerAnswer);

    wxFrame& m_frame;
    wxMenuBar& m_menuBar;
    const std::function<OKTUAppEngine&()> m_engine;
    wxMenu* m_menu = nullptr;
    int m_lastIdNumber = -1;
};
