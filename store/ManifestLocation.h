#pragma once
// Where a check for new versions reads its manifest: a web address, or a mirror folder on
// this computer or a mounted share. The build names the official server (the CMake cache
// variable OKTU_MANIFEST_URL, empty when the build has none); the environment variable of
// the same name, when set and not empty, replaces every other choice for one run.

#include <string>

inline constexpr const char* kManifestUrlVariable = "OKTU_MANIFEST_URL";

struct UpdateSource {
    enum class Kind { None, Web, Folder };
    Kind kind = Kind::None;
    std::string url;           // Web: the manifest's address
    std::string folder;        // Folder: the mirror folder
    std::string manifestName;  // Folder: the manifest's file name in it
    // The minisign public key (its base64 line) that must have signed the list; empty when
    // the source is not signed.
    std::string publicKey;

    // The address or the folder, for the log and for messages.
    std::string Describe() const { return kind == Kind::Folder ? folder : url; }
};

// Reads a source as it is written in a setting or the environment: an absolute path names a
// mirror folder (its manifest is "manifest.txt"), a file:// URL names a manifest file whose
// folder is the mirror, anything else is a web address; the empty text is no source.
UpdateSource SourceFromText(const std::string& text);

// The build's manifest URL; empty when the build names no server.
std::string BuildManifestUrl();
// The public key of the build's official server (a minisign base64 line); empty when the
// build names none.
std::string BuildOfficialKey();
// The signature file's name beside a list: the list's own name with ".minisig".
std::string SignatureNameOf(const std::string& listName);
// The environment variable's value, or the empty text when it is unset or empty.
std::string ManifestUrlFromEnvironment();
