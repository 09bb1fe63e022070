#pragma once
// How a check for new versions goes, as the engine tells the window or the console. The
// web downloader reports each step to the engine, which posts these.

#include <wx/event.h>

// No payload: the manifest was read and parsed.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_OK, wxThreadEvent);
// Int: the manifest status (a ManifestStatus), extra long: the HTTP status of the answer (0
// when none came), payload: the ListFailure; the check has ended.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_MANIFEST_FAILURE, wxThreadEvent);
// Int: percent (below 100), after each chosen device line of the manifest was dealt with.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_PROGRESS, wxThreadEvent);
// No payload: every entry was dealt with, the results handed to the engine; the check has ended.
wxDECLARE_EVENT(EVT_WEB_DOWNLOADER_COMPLETE, wxThreadEvent);
