/*
 * Builds one centred column of widgets inside a raised panel, with the OK button under the panel
 * in the dialog's own sizer. All of it happens in the constructor, which ends by fitting and
 * centring the dialog. The name and version labels hold placeholders and stay reachable as
 * members, so the creator fills them in afterwards; the fit made here is to the placeholder texts.
 */
#include "gui/AboutDialog.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "gui/Pictures.h"

namespace {
// Sizes relative to the desktop's font, so texts made larger there are larger here too.
wxFont AboutFont(const wxWindow* text, float scale, wxFontWeight weight) {
    // Scaled returns a new font and leaves the control's own alone until SetFont: from 10 points,
    // 1.2 gives 12 and 0.9 gives 9.
    wxFont font = text->GetFont().Scaled(scale);
    font.SetWeight(weight);
    return font;
}
}  // namespace

AboutDialog::AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    wxBoxSizer* outer = new wxBoxSizer(wxVERTICAL);

    wxPanel* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED | wxTAB_TRAVERSAL);
    // The panel keeps the theme's own colours: a fixed white one showed the light text of a
    // dark theme on white.
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);

    sizer->Add(new wxStaticBitmap(panel, wxID_ANY, ProductLogoBitmap()), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    m_applicationNameText = new wxStaticText(panel, wxID_ANY, "{{Application Name}}", wxDefaultPosition,
                                             wxDefaultSize, wxALIGN_CENTER_HORIZONTAL);
    m_applicationNameText->SetFont(AboutFont(m_applicationNameText, 1.2f, wxFONTWEIGHT_BOLD));
    sizer->Add(m_applicationNameText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    // Without auto-resize the label keeps the full width wxEXPAND gives it, so a version text set
    // later is still centred in the column.
    m_versionText = new wxStaticText(panel, wxID_ANY, "Version {{VERSION}}", wxDefaultPosition, wxDefaultSize,
                                     wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_versionText->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    sizer->Add(m_versionText, 0, wxEXPAND | wxALL, 5);

    // Height beyond the minimum is shared equally by the four spacers, one above the line, two
    // below it and one above the notice: 40 spare pixels give 10 each.
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticLine(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
               wxEXPAND | wxALL, 5);
    sizer->AddStretchSpacer();
    sizer->AddStretchSpacer();

    wxStaticText* caption = new wxStaticText(panel, wxID_ANY, _("Product Website:"), wxDefaultPosition, wxDefaultSize,
                                             wxALIGN_CENTER_HORIZONTAL);
    caption->SetFont(AboutFont(caption, 1.0f, wxFONTWEIGHT_BOLD));
    sizer->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    wxHyperlinkCtrl* link = new wxHyperlinkCtrl(panel, wxID_ANY, OKTU_PRODUCT_WEBSITE, OKTU_PRODUCT_WEBSITE,
                                                wxDefaultPosition, wxDefaultSize,
                                                wxHL_ALIGN_CENTRE | wxHL_CONTEXTMENU | wxBORDER_NONE);
    sizer->Add(link, 0, wxALIGN_CENTER_HORIZONTAL, 0);

    sizer->AddStretchSpacer();
    wxStaticText* notice = new wxStaticText(panel, wxID_ANY, OKTU_NOTICE, wxDefaultPosition, wxDefaultSize,
                                            wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    notice->SetFont(AboutFont(notice, 0.9f, wxFONTWEIGHT_BOLD));
    sizer->Add(notice, 0, wxEXPAND | wxALL, 5);

    panel->SetSizer(sizer);
    outer->Add(panel, 1, wxEXPAND | wxALL, 10);
    // The stock id brings its own label and wxDialog's built-in handling, so no event is bound
    // here.
    outer->Add(new wxButton(this, wxID_OK), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    SetSizer(outer);
    Layout();
    // Fit replaces the size passed in, and centring comes last because it depends on the final
    // size.
    outer->Fit(this);
    Centre(wxBOTH);
}
