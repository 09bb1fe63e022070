#pragma once
// Fixture: the default simulated boot loader, plugged in and opened. The requests of the
// open are forgotten, so each test sees only its own.

#include <gtest/gtest.h>

#include "lib/dfu/DfuDevice.h"
#include "tests/sim/DfuTestbed.h"

class OpenDfuDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        m_bed.Plug();
        DfuDeviceInfo info;
        ASSERT_EQ(OpenDfuDevice(0, &info, &m_handle), DFU_OK);
        m_bed.device->ClearRequests();
    }
    void TearDown() override {
        if (m_handle) CloseDfuDevice(m_handle, false);
    }
    void Inject(const DfuFaults& faults) { m_bed.device->SetFaults(faults); }

    DfuTestbed m_bed;
    DfuHandle* m_handle = nullptr;
};
