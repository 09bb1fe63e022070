#include "gui/DialogsOnClose.h"

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/toplevel.h>

namespace {

// A message box is GTK's own dialog, run by GTK's loop: wxWidgets cannot end it, its answer can.
void AnswerOpenMessageBoxes() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next) {
        GtkWidget* widget = GTK_WIDGET(window->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget)) continue;
        const gchar* title = gtk_window_get_title(GTK_WINDOW(widget));
        wxLogMessage("GUI: the window is closing: the box \"%s\" is closed", wxString::FromUTF8(title ? title : ""));
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
    }
    g_list_free(windows);
}

}  // namespace

DialogsOnClose::DialogsOnClose() { Register(); }

DialogsOnClose::~DialogsOnClose() { Unregister(); }

void DialogsOnClose::EndAll() {
    m_ending = true;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (!dialog || !dialog->IsModal()) continue;
        wxLogMessage("GUI: the window is closing: the dialog \"%s\" is closed", dialog->GetTitle());
        dialog->EndModal(wxID_CANCEL);
    }
    AnswerOpenMessageBoxes();
}

int DialogsOnClose::Enter(wxDialog* dialog) {
    if (!m_ending) return wxID_NONE;
    wxLogMessage("GUI: the window is closing: the dialog \"%s\" is not shown", dialog->GetTitle());
    return wxID_CANCEL;
}
