// The program entry: the program runs until its main window closes.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "app/program.h"
#include "gui/font.h"
#include "gui/jpeg_image.h"
#include "gui/menu.h"
#include "gui/resources.h"

namespace {

// The fonts of the main window's first frame: its own, its header's and its
// menu bar's.
std::vector<TFont> FirstFrameFonts() {
  TFont form;  // the layout's font
  form.SetName("MS Sans Serif");
  form.SetHeight(-11);
  TFont header;
  header.SetName("Tahoma");
  header.SetSize(18);
  header.SetStyle({fsBold});
  return {form, header, TMenuBar::ItemFont()};
}

}  // namespace

int main(int, char** argv) {
  std::string_view name = argv && argv[0] ? argv[0] : "settings";
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  RegisterAppResources();
  // What needs no window starts now on the second core, while the display
  // opens and the main window is built: the photograph's decoding and the
  // fonts. Both are joined where they are first needed.
  TJPEGImage::DecodeAhead(FindResource("board.jpg"));
  TFont::WarmUp(FirstFrameFonts());
  // NOTE: stdio rather than the standard streams: a program that never makes
  // a stream never sets up the streams' locale machinery at start-up.
  return RunProgram(std::string(name).c_str(), [](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  });
}
