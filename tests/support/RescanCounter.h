#pragma once
// Stands in for the brain link worker where a watcher, or a part that reports to the
// engine on its own, is tested: counts the rescans it is asked for and fails the test on
// any other request.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/BrainLink.h"

class RescanCounter : public BrainLink {
public:
    Error Init(const WorkerSettings&) override { return Error(); }
    void RequestRescan() override { ++rescans; }
    Error StartBrainUpdate(const uint8_t*, size_t) override { return Unexpected(); }
    Error StartControllerUpdate(const uint8_t*, size_t) override { return Unexpected(); }
    Error StartDeviceUpdate(const uint8_t*, size_t, int) override { return Unexpected(); }
    Error StartForcePortUpdate(int) override { return Unexpected(); }
    Error StartSetSerialNumber(int) override { return Unexpected(); }
    Error StartEraseCatalog() override { return Unexpected(); }
    Error StartEraseEeprom() override { return Unexpected(); }
    Error StartWriteDefaultEeprom() override { return Unexpected(); }
    void SetLogCommunications(bool) override { Unexpected(); }

    std::atomic<int> rescans{0};

private:
    Error Unexpected() {
        ADD_FAILURE() << "a watcher only asks for rescans";
        return Error(ErrorCode::Unsupported, "a watcher only asks for rescans");
    }
};

class BrainLinkReports;

// The engine's worker factory for such tests.
inline std::unique_ptr<BrainLink> MakeRescanCounter(BrainLinkReports&) { return std::make_unique<RescanCounter>(); }
