#pragma once
// Layout of the brain's turn-on prompt: the brain picture beside a message on white, and an
// OK button below. MessageDialog gives it its behaviour.

#include <wx/dialog.h>

class wxButton;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;

class MessageDialogBase : public wxDialog {
public:
    MessageDialogBase(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& title = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 150),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    ~MessageDialogBase() override;

protected:
    wxPanel* m_topPanel;
    wxStaticBitmap* m_picture;
    wxStaticText* m_messageText;
    wxPanel* m_bottomPanel;
    wxButton* m_okButton;

    virtual void OnOKButton(wxCommandEvent& event) { event.Skip(); }
};

// "Tahoma" where the system has it, else the default Swiss face.
wxFont DialogButtonFont();
