// The inhibitor locks against the real peer: python3-dbusmock's logind on a private system bus.
#include "app/WriteInhibitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateSystemBus.h"

namespace {

// The lid switch is locked with the rest; where logind refuses that (as polkit does away from
// the seat, over SSH), sleep, shutdown and idle are still locked, and the refusal is logged once.
TEST(WriteInhibitorTest, TheLidIsLockedWithTheRestOrTheRestWithoutIt) {
    struct Case {
        const char* name;
        bool lidRefused;
        std::vector<std::string> asked;
    };
    const std::string withLid = "sleep:shutdown:idle:handle-lid-switch";
    const Case cases[] = {
        {"lid locked", false, {withLid, withLid}},
        {"lid refused", true, {withLid, "sleep:shutdown:idle", withLid, "sleep:shutdown:idle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateSystemBus bus;
        ASSERT_EQ(bus.Failure(), "");
        if (c.lidRefused) {
            ASSERT_EQ(bus.RefuseTheLidLock(), "");
        }
        LogCapture log;
        WriteInhibitor inhibitor;
        inhibitor.Hold("Writing firmware to the Robot Brain");
        inhibitor.Hold("Writing firmware to the Controller");
        EXPECT_EQ(bus.InhibitCalls(), c.asked) << bus.Failure();
        EXPECT_EQ(log.Count("did not block the lid switch"), c.lidRefused ? 1 : 0);
        EXPECT_EQ(log.Count("nothing keeps the desktop from sleeping"), 0) << "the lock without the lid was taken";
        if (!c.lidRefused) {
            const std::vector<Inhibitor> held = bus.ListInhibitors();
            ASSERT_EQ(held.size(), 1u) << "the first device's lock was let go once the second's was taken";
            EXPECT_EQ(held[0].why, "Writing firmware to the Controller");
        }
    }
}

}  // namespace
