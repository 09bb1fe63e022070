#include "tests/demo/UmockdevPreload.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
const char kPreload[] = "libumockdev-preload.so.0";
}  // namespace

void EnsureUmockdevPreloaded(char** argv) {
    const char* existing = std::getenv("LD_PRELOAD");
    if (existing && std::strstr(existing, kPreload)) return;
    std::string preload = kPreload;
    if (existing && *existing) preload = std::string(existing) + " " + preload;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror(argv[0]);
    std::exit(127);
}
