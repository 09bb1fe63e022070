#pragma once
// Wrapping a label's text to a width.

class wxStaticText;

// Breaks the label's text into lines no wider than the width, at its spaces, as
// wxStaticText::Wrap() does: a word wider than the width has a line of its own, and the line
// breaks the text has stay. A text that fits is left as it is.
void WrapLabel(wxStaticText* label, int width);
