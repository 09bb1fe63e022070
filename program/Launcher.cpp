// The program's executable: loads the main module (MainModule.h) and runs it. It links nothing
// but the C and C++ runtimes, and the main module's libraries stay out of the global scope.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "program/MainModule.h"
#include "program/ModuleLoader.h"

int main(int argc, char** argv) {
    std::string problem;
    if (const auto entry = reinterpret_cast<MainEntry>(
            LoadModuleEntry(OKTU_MAIN_MODULE, kMainEntryName, RTLD_LAZY | RTLD_LOCAL, problem)))
        return entry(argc, argv);
    // Nothing here can translate: the catalogues are read by the module that is missing.
    std::fprintf(stderr, "%s: %s\nInstall the program again.\n", OKTU_PROGRAM_NAME, problem.c_str());
    return EXIT_FAILURE;
}
