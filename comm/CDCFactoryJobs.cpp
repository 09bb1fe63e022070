// The brain link worker's service jobs: selecting a port for a forced update, and the
// factory jobs that each run one command and tell the user how it went.
#include <wx/log.h>
#include <wx/translation.h>

#include "app/BrainLinkReports.h"
#include "comm/CDC.h"

namespace {

struct FactoryJobTexts {
    int job;
    const char* failureLine;  // with the command's result
    const char* failureText;  // shown: English here like the log, translated by the window
    const char* successLine;
    const char* successText;
};

// FactoryJob looks its row up by job code, and a job without a row would end with no message. Each
// failureLine is used as a format string with the result as its one argument, so it needs exactly
// one %d.
const FactoryJobTexts kFactoryJobs[] = {
    {JOB_SET_SERIAL_NUMBER, "Set Serial Number failed: %d", wxTRANSLATE("Setting the serial number failed."),
     "Set Serial Number successful", wxTRANSLATE("Serial number was set successfully!")},
    {JOB_ERASE_CATALOG, "Erase Catalog failed: %d", wxTRANSLATE("Erasing the catalog data failed."),
     "Erase Catalog successful", wxTRANSLATE("Erasing the catalog data was successful!")},
    {JOB_ERASE_EEPROM, "Erase EEPROM failed: %d", wxTRANSLATE("Erasing EEPROM failed."), "Erase EEPROM successful",
     wxTRANSLATE("EEPROM was successfully erased!")},
};

const char kDefaultEepromFailed[] = "Write Default EEPROM failed: %d";
const char kDefaultEepromFailedText[] = wxTRANSLATE("Writing Default EEPROM config failed.");

}  // namespace

// The port is copied before ClearBusy because a newly accepted request may then replace
// m_forcePort. The type is the one the last scan recorded; a port missing from the table gets a
// default entry through operator[].
void CDC::ForcePortUpdateJob() {
    const int port = m_forcePort;
    const int type = m_portTable[port].type;
    const bool selected = m_protocol.SetPortToUpdate(port, type) == kBrainOk;
    ClearBusy();
    if (selected) wxLogMessage("Force Port Update successful");
    m_reports.ForcedPortUpdate(type, port, selected);
    // Looks at once whether the ports now differ from the last scan, instead of waiting for the
    // next idle check; it is skipped when that scan found no brain port.
    if (!m_portName.empty()) PollForChanges();
}

void CDC::FactoryJob(int job) {
    int result = kBrainNotSent;
    switch (job) {
        case JOB_SET_SERIAL_NUMBER: result = m_protocol.WriteBrainSerialNumber(m_serialNumber); break;
        case JOB_ERASE_CATALOG: result = m_protocol.EraseEeprom(kEepromAreaCatalog); break;
        case JOB_ERASE_EEPROM: result = m_protocol.EraseEeprom(kEepromAreaAll); break;
    }
    // Released before the result is shown, so a new job can already be accepted when the user
    // reads the message.
    ClearBusy();
    for (const FactoryJobTexts& texts : kFactoryJobs) {
        if (texts.job != job) continue;
        if (result == kBrainOk) {
            wxLogMessage("%s", texts.successLine);
            m_reports.ShowInformation(texts.successText);
        } else {
            wxLogError(texts.failureLine, result);
            m_reports.ShowInformation(texts.failureText);
        }
    }
}

// Writing and validating form one job, and the link stays busy across both. Each way out must call
// ClearBusy, or every later Start call would return kBrainLinkBusy.
void CDC::WriteDefaultEepromJob() {
    int result = m_protocol.WriteDefaultEepromConfig();
    if (result != kBrainOk) {
        ClearBusy();
        wxLogError(kDefaultEepromFailed, result);
        m_reports.ShowInformation(kDefaultEepromFailedText);
        return;
    }
    result = m_protocol.ValidateDefaultEepromConfig(m_serialNumber);
    ClearBusy();
    if (result == kBrainOk) {
        wxLogMessage("Write Default EEPROM successful");
        m_reports.ShowInformation(wxTRANSLATE("Default EEPROM Config was successfully written and verified."));
    } else {
        wxLogError(kDefaultEepromFailed, result);
        // Only kBrainEepromMismatch (-12) says that the bytes read back differ. Another result,
        // such as kBrainBadReply (-4), shows the general failure text, and the log line carries
        // the code in both cases.
        m_reports.ShowInformation(result == kBrainEepromMismatch
                                      ? wxTRANSLATE("Default EEPROM Config was written but failed validation.")
                                      : kDefaultEepromFailedText);
    }
}
