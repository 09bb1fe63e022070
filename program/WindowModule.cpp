// The window module's entry (see WindowModule.h).
#include "program/WindowModule.h"

#include <wx/app.h>

#include "program/OktuApp.h"

wxIMPLEMENT_APP_NO_MAIN(OktuApp);

extern "C" __attribute__((visibility("default"))) int OktuRunWindow(int argc, char** argv) {
    return wxEntry(argc, argv);
}
