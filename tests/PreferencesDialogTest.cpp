// The preferences window: what it shows, what it saves, and what it refuses to save.
#include "gui/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/Settings.h"
#include "app/SourceKeys.h"
#include "app/UpdateSourceSetting.h"
#include "app/UserFolders.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalDialogs.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestFolders.h"

namespace {

// Gives each test an owner window, folders to write in and control over the environment variables
// the dialog depends on, so that what a dialog shows comes from what the test itself sets up.
class PreferencesDialogTest : public GuiTest {
protected:
    void SetUp() override { m_frame = new wxFrame(nullptr, wxID_ANY, "owner"); }
    void TearDown() override {
        // Destroy only queues a top-level window for deletion; pumping the events carries that out
        // before the base class tears down.
        m_frame->Destroy();
        PumpEvents();
        GuiTest::TearDown();
    }

    // The fixture's members are built before SetUp and outlive TearDown, so the folders and
    // variables below hold for every dialog a test opens.
    TestFolders m_folders;
    ScopedVariable m_noOverride{kManifestUrlVariable, ""};
    // The machine's own proxy stays out of what the dialog shows.
    ScopedVariable m_noProxies[6]{{"https_proxy", ""}, {"HTTPS_PROXY", ""}, {"http_proxy", ""},
                                  {"HTTP_PROXY", ""},  {"all_proxy", ""},   {"ALL_PROXY", ""}};
    wxFrame* m_frame = nullptr;
};

TEST_F(PreferencesDialogTest, ChosenFolderIsSavedAndShownAgain) {
    const std::string mirror = m_folders.Root() + "/school mirror";
    WriteFile(mirror + "/manifest.txt", "");
    {
        PreferencesDialog dialog(m_frame);
        // What is really in use: the official server unless chosen otherwise, or no source at all
        // when this copy names none (and choosing it is not offered).
        const bool official = !BuildManifestUrl().empty();
        EXPECT_EQ(dialog.m_official->GetValue(), official);
        EXPECT_EQ(dialog.m_official->IsEnabled(), official);
        EXPECT_EQ(dialog.m_noSource->GetValue(), !official);
        EXPECT_FALSE(dialog.m_key->IsEnabled());
        EXPECT_TRUE(dialog.m_checkAtStart->GetValue());
        EXPECT_FALSE(dialog.m_override->IsShown());
        EXPECT_FALSE(dialog.m_folderPicker->IsEnabled());
        dialog.m_folder->SetValue(true);
        dialog.m_folderPicker->SetPath(wxString::FromUTF8(mirror));
        dialog.m_checkAtStart->SetValue(false);
        dialog.m_key->SetValue("RWQ not a key");
        EXPECT_FALSE(dialog.Save()) << "a key that is no key is never saved";
        EXPECT_EQ(dialog.m_signedBy->GetLabel(), "Signed by: this is not a minisign public key");
        dialog.m_key->SetValue(" RWT+PIckVIWnHhleXnk0EFLOG+dPxG+gPVj/fVJJEDNFjJnQ/6X/IVtc ");
        EXPECT_EQ(dialog.m_signedBy->GetLabel(), "Signed by: key ID 1EA7855424873CFE");
        ASSERT_TRUE(dialog.Save());
    }
    EXPECT_EQ(KeyIdOf(EffectiveUpdateSource().publicKey), "1EA7855424873CFE");
    const UpdateSource source = EffectiveUpdateSource();
    EXPECT_EQ(source.kind, UpdateSource::Kind::Folder);
    EXPECT_EQ(source.folder, mirror);
    EXPECT_FALSE(CheckAtStart());

    PreferencesDialog reopened(m_frame);
    EXPECT_TRUE(reopened.m_folder->GetValue());
    EXPECT_EQ(reopened.m_folderPicker->GetPath().utf8_string(), mirror);
    EXPECT_TRUE(reopened.m_folderPicker->IsEnabled());
    EXPECT_FALSE(reopened.m_checkAtStart->GetValue());
    EXPECT_EQ(reopened.m_proxy->GetLabel(), "Proxy: none, a folder is read directly");
    EXPECT_EQ(reopened.m_signedBy->GetLabel(), "Signed by: key ID 1EA7855424873CFE");
    // A managed computer's keys file names the key in use, whatever the field says.
    std::filesystem::create_directories(std::filesystem::path(MachineKeysFile()).parent_path());
    WriteFile(MachineKeysFile(), mirror + " RWQOtTCXYvF/wHgHpCcoFoift3My9B1Nq3AHcOMn7mODd6D4ci25d9y6\n");
    PreferencesDialog managed(m_frame);
    EXPECT_EQ(managed.m_signedBy->GetLabel(),
              "Signed by: key ID C07FF1629730B50E (set for this computer by its administrator)");
}

// An address the check could not use is never saved; the choice before it stays.
TEST_F(PreferencesDialogTest, UnusableChoicesAreNotSaved) {
    // Stored before the dialog is built, because the constructor already fills the controls from
    // the settings.
    Settings::WriteText(Settings::kUpdateSource, "https://mirror.school.example/manifest");
    PreferencesDialog dialog(m_frame);
    EXPECT_TRUE(dialog.m_otherServer->GetValue());
    EXPECT_EQ(dialog.m_address->GetValue(), "https://mirror.school.example/manifest");
    // One address without a scheme, one whose scheme is neither http nor https, and an empty one.
    // For each, Problem returns a text and Save refuses.
    for (const char* address : {"mirror.school.example/manifest", "ftp://mirror.school.example/manifest", ""}) {
        dialog.m_address->SetValue(address);
        EXPECT_FALSE(dialog.Problem().empty()) << address;
        EXPECT_FALSE(dialog.Save()) << address;
    }
    // From here the folder is the choice to be judged; the address field still holds the last
    // refused text.
    dialog.m_folder->SetValue(true);
    for (const std::string& folder : {std::string(), m_folders.Root() + "/no such folder"}) {
        dialog.m_folderPicker->SetPath(wxString::FromUTF8(folder));
        EXPECT_FALSE(dialog.Save()) << folder;
    }
    // After five refused saves, three addresses and two folders, the stored text is still the one
    // written at the start.
    EXPECT_EQ(ChosenUpdateSource(), "https://mirror.school.example/manifest");

    // No source at all is a choice that reads back as made.
    dialog.m_noSource->SetValue(true);
    // Save succeeds although the address field was left with a refused value: only the selected
    // choice has to be usable.
    EXPECT_TRUE(dialog.Save());
    EXPECT_FALSE(HasUpdateSource());
    // A fresh dialog is needed here, as the open one would show its button set whether or not the
    // choice had been stored.
    EXPECT_TRUE(PreferencesDialog(m_frame).m_noSource->GetValue());

    dialog.m_otherServer->SetValue(true);
    // The two leading blanks and the trailing one are gone from the stored text, and plain http is
    // accepted as well as https.
    dialog.m_address->SetValue("  http://10.0.0.5/oktu/manifest.txt ");
    EXPECT_TRUE(dialog.Save());
    EXPECT_EQ(ChosenUpdateSource(), "http://10.0.0.5/oktu/manifest.txt");
}

// What the environment decides is shown: an override of the choice, and the proxy.
TEST_F(PreferencesDialogTest, OverrideAndProxyFromTheEnvironmentAreShown) {
    WriteFile(m_folders.GlobalConfigPath(), "UpdateSource=https://mirror.school.example/manifest\n");
    ScopedVariable proxy("https_proxy", "http://proxy.school.example:3128");
    {
        PreferencesDialog dialog(m_frame);
        EXPECT_TRUE(dialog.m_otherServer->GetValue()) << "the machine-wide choice when the user has none";
        EXPECT_FALSE(dialog.m_override->IsShown());
        EXPECT_EQ(dialog.m_proxy->GetLabel(),
                  "Proxy: http://proxy.school.example:3128 (from the environment variables https_proxy, http_proxy "
                  "or all_proxy)");
    }
    ScopedVariable variable(kManifestUrlVariable, "http://127.0.0.1:9/manifest");
    PreferencesDialog dialog(m_frame);
    EXPECT_TRUE(dialog.m_override->IsShown());
    EXPECT_NE(dialog.m_override->GetLabel().find("http://127.0.0.1:9/manifest"), wxString::npos);
    // The https_proxy variable is still set, yet a direct connection is shown: the proxy line
    // describes the source in force, here the plain http override, and not the https choice from
    // the configuration.
    EXPECT_EQ(dialog.m_proxy->GetLabel(), "Proxy: none, the server is reached directly");
}

}  // namespace
