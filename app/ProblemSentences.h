#pragma once
// The sentences that tell a user why a file or a firmware list could not be used: one table,
// shared by the window and the command line, so both name the same source and the same cause.
// Each is made with MadeSentence: English for the log, the user's language where shown
// (ShownText). Names from outside (paths, folders, servers) are shown with bytes that are not
// UTF-8 escaped as \xNN, never dropped.

#include <string>

#include "store/ListFailure.h"
#include "store/ManifestLocation.h"
#include "store/RegularFile.h"
#include "store/WebUpdateReceiver.h"

// A name from the file system or a server, as a sentence shows it.
std::string ShownName(const std::string& name);

// Why the file at path (a firmware file the user named) cannot be used.
std::string FileProblemSentence(const FileReadResult& result, const std::string& path);

// Why a check for new versions got no usable firmware list: its source and the cause.
std::string ListFailureSentence(const ListFailure& failure);
// A mirror folder's signed list used past its expiry date (YYYY-MM-DD).
std::string ExpiredListSentence(const std::string& folder, const std::string& date);
// Images (devices, named in a list) that are not the ones their signed list names.
std::string NotAsSignedSentence(const std::string& devices);

// Why a check did not bring an image of the list from source into the store: it could not be
// fetched, or the store refused it (a full disk, ...).
std::string FailedDownloadSentence(const FailedDownload& image, const UpdateSource& source);
