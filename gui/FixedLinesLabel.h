#pragma once
// A label whose line breaks are all in its text (put there by WrapLabel or by its author): the
// toolkit never wraps it on its own.

#include <wx/stattext.h>

class FixedLinesLabel : public wxStaticText {
public:
    FixedLinesLabel(wxWindow* parent, const wxString& label);

protected:
    wxSize DoGetBestSize() const override;
};
