#pragma once
// Stands in for the brain link worker: records what the engine asks of it and answers every
// job with a chosen result, and, when given its report sink and asked to, reports each factory
// job's success the way the worker does.

#include <cstdint>
#include <string>
#include <vector>

#include "app/BrainLink.h"
#include "app/BrainLinkReports.h"

struct WorkerCalls {
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> images;
    std::vector<int> arguments;
    Error answer;             // what every job-start operation returns
    bool endFactoryJobs = false;  // report each factory job's success at once
    Error initAnswer;         // what Init returns
    std::string imageProblem;  // what ImageProblem answers for every image
    WorkerSettings settings;   // as given to Init
};

class RecordingBrainLink : public BrainLink {
public:
    explicit RecordingBrainLink(WorkerCalls& calls, BrainLinkReports* reports = nullptr)
        : m_calls(calls), m_reports(reports) {}
    Error Init(const WorkerSettings& settings) override;
    void RequestRescan() override;
    Error StartBrainUpdate(const uint8_t* image, size_t size) override;
    Error StartControllerUpdate(const uint8_t* image, size_t size) override;
    Error StartDeviceUpdate(const uint8_t* image, size_t size, int port) override;
    Error StartForcePortUpdate(int port) override;
    Error StartSetSerialNumber(int number) override;
    Error StartEraseCatalog() override;
    Error StartEraseEeprom() override;
    Error StartWriteDefaultEeprom() override;
    void SetLogCommunications(bool on) override;
    std::string ImageProblem(int, const uint8_t*, size_t) const override { return m_calls.imageProblem; }

private:
    Error Record(const char* name, const uint8_t* image = nullptr, size_t size = 0, int argument = 0);
    Error RecordFactoryJob(const char* name, FactoryJob job, int argument = 0);
    WorkerCalls& m_calls;
    BrainLinkReports* m_reports;
};
