// The battery's check before a command-line run: a run refused for a low battery is refused
// whole, before its first device, with the way to write anyway.
#include <ostream>

#include <wx/translation.h>

#include "app/PowerRule.h"
#include "app/ShownText.h"
#include "program/BrainCommand.h"
#include "program/ConsoleDriver.h"

bool PowerAllowsTheRun(ConsoleDriver& driver, const CommandLineRequest& request, std::ostream& err) {
    if (request.force) return true;
    const PowerVerdict power = driver.Engine().PowerNow();
    if (power.kind != PowerVerdict::Refuse) return true;
    err << ShownText(wxString::FromUTF8(power.sentence)).utf8_string() << "\n"
        << _("To update anyway, run the command again with --force.").utf8_string() << "\n";
    return false;
}
