#pragma once
// The words a finished run of the update queue is told in, in the user's language: the same
// for the window's summary and for anything else that shows it. The engine, the log and the
// history keep the English these are made from.

#include <wx/string.h>

#include "app/EngineEvents.h"
#include "app/UpdateSession.h"

// The device's name as shown: "Robot Brain", "Motor" (the catalogue's name, translated); a
// code outside the catalogue is "an unknown device (code 0x80)".
wxString ShownDeviceName(int type);
// "Robot Brain", "Motor on port 3".
wxString StepDeviceName(int type, int port);
// What became of the step: "Updated from version 1.00 to 1.22.", the failure's reason, ...
wxString StepResultText(const UpdateStep& step);
// What a phase of a device's update is called ("writing the new firmware").
wxString UpdatePhaseWords(UpdatePhase phase, int type);
// One line over the whole run: all done, some failed, or stopped.
wxString SummaryHeadline(const UpdateSummary& summary);
