#include "gui/WrapLabel.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "tests/support/ModalDialogs.h"

namespace {

// A wrapped text must keep every word in its order, break only where a space was, keep its own
// line breaks, and fill each line: no line but a single long word is wider than the width, and
// the first word of a line would not have fitted on the line before it.
TEST_F(GuiTest, WrappedLabelsKeepTheirWordsAndFillEachLine) {
    struct Case {
        const char* text;
        int width;
        bool bold;
    };
    const Case cases[] = {
        {"Connect the Robot Brain with its USB cable and turn it on.", 340, true},
        {"Verbinde das Robot Brain mit seinem USB-Kabel und schalte es ein.", 200, false},
        {"Update Available (1.4.17)", 90, false},
        {"Fernbedienungsaktualisierung fehlgeschlagen", 40, false},
        {"First line\nand a second that is longer than the width", 120, false},
    };
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Wrapped labels");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* label = new wxStaticText(frame, wxID_ANY, wxString::FromUTF8(c.text));
        if (c.bold) label->SetFont(label->GetFont().Bold());
        WrapLabel(label, c.width);
        const wxString wrapped = label->GetLabel();

        wxString rejoined = wrapped;
        rejoined.Replace("\n", " ");
        wxString original = wxString::FromUTF8(c.text);
        original.Replace("\n", " ");
        EXPECT_EQ(rejoined, original);
        EXPECT_GE(wrapped.Freq('\n'), wxString::FromUTF8(c.text).Freq('\n'));

        const wxArrayString lines = wxStringTokenize(wrapped, "\n", wxTOKEN_RET_EMPTY_ALL);
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i].utf8_string());
            if (lines[i].Find(' ') != wxNOT_FOUND) {
                EXPECT_LE(label->GetTextExtent(lines[i]).x, c.width);
            }
            const bool brokenHere = i + 1 < lines.size() && !wxString::FromUTF8(c.text).Contains(lines[i] + "\n");
            if (brokenHere) {
                EXPECT_GT(label->GetTextExtent(lines[i] + " " + lines[i + 1].BeforeFirst(' ')).x, c.width);
            }
        }
        EXPECT_GT(lines.size(), 1u) << "every case is wider than its width";
    }
    frame->Destroy();
}

TEST_F(GuiTest, LabelsThatFitAreLeftAsTheyAre) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Wrapped labels");
    for (const char* text : {"Not Connected", "", "Up to Date"}) {
        SCOPED_TRACE(text);
        auto* label = new wxStaticText(frame, wxID_ANY, text);
        WrapLabel(label, 170);
        EXPECT_EQ(label->GetLabel(), text);
    }
    frame->Destroy();
}

// The same text in another width or another font is measured again, not given the lines it
// had last time.
TEST_F(GuiTest, TheSameTextWrapsAnewInAnotherWidthOrFont) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Wrapped labels");
    const wxString text = "Update Available (1.4.17)";
    auto* regular = new wxStaticText(frame, wxID_ANY, text);
    const int regularWidth = regular->GetTextExtent(text).x;
    auto linesAt = [&](int width, bool bold) {
        auto* label = new wxStaticText(frame, wxID_ANY, text);
        if (bold) label->SetFont(label->GetFont().Bold());
        WrapLabel(label, width);
        return label->GetLabel().Freq('\n') + 1;
    };
    EXPECT_EQ(linesAt(regularWidth, false), 1);
    EXPECT_GT(linesAt(regularWidth / 2, false), 1);
    EXPECT_EQ(linesAt(regularWidth, false), 1);
    EXPECT_GT(linesAt(regularWidth, true), 1) << "the bold text is wider than the regular one";
    frame->Destroy();
}

}  // namespace
