#pragma once
// Where an update's image came from, as the history's `source` column keeps it: a short
// token of plain words a script can read, made into sentences only where a person reads it.
//   "server HOST VERSION"   downloaded from the update server HOST
//   "folder PATH VERSION"   copied from the mirror folder PATH (a USB stick)
//   "web store VERSION"     from the store, stored before it kept where images came from
//   "file NAME", "restore image NAME", "factory command"

#include <string>

struct UpdateSource;

inline constexpr const char* kFactoryCommandSource = "factory command";

// What the store keeps of the source an image was stored from: "server HOST" or "folder PATH";
// empty for no source.
std::string ImageOriginOf(const UpdateSource& source);

// The history's source for the store's latest image: origin as the store keeps it (empty when
// not known) and the image's version.
std::string StoredImageSource(const std::string& origin, const std::string& version);

// A history source read back into its parts.
struct HistorySource {
    enum class Kind { Server, Folder, Store, File, RestoreImage, Factory, Other };
    Kind kind = Kind::Other;
    std::string name;     // the host, folder or file name; the whole text for Other
    std::string version;  // Server, Folder, Store
};
HistorySource ParseHistorySource(const std::string& source);
