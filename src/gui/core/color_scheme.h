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

// Contrast as the accessibility guidelines measure it: the relative luminance
// of a colour (0 black .. 1 white; system colours resolved in the current
// scheme) and the ratio of two (1 .. 21), the lighter's over the darker's.
double RelativeLuminance(TColor Color);
double ContrastRatio(TColor A, TColor B);

// Color (resolved) with its hue and saturation kept and its lightness moved,
// the shorter way that gets there, until it stands out from Background by at
// least Ratio. A colour that already does comes back as it is; where neither
// way gets there, black or white, whichever stands out more.
TColor ReachContrast(TColor Color, TColor Background, double Ratio);

// What a scheme asks: its text stands out from what it is drawn on by at
// least SchemeTextContrast, its control boundaries and focus marks by at
// least SchemeEdgeContrast. The light scheme is the design's own look and
// asks nothing (0).
double SchemeTextContrast(TColorScheme Scheme);
double SchemeEdgeContrast(TColorScheme Scheme);

// How a control shows the colours it was given, asked at paint time. The
// light scheme shows them as they are, and so does every scheme for a system
// colour (it follows the palette). The other schemes show a plain background
// colour (a layout's clWhite) as their window colour, and a plain text colour
// against Background a little above their text contrast: a grey as their own
// text colour, a hue as itself, lighter or darker.
TColor SchemeBackgroundColor(TColor Color);
TColor SchemeTextColor(TColor Color, TColor Background);
