// Finds and loads the window's module (see WindowModule.h).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <wx/translation.h>

#include "program/CommandLine.h"
#include "program/WindowModule.h"

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

WindowEntry LoadWindowModule(std::string& problem) {
    const std::filesystem::path folder = ProgramFolder();
    // Never a relative path: that would load whatever lies in the current folder.
    if (folder.empty()) {
        problem = "/proc/self/exe cannot be read";
        return nullptr;
    }
    // The installed place first, so that an installed program never takes a module lying beside
    // it; OKTU_WINDOW_MODULE_FOLDER is that place, relative to the program's folder.
    const std::filesystem::path places[] = {
        (folder / OKTU_WINDOW_MODULE_FOLDER / OKTU_WINDOW_MODULE).lexically_normal(),
        folder / OKTU_WINDOW_MODULE,
    };
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) {
            if (problem.empty()) problem = place.string() + ": " + std::strerror(errno);
            continue;
        }
        // The module stays loaded until the program ends. Its libraries join the global scope,
        // as they would linked into the program: GTK's own plug-ins (image loaders, input
        // methods) are made to find them there. The module exports only its entry.
        void* module = dlopen(place.c_str(), RTLD_LAZY | RTLD_GLOBAL);
        void* entry = module ? dlsym(module, kWindowEntryName) : nullptr;
        if (entry) return reinterpret_cast<WindowEntry>(entry);
        problem = dlerror();
        return nullptr;
    }
    return nullptr;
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
