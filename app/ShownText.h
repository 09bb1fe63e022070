#pragma once
// Sentences made from a translatable pattern and their parts travel in English, so that the
// log and the update history keep English, and the user reads them in the user's language.
// Where such a sentence is made, its pattern is filled twice: in English, which is returned,
// and translated, which is kept under the English form for the window to find. Only the
// sentences of this run of the program are kept: one from an earlier run reads in English.

#include <string>

#include <wx/string.h>
#include <wx/translation.h>

// What the user reads for a text that travelled in English: the catalogue's translation, the
// translated form of a sentence made by MadeSentence, or else the text itself.
wxString ShownText(const wxString& english);

// The same, as UTF-8 for a stream.
inline std::string ShownUtf8(const std::string& english) { return ShownText(wxString::FromUTF8(english)).utf8_string(); }

// A text of several lines, or a wrapped label, on one line.
inline wxString OneLine(wxString text) {
    text.Replace("\n", " ");
    return text;
}

namespace made_sentence {

// Text parts are names or sentences themselves: translated as the user reads them.
inline wxString English(const std::string& part) { return wxString::FromUTF8(part); }
inline wxString Shown(const std::string& part) { return ShownText(wxString::FromUTF8(part)); }
inline wxString English(const char* part) { return wxString::FromUTF8(part); }
inline wxString Shown(const char* part) { return ShownText(wxString::FromUTF8(part)); }
// Numbers read the same in every language.
template <typename Number>
Number English(Number part) { return part; }
template <typename Number>
Number Shown(Number part) { return part; }

void Keep(const wxString& english, const wxString& shown);

}  // namespace made_sentence

// pattern is marked with wxTRANSLATE and has positional placeholders ("%1$s", "%2$d"). A text
// without parts needs no making: marked with wxTRANSLATE, ShownText finds it in the catalogue.
template <typename... Parts>
std::string MadeSentence(const char* pattern, const Parts&... parts) {
    const wxString english = wxString::Format(pattern, made_sentence::English(parts)...);
    made_sentence::Keep(english, wxString::Format(wxGetTranslation(pattern), made_sentence::Shown(parts)...));
    return english.utf8_string();
}
