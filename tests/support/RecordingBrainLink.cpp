#include "tests/support/RecordingBrainLink.h"

int RecordingBrainLink::Init() { return Record("Init"); }
void RecordingBrainLink::RequestRescan() { Record("RequestRescan"); }
int RecordingBrainLink::StartBrainUpdate(const uint8_t* image, size_t size) { return Record("Brain", image, size); }
int RecordingBrainLink::StartControllerUpdate(const uint8_t* image, size_t size) {
    return Record("Controller", image, size);
}
int RecordingBrainLink::StartDeviceUpdate(const uint8_t* image, size_t size, int port) {
    return Record("Device", image, size, port);
}
int RecordingBrainLink::StartForcePortUpdate(int port) { return Record("ForcePort", nullptr, 0, port); }
int RecordingBrainLink::StartSetSerialNumber(int number) { return Record("SerialNumber", nullptr, 0, number); }
int RecordingBrainLink::StartEraseCatalog() { return Record("EraseCatalog"); }
int RecordingBrainLink::StartEraseEeprom() { return Record("EraseEeprom"); }
int RecordingBrainLink::StartWriteDefaultEeprom() { return Record("WriteDefaultEeprom"); }

int RecordingBrainLink::Record(const char* name, const uint8_t* image, size_t size, int argument) {
    m_calls.names.push_back(name);
    m_calls.images.emplace_back(image, image + size);
    m_calls.arguments.push_back(argument);
    return std::string(name) == "Init" ? 0 : m_calls.answer;
}
