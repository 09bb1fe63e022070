/*
 * Replaces the layout's built-in message with the caller's and resizes the window to fit it.
 */
#include "gui/MessageDialog.h"

#include <wx/stattext.h>

MessageDialog::MessageDialog(wxWindow* parent, const wxString& message, const wxString& title)
    : MessageDialogBase(parent, wxID_ANY, title) {
    m_messageText->SetLabel(message);
    Fit();
}

void MessageDialog::OnOKButton(wxCommandEvent&) { Hide(); }
