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
    int Init(const WorkerSettings&) override { return 0; }
    void RequestRescan() override { ++rescans; }
    int StartBrainUpdate(const uint8_t*, size_t) override { return Unexpected(); }
    int StartControllerUpdate(const uint8_t*, size_t) override { return Unexpected(); }
    int StartDeviceUpdate(const uint8_t*, size_t, int) override { return Unexpected(); }
    int StartForcePortUpdate(int) override { return Unexpected(); }
    int StartSetSerialNumber(int) override { return Unexpected(); }
    int StartEraseCatalog() override { return Unexpected(); }
    int StartEraseEeprom() override { return Unexpected(); }
    int StartWriteDefaultEeprom() override { return Unexpected(); }
    void SetLogCommunications(bool) override { Unexpected(); }

    std::atomic<int> rescans{0};

private:
    int Unexpected() {
        ADD_FAILURE() << "a watcher only asks for rescans";
        return -1;
    }
};

class BrainLinkReports;

// The engine's worker factory for such tests.
inline std::unique_ptr<BrainLink> MakeRescanCounter(BrainLinkReports&) { return std::make_unique<RescanCounter>(); }
