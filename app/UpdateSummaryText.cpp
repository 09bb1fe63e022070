#include "app/UpdateSummaryText.h"

#include <wx/translation.h>

#include "app/DeviceCatalog.h"
#include "app/ShownText.h"

namespace {
wxString Shown(const std::string& english) { return ShownText(wxString::FromUTF8(english)); }
}  // namespace

wxString ShownDeviceName(int type) { return Shown(DeviceNameOf(type)); }

wxString StepDeviceName(int type, int port) {
    if (port <= 0) return ShownDeviceName(type);
    // TRANSLATORS: a device on a port of the Robot Brain, e.g. "Motor on port 3".
    return wxString::Format(_("%1$s on port %2$d"), ShownDeviceName(type), port);
}

wxString StepResultText(const UpdateStep& step) {
    const wxString before = wxString::FromUTF8(step.versionBefore);
    const wxString after = wxString::FromUTF8(step.versionAfter);
    switch (step.outcome) {
        case UpdateOutcome::Succeeded:
            if (step.source != kStoreSource) {
                // TRANSLATORS: the name of the firmware file the user chose.
                if (before.empty()) return wxString::Format(_("Installed %s."), after);
                // TRANSLATORS: %1$s is the firmware file the user chose, %2$s the version it replaced.
                return wxString::Format(_("Installed %1$s over version %2$s."), after, before);
            }
            if (before.empty()) return wxString::Format(_("Updated to version %s."), after);
            return wxString::Format(_("Updated from version %1$s to %2$s."), before, after);
        // The reason travels in English through the engine and the history; it is shown in
        // the user's language where the catalogue knows it.
        case UpdateOutcome::Failed: return wxString::Format(_("Failed. %s"), Shown(step.reason));
        case UpdateOutcome::NotStarted:
        case UpdateOutcome::Unconfirmed: return Shown(step.reason);
        case UpdateOutcome::Waiting:
        case UpdateOutcome::Running: break;
    }
    return _("Not finished.");
}

wxString SummaryHeadline(const UpdateSummary& summary) {
    int succeeded = 0, failed = 0;
    for (const UpdateStep& step : summary.steps) {
        succeeded += step.outcome == UpdateOutcome::Succeeded;
        failed += step.outcome == UpdateOutcome::Failed || step.outcome == UpdateOutcome::Unconfirmed;
    }
    if (failed > 0) return _("Not every update finished. What happened to each device:");
    if (summary.stoppedByUser) return _("The updates were stopped. What happened to each device:");
    return succeeded == 1 ? _("The update finished.") : _("All updates finished.");
}
