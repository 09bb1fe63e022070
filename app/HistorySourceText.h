#pragma once
// The history's source in the user's words: "update server updates.example.org, version 1.22",
// "USB stick folder /media/stick/oktu, version 1.22", "file brain.bin". The names in it are
// outside text and come escaped; a source this program does not write reads as it is kept.

#include <string>

#include <wx/string.h>

wxString HistorySourceText(const std::string& source);
