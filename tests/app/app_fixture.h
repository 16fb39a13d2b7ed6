#pragma once
// The program's main window on the headless desktop, started as the program
// entry starts it, with helpers to point at its circles and popups.

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/popup_form.h"
#include "gui/gui_fixture.h"
#include "gui/controls/menu.h"

class MainWindowTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterAppResources();
  }
  void TearDown() override {
    GuiTest::TearDown();
    MainForm = nullptr;
  }
  void Start() {
    App->CreateForm(MainForm);
    MainForm->Show();
    Settle();
  }
  // The middle of a control on the screen.
  TPoint Middle(const TControl* c) const { return c->ClientToScreen({c->Width() / 2, c->Height() / 2}); }
  // A point of the photograph that lies on no circle.
  // (Bottom left: under no popup either.)
  TPoint OnBoard() const { return MainForm->BoardImage1->ClientToScreen({20, 470}); }
  void MoveOnto(const TControl* c) { MoveTo(Middle(c).X, Middle(c).Y); }
  void MoveOnto(TPoint p) { MoveTo(p.X, p.Y); }
  void ClickOn(const TControl* c) { ClickAt(Middle(c).X, Middle(c).Y); }
  // The menu item of a title in a category, or null.
  TMenuItem* ItemOf(const std::string& category, const std::string& title) const {
    TMenuItem* bar = MainForm->MainMenu1->Items();
    for (int i = 0; i < bar->Count(); ++i) {
      if (bar->Items(i)->Caption() != category) continue;
      if (TMenuItem* it = bar->Items(i)->Find(title)) return it;
    }
    return nullptr;
  }
  // The shown popups, by caption.
  int ShownPopups() const {
    int n = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (Screen->Forms(i)->ClassName() == "TPopupForm" && Screen->Forms(i)->Visible()) ++n;
    return n;
  }
};
