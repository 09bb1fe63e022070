#include "app/UpdateSummaryText.h"

#include "app/DeviceCatalog.h"

std::string StepDeviceName(int type, int port) {
    const std::string name = GetDeviceDisplayName(type);
    return port > 0 ? name + " on port " + std::to_string(port) : name;
}

std::string StepResultText(const UpdateStep& step) {
    switch (step.outcome) {
        case UpdateOutcome::Succeeded:
            if (step.source != kStoreSource) {
                const std::string installed = "Installed " + step.versionAfter;
                return step.versionBefore.empty() ? installed + "." : installed + " over version " + step.versionBefore + ".";
            }
            if (step.versionBefore.empty()) return "Updated to version " + step.versionAfter + ".";
            return "Updated from version " + step.versionBefore + " to " + step.versionAfter + ".";
        case UpdateOutcome::Failed: return "Failed. " + step.reason;
        case UpdateOutcome::NotStarted: return step.reason;
        case UpdateOutcome::Waiting:
        case UpdateOutcome::Running: break;
    }
    return "Not finished.";
}

std::string SummaryHeadline(const UpdateSummary& summary) {
    int succeeded = 0, failed = 0;
    for (const UpdateStep& step : summary.steps) {
        succeeded += step.outcome == UpdateOutcome::Succeeded;
        failed += step.outcome == UpdateOutcome::Failed;
    }
    if (failed > 0) return "Not every update finished. What happened to each device:";
    if (summary.stoppedByUser) return "The updates were stopped. What happened to each device:";
    return succeeded == 1 ? "The update finished." : "All updates finished.";
}
