#pragma once
// Small probes shared by the library's tests: controls that record the
// messages they get, and a way to answer a modal message box from inside the
// loop that runs it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/application.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/form.h"
#include "gui/widgets/label.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/kernel/screen.h"
#include "gui/controls/wincontrol.h"

// A message log several probes can share, so that the order across controls shows.
struct TMessageLog {
  std::vector<std::string> Lines;
  void Add(const std::string& s) { Lines.push_back(s); }
  void Clear() { Lines.clear(); }
};

inline std::string MouseNote(std::uint32_t msg) {
  return msg == CM_MOUSEENTER ? "enter" : msg == CM_MOUSELEAVE ? "leave" : "";
}

// A drawn control that notes mouse enter and leave, and paints itself in a
// solid colour when given one.
class TProbeGraphic : public TGraphicControl {
 public:
  TProbeGraphic(TComponent* AOwner, TMessageLog* Log, std::string Tag) : TGraphicControl(AOwner), FLog(Log), FTag(std::move(Tag)) {}
  void WndProc(TMessage& Message) override {
    if (FLog && !MouseNote(Message.Msg).empty()) FLog->Add(FTag + " " + MouseNote(Message.Msg));
    TGraphicControl::WndProc(Message);
  }
  TColor Fill = clNone;
  // What the canvas showed beneath the control when it began to paint.
  TColor Beneath = -2;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    Beneath = Canvas()->Pixels(Width() / 2, Height() / 2);
    if (Fill != clNone) {
      Canvas()->Brush().SetColor(Fill);
      Canvas()->Brush().SetStyle(bsSolid);
      Canvas()->FillRect(ClientRect());
    }
  }

 private:
  TMessageLog* FLog;
  std::string FTag;
};

// A windowed container that notes mouse enter and leave, and every message it
// is sent in its window procedure when asked to.
class TProbeWindow : public TCustomControl {
 public:
  TProbeWindow(TComponent* AOwner, TMessageLog* Log, std::string Tag) : TCustomControl(AOwner), FLog(Log), FTag(std::move(Tag)) {}
  void WndProc(TMessage& Message) override {
    if (FLog && !MouseNote(Message.Msg).empty()) FLog->Add(FTag + " " + MouseNote(Message.Msg));
    if (FLog && LogAll && MouseNote(Message.Msg).empty()) FLog->Add(FTag + " msg " + std::to_string(Message.Msg));
    if (Message.Msg == WM_USER + 1) Message.Result = static_cast<std::intptr_t>(Message.WParam + Message.LParam);
    TCustomControl::WndProc(Message);
  }
  bool LogAll = false;

 private:
  TMessageLog* FLog;
  std::string FTag;
};

// A form that notes mouse enter and leave.
class TProbeForm : public TForm {
 public:
  TProbeForm(TComponent* AOwner, TMessageLog* Log, std::string Tag) : TForm(AOwner), FLog(Log), FTag(std::move(Tag)) {}
  void WndProc(TMessage& Message) override {
    if (FLog && !MouseNote(Message.Msg).empty()) FLog->Add(FTag + " " + MouseNote(Message.Msg));
    TForm::WndProc(Message);
  }

 private:
  TMessageLog* FLog;
  std::string FTag;
};

// What a message box showed.
struct TBoxSeen {
  std::string Text;
  bool StayOnTop = false;
  bool Dialog = false;
};

// The visible message box (a dialog form titled Caption), or null.
inline TCustomForm* FindBox(const std::string& Caption) {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f->Visible() && f->BorderStyle() == bsDialog && f->Caption() == Caption) return f;
  }
  return nullptr;
}

inline std::string BoxText(TCustomForm* box) {
  for (TControl* c : box->DrawnControls()) {
    if (auto* l = dynamic_cast<TLabel*>(c)) return l->Caption();
  }
  return {};
}

// Answers every message box titled Caption that the loop shows by pressing
// Keys on it in turn (one key per idle moment). Gives up and ends the loop
// after a long time without progress, so that a broken box fails a test
// instead of hanging it.
inline void AnswerBoxes(TApplication* App, platform::HeadlessPlatform* Desk, const std::string& Caption,
                        std::vector<int> Keys, std::vector<TBoxSeen>* Seen) {
  auto state = std::make_shared<std::pair<std::size_t, int>>(0, 0);
  App->OnIdle = [=](TObject*, bool&) {
    if (++state->second > 2000) {
      ADD_FAILURE() << "message box was not answered";
      App->Terminate();
      return;
    }
    TCustomForm* box = FindBox(Caption);
    if (!box || Desk->PendingEvents() != 0) return;
    if (state->first >= Keys.size()) {
      ADD_FAILURE() << "an unexpected message box: " << BoxText(box);
      App->Terminate();
      return;
    }
    if (Seen) {
      auto* w = Desk->FindWindow(box->NativeWindow()->Id());
      Seen->push_back({BoxText(box), w && w->IsStayOnTop(), w && w->Kind() == platform::WindowKind::Dialog});
    }
    Desk->PressKey(Keys[state->first++]);
  };
}
