#pragma once
// The message of an info bar wraps instead of widening the window: the toolkit's own bar keeps
// its message on one line, as wide as it is.

class wxInfoBar;

// The message takes at most about chars characters a line, and more lines when longer.
void WrapInfoBarMessage(wxInfoBar* bar, int chars);
