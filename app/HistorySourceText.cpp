#include "app/HistorySourceText.h"

#include <wx/translation.h>

#include "store/ImageOrigin.h"
#include "store/OutsideText.h"

wxString HistorySourceText(const std::string& source) {
    const HistorySource parsed = ParseHistorySource(source);
    const wxString name = wxString::FromUTF8(EscapeOutsideText(parsed.name));
    const wxString version = wxString::FromUTF8(EscapeOutsideText(parsed.version));
    switch (parsed.kind) {
        case HistorySource::Kind::Server: return wxString::Format(_("update server %s, version %s"), name, version);
        case HistorySource::Kind::Folder: return wxString::Format(_("USB stick folder %s, version %s"), name, version);
        case HistorySource::Kind::Store: return wxString::Format(_("downloaded firmware, version %s"), version);
        case HistorySource::Kind::File: return wxString::Format(_("file %s"), name);
        case HistorySource::Kind::RestoreImage: return wxString::Format(_("restore image %s"), name);
        case HistorySource::Kind::Factory: return _("the Robot Brain's factory command");
        case HistorySource::Kind::Other: break;
    }
    return name;
}
