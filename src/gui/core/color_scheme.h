#pragma once
// The colour scheme everything is drawn in. Light is the program's own look;
// dark and the two high-contrast schemes follow the desktop's preference.
// The system colours (clBtnFace and the rest) resolve through the scheme's
// palette; code that draws with plain colours asks the scheme itself.

#include "gui/core/types.h"

enum class TColorScheme {
  Light,
  Dark,
  HighContrast,      // black on white
  HighContrastDark,  // white on black
};

TColorScheme ColorScheme();
// Only the state: the application repaints its windows when it changes it.
void SetColorScheme(TColorScheme Scheme);

constexpr bool IsDarkScheme(TColorScheme s) { return s == TColorScheme::Dark || s == TColorScheme::HighContrastDark; }
constexpr bool IsHighContrastScheme(TColorScheme s) {
  return s == TColorScheme::HighContrast || s == TColorScheme::HighContrastDark;
}

// The palette of system colours of a scheme (index: the system colour's low
// byte), whatever the current scheme is.
TColor SchemeSystemColor(TColorScheme Scheme, int Index);
