#pragma once
// Once the window is closing, no box may keep the program alive: a modal dialog runs a loop of
// its own, and one still open when the window has gone would keep the process running with
// nothing left to answer it for. From EndAll() on, the dialogs open are ended as if dismissed
// (Cancel) and any asked for later is answered Cancel without being shown.

#include <wx/modalhook.h>

class DialogsOnClose : public wxModalDialogHook {
public:
    DialogsOnClose();
    ~DialogsOnClose() override;
    DialogsOnClose(const DialogsOnClose&) = delete;
    DialogsOnClose& operator=(const DialogsOnClose&) = delete;

    void EndAll();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    bool m_ending = false;
};
