#include "app/program.h"

#include <exception>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "gui/application.h"
#include "gui/core/translation.h"
#include "gui/graphics/font.h"
#include "gui/controls/menu.h"
#include "gui/core/resources.h"

namespace {

// One line, whatever the message holds.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// A failure of what is built into the program (its layout, its pictures):
// nothing the user can set right but a sound copy of the program.
struct EDamagedProgram : Exception {
  explicit EDamagedProgram(const std::string& why)
      : Exception(TrFormat("%s; the program's built-in data is damaged: rebuild or reinstall it", {why})) {}
};

// The fonts of the main window's first frame: its own (the layout's), its
// header's and its menu bar's.
std::vector<TFont> FirstFrameFonts() {
  TFont form;
  form.SetName("MS Sans Serif");
  form.SetHeight(-11);
  TFont header;
  header.SetName("Tahoma");
  header.SetSize(18);
  header.SetStyle({fsBold});
  return {form, header, TMenuBar::ItemFont()};
}

}  // namespace

int RunProgram(const char* Name, std::ostream& Err, std::unique_ptr<platform::Platform> Desktop) {
  return RunProgram(
      Name, [&Err](const std::string& line) { Err << line << std::endl; }, std::move(Desktop));
}

int RunProgram(const char* Name, const std::function<void(const std::string&)>& Report,
               std::unique_ptr<platform::Platform> Desktop, TColorSchemeChoice Scheme, platform::BackEnd Which) {
  try {
    // Opening the desktop fails with its own advice (no display, refused).
    if (!Desktop) Desktop = platform::CreateDesktopPlatform(Which);
    // The desktop entry's name: a Wayland compositor finds the icon by it.
    Desktop->SetApplicationId(SETTINGS_APP_ID);
    TApplication app(std::move(Desktop));
    app.SetColorSchemeChoice(Scheme);
    // NOTE: the fonts load on the second core while this thread decodes the
    // photograph and builds the main window. Started any earlier, a worker
    // slows the display's opening more than it saves: the X server needs
    // that core to answer.
    TFont::WarmUp(FirstFrameFonts());
    app.Initialize();
    try {
      app.Icon().LoadFromBytes(FindResource("settings.ico"));
      app.CreateForm(MainForm);
    } catch (const std::exception& e) {
      throw EDamagedProgram(e.what());
    }
    app.Run();
    return 0;
  } catch (const std::exception& e) {
    Report(std::string(Name) + ": " + OneLine(e.what()));
  } catch (...) {
    Report(std::string(Name) + ": " + Tr("an unknown error ended the program"));
  }
  return 1;
}
