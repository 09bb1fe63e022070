// The program's entry point: the toolkit starts the application object.
#include "program/OktuApp.h"

wxIMPLEMENT_APP(OktuApp);
