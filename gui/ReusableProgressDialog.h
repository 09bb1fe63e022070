#pragma once
// An application-modal progress dialog that is created once and then hidden and shown again.
// The toolkit's dialog holds the other windows only from its creation until it is first
// hidden; shown again it would let the user click about the window mid-update. This one
// holds them again every time it is shown.

#include <wx/progdlg.h>

class ReusableProgressDialog : public wxProgressDialog {
public:
    using wxProgressDialog::wxProgressDialog;

    bool Show(bool show = true) override {
        if (show && !IsShown()) DisableOtherWindows();
        return wxProgressDialog::Show(show);
    }
};
