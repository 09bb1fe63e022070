#include "gui/FixedLinesLabel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "tests/support/ModalDialogs.h"

namespace {

// The label asks for room for every line of its text, as it is made and after its text
// changes, and the window gives it that room: nothing is cut and nothing wrapped again.
TEST_F(GuiTest, FixedLinesLabelsAskForTheirWholeText) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Fixed lines");
    auto* label = new FixedLinesLabel(frame, "Not Connected");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label);
    frame->SetSizerAndFit(sizer);
    for (const char* text : {"Not Connected", "Written and checked, but the Robot Brain did not start again:\n"
                                              "turn it off and on, then check its version"}) {
        SCOPED_TRACE(text);
        label->SetLabel(text);
        frame->Fit();
        int widest = 0;
        int lines = 0;
        for (const wxString& line : wxSplit(text, '\n', '\0')) {
            widest = std::max(widest, label->GetTextExtent(line).x);
            ++lines;
        }
        EXPECT_GE(label->GetBestSize().x, widest);
        EXPECT_GE(label->GetSize().x, widest);
        EXPECT_GE(label->GetSize().y, lines * label->GetCharHeight());
        EXPECT_EQ(label->GetLabel(), text) << "the text keeps its own lines";
    }
    frame->Destroy();
}

}  // namespace
