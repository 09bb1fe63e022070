#pragma once
// Why a check for new versions got no usable firmware list, with what a message needs to name
// the source and the cause. Travels with EVT_WEB_DOWNLOADER_MANIFEST_FAILURE.

#include <string>

#include "store/RegularFile.h"

enum ManifestStatus : int {
    MANIFEST_OK = 0,
    MANIFEST_HTTP_ERROR = 2,         // an HTTP status other than 200 and 404
    MANIFEST_NOT_FOUND = 3,          // 404, or a mirror folder without its manifest
    MANIFEST_CONNECTION_ERROR = 5,   // the transfer failed, or no attempt was made
    MANIFEST_NOT_FIRMWARE_LIST = 6,  // an answer with text but no manifest line (a captive portal's page)
    MANIFEST_TOO_SLOW = 7,           // the server sent too slowly, or the check's time ran out
    MANIFEST_FOLDER_MISSING = 8,     // the mirror folder itself is not there
    MANIFEST_TOO_LARGE = 9,          // larger than kManifestMaxBytes
    MANIFEST_NOT_A_FILE = 10,        // a folder, FIFO, device node... in the manifest's place (fileProblem)
    MANIFEST_UNREADABLE = 11,        // the manifest file could not be read (reason)
    MANIFEST_CERTIFICATE_NOT_TRUSTED = 12,  // the server's TLS certificate is not trusted here
    MANIFEST_NO_USABLE_LINE = 13,    // every line of the list was refused
    // The source has a key, and its list:
    MANIFEST_SIGNATURE_MISSING = 14,       // has no signature file beside it
    MANIFEST_SIGNED_BY_OTHER_KEY = 15,     // was signed by another key (signerKeyId)
    MANIFEST_SIGNATURE_BAD = 16,           // or its trusted comment is not what was signed
    MANIFEST_SIGNATURE_LEGACY = 17,        // carries minisign's legacy signature ("Ed")
    MANIFEST_SIGNATURE_UNREADABLE = 18,    // its signature could not be read, or is no minisign signature
    MANIFEST_OLDER = 19,                   // is older than the last one accepted (signedAt, keptSignedAt)
    MANIFEST_EXPIRED = 20,                 // from a server is past its expiry date (date)
    MANIFEST_KEY_UNUSABLE = 21,            // the key set for the source is no minisign public key
    MANIFEST_SIGNATURE_NO_TIME = 22,       // its trusted comment gives no signing time, or a bad date
};

struct ListFailure {
    int status = MANIFEST_CONNECTION_ERROR;
    long httpStatus = 0;   // of the last answer; 0 when none came
    bool fromFolder = false;
    std::string where;     // the mirror folder, or the server's host name
    std::string listName;  // the manifest's file name in a mirror folder
    FileProblem fileProblem = FileProblem::None;  // for MANIFEST_NOT_A_FILE
    std::string reason;    // the system's words for MANIFEST_UNREADABLE; the first refusal's, in English
    int refusedLines = 0;  // for MANIFEST_NO_USABLE_LINE
    int firstRefusedLine = 0;
    std::string keyId;        // the source's key, for the signature's failures
    std::string signerKeyId;  // for MANIFEST_SIGNED_BY_OTHER_KEY
    long long signedAt = 0;       // the refused list's signing time (MANIFEST_OLDER)
    long long keptSignedAt = 0;   // the signing time of the list this computer already has
    std::string date;         // the expiry date (YYYY-MM-DD) for MANIFEST_EXPIRED
};
