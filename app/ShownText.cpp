#include "app/ShownText.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
std::map<std::string, std::string> g_shown;  // English -> translated, both UTF-8
// A run makes a handful of such sentences; the bound only keeps a long run from growing.
constexpr size_t kMostKept = 200;

}  // namespace

wxString ShownText(const wxString& english) {
    if (english.empty()) return english;  // the catalogue's empty entry is its header
    const wxString translated = wxGetTranslation(english);
    if (translated != english) return translated;
    std::lock_guard<std::mutex> hold(g_lock);
    const auto kept = g_shown.find(english.utf8_string());
    return kept == g_shown.end() ? english : wxString::FromUTF8(kept->second);
}

namespace made_sentence {

void Keep(const wxString& english, const wxString& shown) {
    if (shown == english) return;
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_shown.size() >= kMostKept) g_shown.clear();
    g_shown[english.utf8_string()] = shown.utf8_string();
}

}  // namespace made_sentence
