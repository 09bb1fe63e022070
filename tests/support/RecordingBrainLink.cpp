#include "tests/support/RecordingBrainLink.h"

Error RecordingBrainLink::Init(const WorkerSettings& settings) {
    m_calls.settings = settings;
    return Record("Init");
}
void RecordingBrainLink::RequestRescan() { Record("RequestRescan"); }
Error RecordingBrainLink::StartBrainUpdate(const uint8_t* image, size_t size) { return Record("Brain", image, size); }
Error RecordingBrainLink::StartControllerUpdate(const uint8_t* image, size_t size) {
    return Record("Controller", image, size);
}
Error RecordingBrainLink::StartDeviceUpdate(const uint8_t* image, size_t size, int port) {
    return Record("Device", image, size, port);
}
Error RecordingBrainLink::StartForcePortUpdate(int port) { return Record("ForcePort", nullptr, 0, port); }
Error RecordingBrainLink::StartSetSerialNumber(int number) {
    return RecordFactoryJob("SerialNumber", FactoryJob::SetSerialNumber, number);
}
Error RecordingBrainLink::StartEraseCatalog() { return RecordFactoryJob("EraseCatalog", FactoryJob::EraseCatalog); }
Error RecordingBrainLink::StartEraseEeprom() { return RecordFactoryJob("EraseEeprom", FactoryJob::EraseEeprom); }
Error RecordingBrainLink::StartWriteDefaultEeprom() {
    return RecordFactoryJob("WriteDefaultEeprom", FactoryJob::WriteDefaultEeprom);
}

Error RecordingBrainLink::RecordFactoryJob(const char* name, FactoryJob job, int argument) {
    Error result = Record(name, nullptr, 0, argument);
    if (m_reports && m_calls.endFactoryJobs) m_reports->FactoryJobEnded(job, Error());
    return result;
}

Error RecordingBrainLink::Record(const char* name, const uint8_t* image, size_t size, int argument) {
    m_calls.names.push_back(name);
    m_calls.images.emplace_back(image, image + size);
    m_calls.arguments.push_back(argument);
    return std::string(name) == "Init" ? m_calls.initAnswer : m_calls.answer;
}

void RecordingBrainLink::SetLogCommunications(bool on) { Record("LogCommunications", nullptr, 0, on ? 1 : 0); }
