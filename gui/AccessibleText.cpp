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

}  // namespace

void SetAccessibleName(wxWindow* window, const wxString& name) {
    if (AtkObject* accessible = AccessibleOf(window)) atk_object_set_name(accessible, name.utf8_str());
}

void SetAccessibleDescription(wxWindow* window, const wxString& description) {
    if (AtkObject* accessible = AccessibleOf(window)) atk_object_set_description(accessible, description.utf8_str());
}
