/*
 * Fills a table of libcurl function pointers from the shared library at run time and hands that
 * one table to its callers. Curl runs Load once; Load opens the library, looks up each entry point
 * and runs the global initialisation before giving the table out, so a pointer that is not null is
 * ready for use. A failure at any of these steps is logged and leaves null for the rest of the
 * run, with no second attempt.
 */
#include "store/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include <wx/log.h>

namespace {

// The library's binary interface; the name the Debian package libcurl4 installs it under.
const char kLibraryName[] = "libcurl.so.4";

// Casts the symbol to the field's own type. Only the first absent name is kept, so Load can look
// up everything and test missing once at the end.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && missing.empty()) missing = name;
    return function != nullptr;
}

const CurlLibrary* Load() {
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a transfer;
    // RTLD_LOCAL keeps the library's symbols out of the global scope.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        wxLogError("The network library %s cannot be loaded: %s", kLibraryName, reason ? reason : "unknown reason");
        return nullptr;
    }
    static CurlLibrary curl{};
    std::string missing;
    Resolve(library, "curl_easy_init", curl.easyInit, missing);
    Resolve(library, "curl_easy_setopt", curl.easySetopt, missing);
    Resolve(library, "curl_easy_perform", curl.easyPerform, missing);
    Resolve(library, "curl_easy_getinfo", curl.easyGetinfo, missing);
    Resolve(library, "curl_easy_cleanup", curl.easyCleanup, missing);
    Resolve(library, "curl_easy_strerror", curl.easyStrerror, missing);
    Resolve(library, "curl_url", curl.url, missing);
    Resolve(library, "curl_url_set", curl.urlSet, missing);
    Resolve(library, "curl_url_get", curl.urlGet, missing);
    Resolve(library, "curl_url_cleanup", curl.urlCleanup, missing);
    Resolve(library, "curl_free", curl.free, missing);
    decltype(&::curl_global_init) globalInit = nullptr;
    Resolve(library, "curl_global_init", globalInit, missing);
    if (!missing.empty()) {
        wxLogError("The network library %s is too old: it has no %s", kLibraryName, missing);
        return nullptr;  // the library stays loaded: unloading what may have run is not safe
    }
    const CURLcode initialised = globalInit(CURL_GLOBAL_ALL);
    if (initialised != CURLE_OK) {
        wxLogError("The network library %s could not be initialised (libcurl error %d)", kLibraryName,
                   static_cast<int>(initialised));
        return nullptr;
    }
    return &curl;
}

}  // namespace

const CurlLibrary* Curl() {
    static std::once_flag once;
    static const CurlLibrary* library = nullptr;
    // Threads that arrive during the first call wait until Load has returned, so none sees a
    // half-filled table.
    std::call_once(once, [] { library = Load(); });
    return library;
}
