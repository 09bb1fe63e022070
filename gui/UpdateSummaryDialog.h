#pragma once
// What a finished update run did to each device: updated from which version to which,
// failed and why, or not started. "OK" closes it.

#include <wx/dialog.h>
#include <wx/translation.h>

struct UpdateSummary;

inline constexpr const char* kSummaryTitle = wxTRANSLATE("Update Results");

class UpdateSummaryDialog : public wxDialog {
public:
    UpdateSummaryDialog(wxWindow* parent, const UpdateSummary& summary);
};
