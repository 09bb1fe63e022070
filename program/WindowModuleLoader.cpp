// Finds and loads the window's module (see WindowModule.h).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/translation.h>

#include "program/CommandLine.h"
#include "program/ModuleLoader.h"
#include "program/WindowModule.h"

WindowEntry LoadWindowModule(std::string& problem) {
    // Its libraries join the global scope, as they would linked into the program: GTK's own
    // plug-ins (image loaders, input methods) are made to find them there. The module exports
    // only its entry.
    return reinterpret_cast<WindowEntry>(
        LoadModuleEntry(OKTU_WINDOW_MODULE, kWindowEntryName, RTLD_LAZY | RTLD_GLOBAL, problem));
}

int TellWindowMissing(const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n%s\n", kProgramName,
                 wxString::Format(_("The window cannot be opened: %s"), wxString::FromUTF8(problem)).utf8_string().c_str(),
                 wxString::Format(_("Install the program again. The commands work without the window: see \"%s --help\"."),
                                  kProgramName)
                     .utf8_string()
                     .c_str());
    return EXIT_FAILURE;
}
