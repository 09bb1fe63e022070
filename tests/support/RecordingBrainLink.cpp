#include "tests/support/RecordingBrainLink.h"

int RecordingBrainLink::Init(const WorkerSettings& settings) {
    m_calls.settings = settings;
    return Record("Init");
}
void RecordingBrainLink::RequestRescan() { Record("RequestRescan"); }
int RecordingBrainLink::StartBrainUpdate(const uint8_t* image, size_t size) { return Record("Brain", image, size); }
int RecordingBrainLink::StartControllerUpdate(const uint8_t* image, size_t size) {
    return Record("Controller", image, size);
}
int RecordingBrainLink::StartDeviceUpdate(const uint8_t* image, size_t size, int port) {
    return Record("Device", image, size, port);
}
int RecordingBrainLink::StartForcePortUpdate(int port) { return Record("ForcePort", nullptr, 0, port); }
int RecordingBrainLink::StartSetSerialNumber(int number) {
    return RecordFactoryJob("SerialNumber", FactoryJob::SetSerialNumber, number);
}
int RecordingBrainLink::StartEraseCatalog() { return RecordFactoryJob("EraseCatalog", FactoryJob::EraseCatalog); }
int RecordingBrainLink::StartEraseEeprom() { return RecordFactoryJob("EraseEeprom", FactoryJob::EraseEeprom); }
int RecordingBrainLink::StartWriteDefaultEeprom() {
    return RecordFactoryJob("WriteDefaultEeprom", FactoryJob::WriteDefaultEeprom);
}

int RecordingBrainLink::RecordFactoryJob(const char* name, FactoryJob job, int argument) {
    const int result = Record(name, nullptr, 0, argument);
    if (m_reports && m_calls.endFactoryJobs) m_reports->FactoryJobEnded(job, Error());
    return result;
}

int RecordingBrainLink::Record(const char* name, const uint8_t* image, size_t size, int argument) {
    m_calls.names.push_back(name);
    m_calls.images.emplace_back(image, image + size);
    m_calls.arguments.push_back(argument);
    return std::string(name) == "Init" ? m_calls.initAnswer : m_calls.answer;
}

void RecordingBrainLink::SetLogCommunications(bool on) { Record("LogCommunications", nullptr, 0, on ? 1 : 0); }
