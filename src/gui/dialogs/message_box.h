#pragma once
// Modal message boxes of our own: a text, an icon, a set of buttons, a default
// button; Enter presses the focused (default) button and Esc cancels.

#include <string>

// Shows the box and returns IDOK, IDCANCEL, IDRETRY... (application.h).
int ShowMessageBox(const std::string& Text, const std::string& Caption, unsigned Flags);
