#pragma once
// What the brain link worker and the web downloader are given to report to: each report is
// queued on the engine's ReportQueue and handed to the engine there, in order, on the
// queue's one thread. So a report returns at once, and the engine's handling (which may start
// the next job of the worker) never runs on the reporting thread.

#include <string>
#include <vector>

#include "app/BrainLinkReports.h"
#include "app/ReportQueue.h"
#include "store/WebUpdateReceiver.h"

class QueuedReports final : public BrainLinkReports, public WebUpdateReceiver {
public:
    // Reports go to brainLinkHandler and webHandler (not owned) on queue's thread.
    QueuedReports(ReportQueue& queue, BrainLinkReports& brainLinkHandler, WebUpdateReceiver& webHandler)
        : m_queue(queue), m_brainLink(brainLinkHandler), m_web(webHandler) {}

    void SetDeviceStatus(int type, int count, const std::string& deviceVersion) override;
    void PostPortState(const PortState& portState) override;
    void ReportBrainIdentity(const BrainIdentity& identity) override;
    void ReportMultipleBrains() override;
    void ReportBrainNotUnderstood() override;
    void ScanFinished() override;
    void ReportUnusableBrain(const Error& why) override;
    void ReportWorkerFailure(const Error& error) override;
    void FactoryJobEnded(FactoryJob job, const Error& result) override;
    void ShowUpgradeWait() override;
    void BrainReappeared() override;
    void ReportUpgradeProgress(int type, int port, int percent) override;
    void ReportUpdatePhase(int type, int port, UpdatePhase phase) override;
    void UpgradeSucceeded(int type, int port) override;
    void UpgradeFailed(int type, int port, const Error& error) override;
    void ForcedPortUpdate(int type, int port, bool started) override;

    void SetApplicationUpdate(const std::string& url, const std::string& version) override;
    void SetUpdatedDeviceTypes(const std::vector<std::string>& types) override;
    void SetImagesNotAsSigned(const std::vector<std::string>& types) override;
    void SetExpiredListUsed(const std::string& date) override;
    void SetFailedDownloads(const std::vector<FailedDownload>& failed) override;
    void SetRefusedLines(const std::vector<ManifestRefusal>& first, int total) override;
    // A question, not a report: answered at once on the caller's thread.
    bool UsesFirmware(const std::string& deviceType, const std::string& environment) const override {
        return m_web.UsesFirmware(deviceType, environment);
    }
    void ListRead() override;
    void CheckProgress(int percent) override;
    void ListFailed(int status, long httpStatus, const ListFailure& failure) override;
    void CheckCompleted() override;

private:
    ReportQueue& m_queue;
    BrainLinkReports& m_brainLink;
    WebUpdateReceiver& m_web;
};
