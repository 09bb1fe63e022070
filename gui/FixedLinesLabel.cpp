#include "gui/FixedLinesLabel.h"

#include <gtk/gtk.h>

// wxStaticText leaves GTK's own wrapping on and turns it off and on again around every
// measurement of its best size. Each turn makes GTK lay the text out again, word by word for
// its narrowest width, about twenty times for each label before the window is first shown.
// Without GTK's wrapping a label is laid out once for the size it asks for.
FixedLinesLabel::FixedLinesLabel(wxWindow* parent, const wxString& label) : wxStaticText(parent, wxID_ANY, label) {
    gtk_label_set_line_wrap(GTK_LABEL(GetHandle()), FALSE);
}

wxSize FixedLinesLabel::DoGetBestSize() const {
    wxSize size = wxControl::DoGetBestSize();
    // As wxStaticText does: a pixel more, against GTK taking a text as one pixel too wide.
    size.x++;
    return size;
}
