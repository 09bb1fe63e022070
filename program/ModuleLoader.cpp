#include "program/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

void* LoadModuleEntry(const char* fileName, const char* entryName, int flags, std::string& problem) {
    const std::filesystem::path folder = ProgramFolder();
    // Never a relative path: that would load whatever lies in the current folder.
    if (folder.empty()) {
        problem = "/proc/self/exe cannot be read";
        return nullptr;
    }
    // The installed place first, so that an installed program never takes a module lying beside
    // it; OKTU_MODULE_FOLDER is that place, relative to the program's folder.
    const std::filesystem::path places[] = {
        (folder / OKTU_MODULE_FOLDER / fileName).lexically_normal(),
        folder / fileName,
    };
    for (const std::filesystem::path& place : places) {
        if (access(place.c_str(), F_OK) != 0) {
            if (problem.empty()) problem = place.string() + ": " + std::strerror(errno);
            continue;
        }
        // A module stays loaded until the program ends.
        void* module = dlopen(place.c_str(), flags);
        void* entry = module ? dlsym(module, entryName) : nullptr;
        if (!entry) problem = dlerror();
        return entry;
    }
    return nullptr;
}
