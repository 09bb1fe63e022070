/*
 * Builds a two-part dialog, a white message panel above a button panel, with nested sizers, and
 * routes the OK click to a virtual handler. The constructor creates the children and binds the
 * button last; the destructor undoes that binding. A derived class changes the message after this
 * constructor has run, and must then fit the window again itself.
 */
#include "gui/MessageDialogBase.h"

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "gui/Pictures.h"

wxFont DialogButtonFont() {
    const wxString face = wxFontEnumerator::IsValidFacename("Tahoma") ? "Tahoma" : "";
    return wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face);
}

MessageDialogBase::MessageDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    m_topPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_topPanel->SetBackgroundColour(wxColour(255, 255, 255));
    wxBoxSizer* topSizer = new wxBoxSizer(wxHORIZONTAL);
    // An empty spacer still takes its border: 10 + 10 pixels, so with the picture's own 10 the
    // picture starts 30 pixels in.
    topSizer->Add(0, 0, 0, wxEXPAND | wxALL, 10);
    m_picture = new wxStaticBitmap(m_topPanel, wxID_ANY, BrainPicture());
    topSizer->Add(m_picture, 0, wxALIGN_CENTER | wxALL, 10);
    m_messageText = new wxStaticText(m_topPanel, wxID_ANY, _("Please turn the OKTU Brain back on to continue."));
    topSizer->Add(m_messageText, 1, wxALIGN_CENTER | wxALL, 10);
    topSizer->Add(0, 0, 0, wxEXPAND | wxALL, 10);
    m_topPanel->SetSizer(topSizer);
    // Proportion 1 here against 0 for the button panel gives all spare height to the white area.
    mainSizer->Add(m_topPanel, 1, wxEXPAND, 0);

    m_bottomPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* bottomSizer = new wxBoxSizer(wxVERTICAL);
    m_okButton = new wxButton(m_bottomPanel, wxID_ANY, _("OK"));
    m_okButton->SetFont(DialogButtonFont());
    m_okButton->SetMinSize(wxSize(90, -1));
    bottomSizer->Add(m_okButton, 0, wxALIGN_RIGHT | wxALL, 10);
    m_bottomPanel->SetSizer(bottomSizer);
    mainSizer->Add(m_bottomPanel, 0, wxEXPAND, 0);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    // The pointer names a virtual method, so a click reaches the derived class's override.
    m_okButton->Bind(wxEVT_BUTTON, &MessageDialogBase::OnOKButton, this);
}

// The button still exists here, because child windows are destroyed later, by the base class
// destructors.
MessageDialogBase::~MessageDialogBase() { m_okButton->Unbind(wxEVT_BUTTON, &MessageDialogBase::OnOKButton, this); }
