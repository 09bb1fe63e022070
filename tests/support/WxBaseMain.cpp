// Test main for code below the window: wx's base library only, no display.
#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/log.h>

#include "tests/support/StrictLog.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    // An error or warning a test did not declare fails it.
    InstallStrictLog();
    return RUN_ALL_TESTS();
}
