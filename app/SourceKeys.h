#pragma once
// Which minisign public key must have signed the source's lists. The machine-wide keys file
// of a school's managed laptops comes first (its administrator's word holds whatever the user
// chose); then the key the user set with the source, or the machine-wide settings' key with a
// machine-wide source; then, for the official server, the key the build names.
//
// The keys file (MachineKeysFile) holds one source a line: the source as `source set` takes
// it (a folder or an address, or "official"), then, after a space or a tab, the key's base64
// line. Blank lines and lines starting with "#" are skipped.

#include <string>

#include "app/UpdateSourceSetting.h"

namespace Settings {
// The minisign public key (its base64 line) set with the user's source; absent when unsigned.
inline constexpr const char* kUpdateSourceKey = "UpdateSourceKey";
}  // namespace Settings

enum class KeyOrigin { None, MachineKeysFile, UserSetting, MachineWideSetting, Build };
struct SourceKey {
    std::string line;  // the key's base64 line; empty when the source is not signed
    KeyOrigin origin = KeyOrigin::None;
};

// The key of the source in use.
SourceKey KeyForSource(const UpdateSourceInUse& inUse);
// The keys file beside the machine-wide settings: /etc/oktu-firmware-update/source-keys.
std::string MachineKeysFile();
// The key's base64 line from a minisign public key file's path or the line itself; empty when
// argument is neither.
std::string PublicKeyLineFrom(const std::string& argument);
// The key id (as minisign prints it) of a base64 key line; empty when it is no key.
std::string KeyIdOf(const std::string& line);
