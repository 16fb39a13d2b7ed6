#pragma once
// TBoardImage: the photograph of the card. A windowed container whose
// children are the highlight circles, placed in the photograph's pixels. It
// keeps itself centred on its parent at every paint, remembers where it stood
// when it first painted (the popups are placed from that), and carries the
// menu bar and the first highlight of the tour.

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/custom_panel.h"
#include "gui/graphics/picture.h"

class TBoardHighlight;
class TMainMenu;
struct TBoardState;

// Sent to the board image to start the guided tour; both parameters 0.
constexpr std::uint32_t StartTourMessage = 0x04A2;

class TBoardImage : public TCustomPanel {
 public:
  explicit TBoardImage(TComponent* AOwner);
  ~TBoardImage() override;
  std::string_view ClassName() const override { return "TBoardImage"; }

  // The highlight whose popup the tour opens first.
  TBoardHighlight* First() const { return FFirst; }
  void SetFirst(TBoardHighlight* v);
  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* v);
  bool CenterOnForm() const { return FCenterOnForm; }
  void SetCenterOnForm(bool v) { FCenterOnForm = v; }
  bool Scale() const { return FScale; }
  void SetScale(bool v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  TPicture& Picture() { return *FPicture; }
  // Copies the given picture into the owned one.
  void SetPicture(const TPicture& v);

  double FAspect = 1.0;
  int FDesignLeft = 0;
  int FDesignTop = 0;
  bool FDesignRecorded = false;
  bool FPainting = false;

  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // The palette of the picture's graphic; false when there is none.
  bool GetPalette() const;
  void WndProc(TMessage& Message) override;
  TRect PictureRect() const;
  // The last RequestPalette's answer (for tests).
  bool LastPaletteRequest() const { return FLastPaletteRequest; }

  // The board from the keyboard. The stops are the circles in the order of
  // the menus (the tour's order within a category), a linked group being one
  // stop (its first circle); circles in no menu follow in their own order.
  // Tab and Shift+Tab walk them, the arrows go to the nearest circle that way,
  // Enter and Space click the focused one.
  std::vector<TBoardHighlight*> KeyStops() const;
  TBoardHighlight* KeyFocus() const;
  // Puts the keyboard's place on H's stop; Shown marks the keyboard as used.
  void SetKeyFocus(TBoardHighlight* H, bool Shown);
  // Whether H, a circle of this board, shows the focus mark: it belongs to
  // the focused stop, the board has the focus, and the keyboard has been used
  // on it. The circle knows it from what the board told it.
  bool ShowsFocusMark(const TBoardHighlight* H) const;

  // What the board tells its circles (TBoardState): its menu, where it stood
  // at its first paint, the stop holding its keyboard and whether the
  // keyboard has been used. It tells all of them whenever one of these
  // changes, and a circle that joins it at once.
  TBoardState CircleState() const;

  // The built-in resource holding the same photograph at twice its size. On
  // a screen that scales by more than 1.25 a stretched board draws from it,
  // so that the card stays sharp; it is decoded then, and only then.
  void SetSharpResource(const std::string& Name);
  const std::string& SharpResource() const { return FSharpResource; }
  // Whether the screen scales by more than 1.25, so that a stretched board
  // draws from its sharp resource.
  static bool SharpScreen();
  // The graphic a paint draws: the sharp one when in use, else the picture's.
  TGraphic* ShownGraphic();

 protected:
  void KeyDown(int& Key, TShiftState Shift) override;
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void PictureUpdated();
  bool RequestPalette();

  std::unique_ptr<TPicture> FPicture;
  TBoardHighlight* FFirst = nullptr;
  TMainMenu* FMenu = nullptr;
  bool FCenterOnForm = true;
  bool FScale = true;
  bool FCenter = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FLastPaletteRequest = false;
  std::string FSharpResource;
  std::unique_ptr<TPicture> FSharp;  // decoded on first use; empty when unusable
  TBoardHighlight* FKeyFocus = nullptr;  // cleared by Notification
  bool FKeyboardUsed = false;
  void InvalidateStop(TBoardHighlight* H);
  void TellCircles();
  void TellCircle(TBoardHighlight* H);
  TBoardHighlight* StopOf(TBoardHighlight* H) const;
};
