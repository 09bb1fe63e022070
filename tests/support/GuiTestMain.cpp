// Test main for window tests: a real wx GUI application on the test's display, with every
// modal dialog answered by ModalDialogs and every wx assertion turned into a test failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>

#include "store/ManifestLocation.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/StrictLog.h"
#include "tests/support/UnreachableServer.h"

// Outside the unnamed namespace: the wx macro below gives it a wxGetApp() of its own.
class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion " << condition.utf8_string() << " in " << function.utf8_string() << ": "
        << message.utf8_string();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests happens at build time, where there is no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // A death test runs in a fresh copy of this program rather than a fork of a process that
    // holds a display connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    wxApp::SetInstance(new GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "The toolkit could not start on the display \"%s\".\n", display ? display : "");
        return 2;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(FailOnAssert);
    // Log records go to stderr (the GUI log target would raise message boxes), and an error or
    // warning a test did not declare fails it.
    InstallStrictLog();
    ModalDialogs::Instance().Register();
    // A window's web check never reaches the real update server from a test.
    setenv(kManifestUrlVariable, UnreachableLoopbackUrl().c_str(), 1);

    int result = 0;
    {
        wxEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    ModalDialogs::Instance().Unregister();
    wxEntryCleanup();
    return result;
}
