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
    int succeeded = 0, failed = 0, leftOut = 0;
    for (const UpdateStep& step : summary.steps) {
        succeeded += step.outcome == UpdateOutcome::Succeeded;
        failed += step.outcome == UpdateOutcome::Failed || step.outcome == UpdateOutcome::Unconfirmed;
        leftOut += LeftOut(step);
    }
    const wxString notEvery = _("Not every update finished. What happened to each device:");
    // A run refused before its first device (a low battery) has no failure, and no success either.
    const bool allEnded = summary.stoppedByUser || succeeded + failed == static_cast<int>(summary.steps.size());
    if (failed > 0 || !allEnded) return notEvery;
    if (summary.stoppedByUser) return _("The updates were stopped. What happened to each device:");
    if (leftOut > 0) return notEvery;
    return succeeded == 1 ? _("The update finished.") : _("All updates finished.");
}

wxString UpdatePhaseWords(UpdatePhase phase, int type) {
    switch (phase) {
        case UpdatePhase::WaitingForBootLoader:
            return _("waiting for the Robot Brain to get ready for its new firmware");
        case UpdatePhase::Erasing: return _("erasing the old firmware");
        case UpdatePhase::Writing: return _("writing the new firmware");
        case UpdatePhase::Verifying: return _("checking the written firmware");
        case UpdatePhase::Restarting: return wxString::Format(_("restarting the %s"), ShownDeviceName(type));
    }
    return wxString();
}
