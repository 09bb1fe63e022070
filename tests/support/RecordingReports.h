#pragma once
// Stands in for the engine where a part of the worker is tested on its own (the bootloader
// transfer, the DFU manager): records every report, in order, from any thread.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/BrainLinkReports.h"

class RecordingReports : public BrainLinkReports {
public:
    struct Report {
        std::string name;  // the report's operation, e.g. "ReportUpgradeProgress"
        int type = 0;
        int port = 0;
        int value = 0;     // percent, count or UpdatePhase
        std::string text;  // device version
        Error error;       // why an update or a job failed, why a brain cannot be used
    };

    void SetDeviceStatus(int type, int count, const std::string& version) override {
        Add("SetDeviceStatus", type, 0, count, version);
    }
    void PostPortState(const PortState& state) override { Add("PostPortState", state.type, state.port, 0, state.version); }
    void ReportMultipleBrains() override { Add("ReportMultipleBrains"); }
    // Counted apart, so the sequences tests compare stay those of the devices.
    void ScanFinished() override { ++scansFinished; }
    void ReportBrainIdentity(const BrainIdentity& identity) override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_identities.push_back(identity);
    }
    void ReportBrainNotUnderstood() override { Add("ReportBrainNotUnderstood"); }
    void ForcedPortUpdate(int type, int port, bool started) override {
        Add("ForcedPortUpdate", type, port, started ? 1 : 0);
    }
    void ReportUnusableBrain(const Error& why) override { AddError("ReportUnusableBrain", why); }
    void ReportWorkerFailure(const Error& error) override { AddError("ReportWorkerFailure", error); }
    void FactoryJobEnded(FactoryJob job, const Error& result) override {
        AddError("FactoryJobEnded", result, static_cast<int>(job));
    }
    void ShowUpgradeWait() override { Add("ShowUpgradeWait"); }
    void BrainReappeared() override { Add("BrainReappeared"); }
    void ReportUpgradeProgress(int type, int port, int percent) override {
        Add("ReportUpgradeProgress", type, port, percent);
    }
    void ReportUpdatePhase(int type, int port, UpdatePhase phase) override {
        Add("ReportUpdatePhase", type, port, static_cast<int>(phase));
    }
    void UpgradeSucceeded(int type, int port) override { Add("UpgradeSucceeded", type, port); }
    void UpgradeFailed(int type, int port, const Error& error) override { AddError("UpgradeFailed", error, 0, type, port); }

    std::atomic<int> scansFinished{0};
    // Every identity reported so far, in order.
    std::vector<BrainIdentity> Identities() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_identities;
    }

    // The reports made since the last call.
    std::vector<Report> Take() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Report> taken;
        taken.swap(m_reports);
        return taken;
    }
    // The progress reports made since the last call to Take, without taking them.
    std::vector<Report> Progress() {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<Report> progress;
        for (const Report& report : m_reports)
            if (report.name == "ReportUpgradeProgress") progress.push_back(report);
        return progress;
    }

private:
    void Add(const char* name, int type = 0, int port = 0, int value = 0, const std::string& text = "") {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.push_back(Report{name, type, port, value, text, Error()});
    }
    void AddError(const char* name, const Error& error, int value = 0, int type = 0, int port = 0) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_reports.push_back(Report{name, type, port, value, "", error});
    }
    std::mutex m_lock;
    std::vector<Report> m_reports;
    std::vector<BrainIdentity> m_identities;
};
