#pragma once
// What assistive technology (a screen reader) hears for a control beyond its visible label:
// which device an "Update" button updates, a row's state together with its device's name.
// wxWidgets has no such interface on GTK, so these set the name and description of the
// widget's accessible object, which the desktop's accessibility bus reads.

class wxString;
class wxWindow;

void SetAccessibleName(wxWindow* window, const wxString& name);
void SetAccessibleDescription(wxWindow* window, const wxString& description);
