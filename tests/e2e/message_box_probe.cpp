// A message box of the library's on the real desktop, for the end-to-end test
// of what the window manager learns of it (message_box_test.sh): the program
// itself shows none unless something fails. A window "Probe" opens, and at
// its first rest it asks "Go on?" in a modal box "Probe question" with Yes
// and No; the answer is printed ("answer 6" for Yes, "answer 7" for No), and
// the program ends with code 0.

#include <cstdio>
#include <exception>

#include "gui/application.h"
#include "gui/controls/form.h"

int main() {
  try {
    TApplication app;
    TForm* main = nullptr;
    app.CreateForm(main);
    main->SetCaption("Probe");
    main->SetBounds(100, 100, 400, 300);
    bool asked = false;
    app.OnIdle = [&](TObject*, bool&) {
      if (asked) return;
      asked = true;
      const int answer = app.MessageBox("Go on?", "Probe question", MB_YESNO | MB_ICONQUESTION);
      std::printf("answer %d\n", answer);
      std::fflush(stdout);
      main->Close();
    };
    app.Run();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "message_box_probe: %s\n", e.what());
    return 1;
  }
}
