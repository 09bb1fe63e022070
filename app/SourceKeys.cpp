#include "app/SourceKeys.h"

#include <fstream>
#include <sstream>

#include "app/Settings.h"
#include "app/UserFolders.h"
#include "store/ListSignature.h"

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The key the keys file gives the source written as text; empty when it gives none.
std::string KeyFromFile(const std::string& text) {
    std::ifstream file(MachineKeysFile());
    std::string line;
    while (std::getline(file, line)) {
        line = Trimmed(line);
        const size_t gap = line.find_last_of(" \t");
        if (line.empty() || line[0] == '#' || gap == std::string::npos) continue;
        if (Trimmed(line.substr(0, gap)) == text) return line.substr(gap + 1);
    }
    return "";
}

}  // namespace

std::string MachineKeysFile() {
    const std::string global = GlobalConfigFile();
    return global.substr(0, global.rfind('/') + 1) + "oktu-firmware-update/source-keys";
}

SourceKey KeyForSource(const UpdateSourceInUse& inUse) {
    if (inUse.text.empty()) return {};
    const bool official = inUse.origin == UpdateSourceOrigin::Build;
    std::string line = KeyFromFile(official ? Settings::kOfficialSource : inUse.text);
    if (!line.empty()) return {line, KeyOrigin::MachineKeysFile};
    switch (inUse.origin) {
        case UpdateSourceOrigin::UserSetting:
            if (!Settings::UserFileHas(Settings::kUpdateSourceKey)) return {};
            return {Settings::ReadText(Settings::kUpdateSourceKey, ""), KeyOrigin::UserSetting};
        case UpdateSourceOrigin::MachineWideSetting:
            line = Settings::ReadText(Settings::kUpdateSourceKey, "");
            return {line, line.empty() ? KeyOrigin::None : KeyOrigin::MachineWideSetting};
        case UpdateSourceOrigin::Build:
            line = BuildOfficialKey();
            return {line, line.empty() ? KeyOrigin::None : KeyOrigin::Build};
        case UpdateSourceOrigin::Environment: break;
    }
    return {};
}

std::string PublicKeyLineFrom(const std::string& argument) {
    MinisignKey key;
    if (ParsePublicKey(argument, key)) return PublicKeyLine(key);
    std::ifstream file(argument);
    std::stringstream text;
    text << file.rdbuf();
    if (file && text.str().size() < kSignatureFileMaxBytes && ParsePublicKey(text.str(), key)) return PublicKeyLine(key);
    return "";
}

std::string KeyIdOf(const std::string& line) {
    MinisignKey key;
    return ParsePublicKey(line, key) ? KeyIdText(key.id) : "";
}
