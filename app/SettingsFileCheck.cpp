#include "app/SettingsFileCheck.h"

#include <set>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/strconv.h>

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const char kProbeKey[] = "SettingsFileProbe";
const char kProbeValue[] = "written value";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// A group header the reader takes as it is: "[name]" with a plain name seen for the first
// time (a second header of the same group trips the reader's checks), then at most a comment.
bool IsPlainGroupHeader(const std::string& line, size_t start, std::set<std::string>& groups) {
    const size_t close = line.find(']', start);
    if (close == std::string::npos || close == start + 1) return false;
    const std::string name = line.substr(start + 1, close - start - 1);
    if (name.find_first_of("\\/.") != std::string::npos || !groups.insert(name).second) return false;
    size_t after = close + 1;
    while (after < line.size() && IsBlank(line[after])) ++after;
    return after == line.size() || line[after] == '#' || line[after] == ';';
}

// "name = value", where the name is what the reader makes of it: the text up to the first
// '=' not escaped by a backslash, trailing blanks cut off, then the escapes taken out. An
// empty name trips the reader's own check. A name marked with a leading '!' makes the entry
// unchangeable to the reader: a value the program writes there would not stay.
bool IsNamedEntry(const std::string& line, size_t start) {
    if (line[start] == '!') return false;
    size_t at = start;
    while (at < line.size() && line[at] != '=') {
        if (line[at] == '\\' && ++at == line.size()) return false;
        ++at;
    }
    if (at == line.size()) return false;
    std::string raw = line.substr(start, at - start);
    while (!raw.empty() && IsBlank(raw.back())) raw.pop_back();
    std::string name;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && ++i == raw.size()) break;
        name += raw[i];
    }
    return !name.empty();
}

std::string LineProblem(const std::string& contents) {
    std::set<std::string> groups;
    size_t lineStart = contents.rfind(kUtf8Mark, 0) == 0 ? kUtf8Mark.size() : 0;
    for (int number = 1; lineStart <= contents.size(); ++number) {
        // The reader ends a line at a CR as well as at an LF.
        size_t lineEnd = contents.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = contents.size();
        const std::string line = contents.substr(lineStart, lineEnd - lineStart);
        size_t start = 0;
        while (start < line.size() && IsBlank(line[start])) ++start;
        const bool fine = start == line.size() || line[start] == '#' || line[start] == ';' ||
                          (line[start] == '[' ? IsPlainGroupHeader(line, start, groups) : IsNamedEntry(line, start));
        if (!fine) return "line " + std::to_string(number) + " is not a setting";
        const bool crlf = contents.compare(lineEnd, 2, "\r\n") == 0;
        lineStart = lineEnd + (crlf ? 2 : 1);
    }
    return "";
}

// Reads the contents as the program does, writes a value, saves, reads the result again:
// the value and every setting that was there must come back.
bool ValuesReadBack(const std::string& contents) {
    wxLogNull quiet;
    wxMemoryInputStream in(contents.data(), contents.size());
    wxFileConfig first(in);
    first.Write(kProbeKey, kProbeValue);
    wxMemoryOutputStream out;
    if (!first.Save(out)) return false;
    const wxStreamBuffer* saved = out.GetOutputStreamBuffer();
    wxMemoryInputStream again(saved->GetBufferStart(), saved->GetIntPosition());
    wxFileConfig second(again);
    if (second.Read(kProbeKey, "") != kProbeValue) return false;
    wxString name;
    long cookie = 0;
    for (bool more = first.GetFirstEntry(name, cookie); more; more = first.GetNextEntry(name, cookie))
        if (second.Read(name, "\x01") != first.Read(name, "\x02")) return false;
    return true;
}

}  // namespace

std::string SettingsFileProblem(const std::string& contents) {
    if (contents.find('\0') != std::string::npos) return "it contains a NUL byte";
    if (wxConvUTF8.ToWChar(nullptr, 0, contents.data(), contents.size()) == wxCONV_FAILED)
        return "it is not UTF-8 text";
    // The reader drops one byte order mark when it decodes the file and another where the
    // first line starts, but does not write the file back as it read it: no program writes two.
    if (contents.rfind(kUtf8Mark + kUtf8Mark, 0) == 0) return "it starts with two byte order marks";
    const std::string line = LineProblem(contents);
    if (!line.empty()) return line;
    if (!ValuesReadBack(contents)) return "a value written to it does not read back";
    return "";
}
