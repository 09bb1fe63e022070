#include "gui/InfoBarText.h"

#include <gtk/gtk.h>

#include <wx/infobar.h>

void WrapInfoBarMessage(wxInfoBar* bar, int chars) {
    GtkWidget* widget = bar->GetHandle();
    if (!widget || !GTK_IS_INFO_BAR(widget)) return;  // the generic bar of another port
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(widget))));
    for (GList* child = children; child; child = child->next) {
        if (!GTK_IS_LABEL(child->data)) continue;
        GtkLabel* label = GTK_LABEL(child->data);
        gtk_label_set_line_wrap(label, TRUE);
        gtk_label_set_max_width_chars(label, chars);
    }
    g_list_free(children);
}
