#pragma once
// A modeless prompt that stays on top of the window; its OK button only hides it, so the
// owner keeps one and shows it again whenever needed.

#include "gui/MessageDialogBase.h"

class MessageDialog : public MessageDialogBase {
public:
    MessageDialog(wxWindow* parent, const wxString& message, const wxString& title);

protected:
    void OnOKButton(wxCommandEvent& event) override;
};
