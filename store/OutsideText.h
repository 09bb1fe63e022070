#pragma once
// Texts that came from outside the program (the manifest's URLs, versions and device
// types, a server's answers) as the log shows them: a hostile manifest must not be able to
// flood the log or hide what it holds. Valid UTF-8 is kept; every other byte and every
// control character is written as \xNN; a long text is cut with a note of its length.

#include <cstddef>
#include <string>

#include <wx/string.h>

inline constexpr size_t kOutsideTextMaxChars = 300;

std::string EscapeOutsideText(const std::string& text, size_t maxChars = kOutsideTextMaxChars);
// Only the bytes that are not UTF-8 written as \xNN; line breaks and other control characters
// are kept, and nothing is cut: for the program's own sentences, which may quote outside text.
std::string ValidUtf8Text(const std::string& text);
// The same, ready for a log call.
wxString LogText(const std::string& text);
