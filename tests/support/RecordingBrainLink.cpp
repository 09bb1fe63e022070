/*
 * Turns the engine's requests into entries in the caller's WorkerCalls and gives back the answers
 * chosen there. Record appends to names, images and arguments together, so one index describes the
 * same request in all three.
 */
#include "tests/support/RecordingBrainLink.h"

#include "app/BrainLinkReports.h"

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
int RecordingBrainLink::StartForcePortUpdate(int port) { return RecordServiceJob("ForcePort", port); }
int RecordingBrainLink::StartSetSerialNumber(int number) { return RecordServiceJob("SerialNumber", number); }
int RecordingBrainLink::StartEraseCatalog() { return RecordServiceJob("EraseCatalog"); }
int RecordingBrainLink::StartEraseEeprom() { return RecordServiceJob("EraseEeprom"); }
int RecordingBrainLink::StartWriteDefaultEeprom() { return RecordServiceJob("WriteDefaultEeprom"); }

// The text is shown before the start call returns, and whatever its result is, so the engine's
// report handling runs inside its own request.
int RecordingBrainLink::RecordServiceJob(const char* name, int argument) {
    const int result = Record(name, nullptr, 0, argument);
    if (m_reports && !m_calls.information.empty()) m_reports->ShowInformation(m_calls.information);
    return result;
}

int RecordingBrainLink::Record(const char* name, const uint8_t* image, size_t size, int argument) {
    m_calls.names.push_back(name);
    // Copies the bytes, so a test can compare them after the engine has let go of the image.
    // Requests without an image add an empty entry, which keeps the indexes aligned.
    m_calls.images.emplace_back(image, image + size);
    m_calls.arguments.push_back(argument);
    return std::string(name) == "Init" ? m_calls.initAnswer : m_calls.answer;
}

void RecordingBrainLink::SetLogCommunications(bool on) { Record("LogCommunications", nullptr, 0, on ? 1 : 0); }
