// The program's entry point: the toolkit starts the application object.
#include "app/OktuApp.h"

wxIMPLEMENT_APP(OktuApp);
