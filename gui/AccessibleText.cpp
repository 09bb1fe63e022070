#include "gui/AccessibleText.h"

#include <gtk/gtk.h>

#include <wx/string.h>
#include <wx/window.h>

namespace {

// The accessible object GTK keeps for the control's widget; null before the widget exists.
AtkObject* AccessibleOf(wxWindow* window) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

// Each change is announced to assistive technology, so an unchanged text is not set again.
bool Differs(const char* now, const wxString& text) { return !now || wxString::FromUTF8(now) != text; }

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    AtkObject* accessible = AccessibleOf(window);
    if (accessible && Differs(atk_object_get_name(accessible), name)) atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
    AtkObject* accessible = AccessibleOf(window);
    if (accessible && Differs(atk_object_get_description(accessible), description))
        atk_object_set_description(accessible, description.utf8_str());
}
