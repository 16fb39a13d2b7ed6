/*
 * Answers desktop queries by asking the application's platform on every call, so nothing is
 * cached, and keeps the forms listed through AddForm and RemoveForm.
 */
#include "gui/screen.h"

#include <algorithm>

#include "gui/application.h"

TScreen* Screen = nullptr;

int TScreen::Width() const { return Application->Platform().ScreenSize().X; }
int TScreen::Height() const { return Application->Platform().ScreenSize().Y; }
TRect TScreen::WorkAreaRect() const { return Application->Platform().WorkArea(); }
int TScreen::PixelsPerInch() const { return Application->Platform().PixelsPerInch(); }
TPoint TScreen::CursorPos() const { return Application->Platform().CursorPos(); }
TCustomForm* TScreen::ActiveForm() const { return Application->ActiveForm(); }

// Removes every copy of F; a form that isn't listed leaves the list unchanged.
void TScreen::RemoveForm(TCustomForm* F) { FForms.erase(std::remove(FForms.begin(), FForms.end(), F), FForms.end()); }

// Unlike TScreen::CursorPos, this also works when there is no application, returning a
// default-constructed point.
TPoint GetCursorPos() { return Application ? Application->Platform().CursorPos() : TPoint{}; }
