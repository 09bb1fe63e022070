#include "store/DamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

std::string DateSuffix() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, ".damaged-%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

std::string SetDamagedFileAside(const std::string& path, std::string& error,
                                const std::vector<std::string>& companions) {
    const std::string base = path + DateSuffix();
    std::string keptAs = base;
    for (int n = 2; Exists(keptAs); ++n) keptAs = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), keptAs.c_str()) != 0) {
        error = std::strerror(errno);
        return "";
    }
    // Files kept beside it (a write-ahead log that was never merged, say) belong to the
    // damaged copy: the copy is only complete with them, and they do not belong beside
    // the fresh file that takes the old one's name.
    for (const std::string& companion : companions)
        if (Exists(path + companion)) std::rename((path + companion).c_str(), (keptAs + companion).c_str());
    return keptAs;
}
