// A message box of the library's on the real desktop, for the end-to-end test
// of what the window manager learns of it (message_box_test.sh): the program
// itself shows none unless something fails. A window "Probe" opens, and at
// its first rest it asks "Go on?" in a modal box "Probe question" with Yes
// and No; the answer is printed ("answer 6" for Yes, "answer 7" for No), and
// the program ends with code 0. With "--after MS" the box comes that much
// later, as a failure would once the program has settled (a screen reader's
// connection is then up).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "gui/application.h"
#include "gui/controls/form.h"
#include "gui/kernel/handles.h"

int main(int argc, char** argv) {
  try {
    const unsigned after = argc == 3 && std::strcmp(argv[1], "--after") == 0 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    TApplication app;
    TForm* main = nullptr;
    app.CreateForm(main);
    main->SetCaption("Probe");
    main->SetBounds(100, 100, 400, 300);
    auto ask = [&] {
      const int answer = app.MessageBox("Go on?", "Probe question", MB_YESNO | MB_ICONQUESTION);
      std::printf("answer %d\n", answer);
      std::fflush(stdout);
      main->Close();
    };
    bool asked = false;
    HWND timer = 0;
    app.OnIdle = [&](TObject*, bool&) {
      if (asked) return;
      asked = true;
      if (after == 0) {
        ask();
        return;
      }
      timer = AllocateHWnd([&](TMessage& m) {
        if (m.Msg != WM_TIMER) return;
        KillTimer(timer, 1);
        ask();
      });
      SetTimer(timer, 1, after);
    };
    app.Run();
    if (timer) DeallocateHWnd(timer);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "message_box_probe: %s\n", e.what());
    return 1;
  }
}
