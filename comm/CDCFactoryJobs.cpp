// The brain link worker's service jobs: selecting a port for a forced update, and the
// factory jobs that each run one command and report how it went.
#include <wx/log.h>

#include "app/BrainLinkReports.h"
#include "comm/CDC.h"

namespace {

// What the log says of a factory job that succeeded.
const char* SuccessLine(FactoryJob job) {
    switch (job) {
        case FactoryJob::SetSerialNumber: return "Set Serial Number successful";
        case FactoryJob::EraseCatalog: return "Erase Catalog successful";
        case FactoryJob::EraseEeprom: return "Erase EEPROM successful";
        case FactoryJob::WriteDefaultEeprom: return "Write Default EEPROM successful";
    }
    return "";
}

}  // namespace

void CDC::ForcePortUpdateJob() {
    const int port = m_forcePort;
    const int type = m_portTable[port].type;
    const Error selected = m_protocol.SetPortToUpdate(port, type);
    ClearBusy();
    if (selected.Ok()) wxLogMessage("Force Port Update successful");
    m_reports.ForcedPortUpdate(type, port, selected.Ok());
    if (!m_portName.empty()) PollForChanges();
}

void CDC::FactoryCommandJob(int job) {
    FactoryJob ended = FactoryJob::SetSerialNumber;
    Error result(ErrorCode::InvalidArgument, "no such factory job");
    switch (job) {
        case JOB_SET_SERIAL_NUMBER: result = m_protocol.WriteBrainSerialNumber(m_serialNumber); break;
        case JOB_ERASE_CATALOG:
            ended = FactoryJob::EraseCatalog;
            result = m_protocol.EraseEeprom(kEepromAreaCatalog);
            break;
        case JOB_ERASE_EEPROM:
            ended = FactoryJob::EraseEeprom;
            result = m_protocol.EraseEeprom(kEepromAreaAll);
            break;
    }
    ClearBusy();
    if (result.Ok()) wxLogMessage("%s", SuccessLine(ended));
    m_reports.FactoryJobEnded(ended, result);
}

void CDC::WriteDefaultEepromJob() {
    Error result = m_protocol.WriteDefaultEepromConfig();
    if (result.Ok()) result = m_protocol.ValidateDefaultEepromConfig(m_serialNumber);
    ClearBusy();
    if (result.Ok()) wxLogMessage("%s", SuccessLine(FactoryJob::WriteDefaultEeprom));
    m_reports.FactoryJobEnded(FactoryJob::WriteDefaultEeprom, result);
}
