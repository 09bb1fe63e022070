#include "gui/UpdateSummaryDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/UpdateSession.h"
#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"
#include "gui/Pictures.h"

namespace {
const int kTextWidth = 420;

const wxBitmap& OutcomeIcon(UpdateOutcome outcome) {
    return outcome == UpdateOutcome::Succeeded ? UpToDateIcon()
           : outcome == UpdateOutcome::Failed || outcome == UpdateOutcome::Unconfirmed ? UpdateAvailableIcon()
                                               : WaitingIcon();
}
}  // namespace

UpdateSummaryDialog::UpdateSummaryDialog(wxWindow* parent, const UpdateSummary& summary)
    : wxDialog(parent, wxID_ANY, wxGetTranslation(kSummaryTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    wxStaticText* headline = new wxStaticText(this, wxID_ANY, SummaryHeadline(summary));
    headline->SetFont(headline->GetFont().Bold());
    sizer->Add(headline, 0, wxALL, 10);

    wxFlexGridSizer* rows = new wxFlexGridSizer(3, wxSize(8, 8));
    rows->AddGrowableCol(2);
    for (const UpdateStep& step : summary.steps) {
        rows->Add(new wxStaticBitmap(this, wxID_ANY, OutcomeIcon(step.outcome)), 0, wxALIGN_TOP | wxTOP, 2);
        wxStaticText* device = new wxStaticText(this, wxID_ANY, StepDeviceName(step.type, step.port));
        device->SetFont(device->GetFont().Bold());
        rows->Add(device, 0, wxALIGN_TOP);
        wxStaticText* result = new wxStaticText(this, wxID_ANY, StepResultText(step));
        result->Wrap(kTextWidth);
        rows->Add(result, 1, wxEXPAND);
    }
    sizer->Add(rows, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    if (!summary.historyNotSaved.empty()) {
        wxStaticText* unsaved = new wxStaticText(this, wxID_ANY, ShownText(wxString::FromUTF8(summary.historyNotSaved)));
        unsaved->Wrap(kTextWidth);
        sizer->Add(unsaved, 0, wxALL, 10);
    }
    sizer->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    CentreOnParent();
}
