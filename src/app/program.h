#pragma once
// The whole program from start to end, apart from the process's own entry, so
// that its start-up failures can be tried on any desktop.

#include <functional>
#include <memory>
#include <string>
#include <ostream>

#include "gui/kernel/application.h"
#include "gui/platform/platform.h"

// With the program's resources registered, starts the application on the given desktop (real windows when none is
// given), creates the main window from its layout and runs until the main
// window closes; returns the process's exit code. Nothing escapes: a failure
// before the message loop runs, or the loss of the desktop, is one line on
// err that names the program and says what to do, and exit code 1.
int RunProgram(const char* Name, std::ostream& Err, std::unique_ptr<platform::Platform> Desktop = nullptr);
// The same, handing the line (without its end) to Report; Scheme chooses how
// the colours follow the desktop, Which the desktop the windows open on when
// none is given.
int RunProgram(const char* Name, const std::function<void(const std::string&)>& Report,
               std::unique_ptr<platform::Platform> Desktop = nullptr,
               TColorSchemeChoice Scheme = TColorSchemeChoice::Auto,
               platform::BackEnd Which = platform::BackEnd::Auto);
