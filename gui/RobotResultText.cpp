#include "gui/RobotResultText.h"

#include <wx/translation.h>

#include "app/ShownText.h"
#include "app/UpdateSummaryText.h"

const UpdateStep* FirstStepNotSucceeded(const std::vector<UpdateStep>& steps) {
    for (const UpdateStep& step : steps)
        if (step.outcome != UpdateOutcome::Succeeded) return &step;
    return nullptr;
}

wxString RobotResultText(const RobotLine& robot) {
    if (robot.result == RobotResult::Current) return _("already up to date");
    if (!robot.reason.empty()) return OneLine(ShownText(wxString::FromUTF8(robot.reason)));
    if (const UpdateStep* failed = FirstStepNotSucceeded(robot.steps))
        return StepDeviceName(failed->type, failed->port) + ": " + OneLine(StepResultText(*failed));
    return SummaryHeadline(UpdateSummary{robot.steps, false, ""});
}
