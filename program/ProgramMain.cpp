// The program's main, the main module's entry (MainModule.h). Without a command it loads the
// window's module, which starts the application object and its window; a command runs on the
// toolkit's base alone, so it needs no display and loads no GTK.
#include <wx/app.h>
#include <wx/init.h>

#include "app/Translations.h"
#include "program/CommandLine.h"
#include "program/MainModule.h"
#include "program/WindowModule.h"

extern "C" __attribute__((visibility("default"))) int OktuMain(int argc, char** argv) {
    const CommandLineRequest request = ParseCommandLine(argc, argv);
    std::string windowProblem;
    if (request.command == CommandLineRequest::Window)
        if (const WindowEntry window = LoadWindowModule(windowProblem)) return window(argc, argv);
    wxAppConsole::SetInstance(new wxAppConsole);
    // The command is parsed from the bytes themselves: the toolkit gets only the program's name,
    // or it would warn about (and drop) an argument that is not valid UTF-8, a file name say.
    int toolkitArgc = 1;
    wxInitializer toolkit(toolkitArgc, argv);
    if (!toolkit.IsOk()) return EXIT_USAGE;
    UseUserLanguage();
    if (request.command == CommandLineRequest::Window) return TellWindowMissing(windowProblem);
    // Parsed again in the user's language, which is known only now: a usage error reads in it.
    return RunCommandLine(ParseCommandLine(argc, argv));
}
