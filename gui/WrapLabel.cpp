#include "gui/WrapLabel.h"

#include <wx/arrstr.h>
#include <wx/font.h>
#include <wx/stattext.h>

namespace {

// Measured with the label's own text layout. wxStaticText::Wrap() measures on a drawing context
// of the window, which GTK sets up anew for every call: a third of a millisecond each, and the
// window wraps eight labels while it opens.
wxString Wrapped(const wxStaticText* label, const wxString& text, const wxFont& font, int width) {
    auto fits = [label, width, &font](const wxString& line) {
        int lineWidth = 0;
        label->GetTextExtent(wxControl::RemoveMnemonics(line), &lineWidth, nullptr, nullptr, nullptr, &font);
        return lineWidth <= width;
    };
    wxString wrapped;
    for (const wxString& paragraph : wxSplit(text, '\n', '\0')) {
        // Most texts fit as they are: one measurement instead of one a word.
        if (fits(paragraph)) {
            wrapped += paragraph + '\n';
            continue;
        }
        wxString line;
        for (const wxString& word : wxSplit(paragraph, ' ', '\0')) {
            if (line.empty()) {
                line = word;
            } else if (fits(line + ' ' + word)) {
                line += ' ' + word;
            } else {
                wrapped += line + '\n';
                line = word;
            }
        }
        wrapped += line + '\n';
    }
    wrapped.RemoveLast();
    return wrapped;
}

// The last text wrapped, in which font (as the toolkit describes it), to which width, and the
// lines it gave. Fonts are told apart by their descriptions: wxFont's own comparison measures
// both on a screen drawing context, which costs more than the measurement it would save.
struct Wrapping {
    wxString text;
    wxString font;
    int width = 0;
    wxString lines;
};

}  // namespace

void WrapLabel(wxStaticText* label, int width) {
    const wxString text = label->GetLabel();
    if (text.empty()) return;
    // The font asked once: a label without one of its own has GTK work out the default anew
    // for every question, on a label made for that.
    const wxFont font = label->GetFont();
    // The window's rows wrap the same state text to the same width, seven at a time: measured
    // once. Only the window's thread wraps labels.
    static Wrapping last;
    const wxString fontDescription = font.GetNativeFontInfoDesc();
    if (text != last.text || width != last.width || fontDescription != last.font)
        last = {text, fontDescription, width, Wrapped(label, text, font, width)};
    if (last.lines != text) label->SetLabel(last.lines);
}
