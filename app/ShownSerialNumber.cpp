#include "app/ShownSerialNumber.h"

#include <wx/translation.h>

#include "store/OutsideText.h"

std::string SerialNumberText(const std::string& serialNumber) { return EscapeOutsideText(serialNumber); }

wxString ShownSerialNumber(const std::string& serialNumber) {
    return serialNumber.empty() ? _("unknown serial") : wxString::FromUTF8(SerialNumberText(serialNumber));
}
