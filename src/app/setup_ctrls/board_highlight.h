#pragma once
// TBoardHighlight: the coloured ring over one jumper, connector or indicator of
// the board photograph. A drawn child of the board image: at its first paint it
// takes a snapshot of the photograph beneath it and renders three images from
// it (idle; hot or popup-active; hot and popup-active together), each with the
// ring blended in. Every later paint only copies the image of the current state.
// At run time the first paint renders the idle image only; the two others are
// rendered from the same snapshot, with the same ring, when first shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/setup_ctrls/tour_order.h"
#include "gui/graphics/bitmap.h"
#include "gui/controls/form.h"
#include "gui/controls/wincontrol.h"

class TMainMenu;
class TPopupForm;
class TRadioPanel;
class TBoardHighlight;

// Sent by a circle to the window it is about to lie on, with the circle as
// the long parameter and word parameter 0. A board image answers by telling
// the circle its state (SetBoardState) and setting OnReturnKeyboard; any
// other window ignores it.
constexpr std::uint32_t CircleJoinMessage = 0x04A3;

// What the board image a circle lies on tells the circle. The circle keeps it
// as its own state and never asks its board; it uses it only while its parent
// is of class TBoardImage (the class name decides, as for linking).
struct TBoardState {
  // The board's menu bar, which the circle takes at its first paint.
  TMainMenu* Menu = nullptr;
  // Where the board stood at its first paint; popups are placed from it.
  int DesignLeft = 0;
  int DesignTop = 0;
  // The circle whose stop holds the board's keyboard, or null.
  TBoardHighlight* KeyFocus = nullptr;
  // The keyboard has been used on the board, so the focus mark may show.
  bool KeyboardUsed = false;
};

class TBoardHighlight : public TGraphicControl {
 public:
  explicit TBoardHighlight(TComponent* AOwner);
  ~TBoardHighlight() override;
  std::string_view ClassName() const override { return "TBoardHighlight"; }

  THighlightType HighlightType() const { return FHighlightType; }
  // Sets the ring colour and the three strengths; repaints only on a change.
  // At run time the images already rendered stay as they are.
  void SetHighlightType(THighlightType Value);
  const std::string& Title() const { return FTitle; }
  // Also derives the popup caption and the menu-item name; no repaint.
  void SetTitle(const std::string& Value);
  // The title as a layout writes it: shown in the user's language, the menu
  // item named after the words as written.
  void SetWrittenTitle(const std::string& Written);
  TRadioPanel* RadioPanel() const { return FRadioPanel; }
  // Refuses (silently at run time) a panel that a sibling highlight which is
  // not linked to this one already holds.
  void SetRadioPanel(TRadioPanel* Value);
  // Stores the panel without any check.
  void AssignRadioPanel(TRadioPanel* Panel);
  bool CreatePopup() const { return FCreatePopup; }
  void SetCreatePopup(bool Value) { FCreatePopup = Value; }

  const std::string& PopupCaption() const { return FPopupCaption; }
  const std::string& MenuItemName() const { return FMenuItemName; }
  TMainMenu* MainMenu() const { return FMainMenu; }
  bool Rendered() const { return FRendered; }
  // The first paint snapshots the photograph beneath.
  bool PaintReadsBeneath() const override { return !FRendered || IsDesigning(); }
  const TBitmap& NormalBitmap() const { return *FNormalBitmap; }
  // Empty at run time until the circle is first shown hot or popup-active.
  const TBitmap& HotActiveBitmap() const { return *FHotActiveBitmap; }
  const TBitmap& HotOrActiveBitmap() const { return *FHotOrActiveBitmap; }
  float NormalStrength() const { return FNormalStrength; }
  float HotActiveStrength() const { return FHotActiveStrength; }
  float HotOrActiveStrength() const { return FHotOrActiveStrength; }
  TColor RingColor() const { return FRingColor; }

  // Fills the three images from what the canvas holds beneath the control.
  // Only valid while the control paints.
  void RenderImages();
  // The run-time work of the first paint: the idle image (and the snapshot the
  // others are rendered from when first shown), then the board image's menu.
  void FirstPaintSetup();

  // Hover, linking and pinning.
  bool Hot() const { return FMouseInside; }
  bool PopupActive() const { return FPopupActive; }
  bool Pinned() const { return FPinned; }
  TPopupForm* Popup() const { return FPopup; }
  // A control of the same board image with this one's Title and
  // HighlightType (this one included).
  bool IsLinkedTo(const TControl* C) const;
  void WndProc(TMessage& Message) override;
  // Raises OnClick, then pins the popup.
  void Click() override;
  // What a click does, as the keyboard and assistive technologies ask for it:
  // the circle lights, its popup opens pinned and takes the focus, and the
  // pointer, being elsewhere, leaves it.
  void ClickAsUser();
  // A push button named by its popup's caption, described by the first
  // paragraph of its explanation (or its kind), checked while its group's
  // popup is pinned, focused while it has the board's keyboard focus.
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  bool DoAccessibleAction(int Index, int Part = 0) override;
  // Whether the group's popup is shown and pinned.
  bool GroupPinned() const;

  // The board's state, as the board tells it. A change of what the circle
  // shows (its focus mark) repaints it. Leaving the parent forgets it; the
  // board a circle joins tells it its own at once (CircleJoinMessage).
  void SetBoardState(const TBoardState& State);
  TBoardState BoardState() const;
  // The circle belongs to the stop holding its board's keyboard.
  bool HasKeyFocus() const;
  // ... and shows the dotted focus mark: the keyboard has been used on the
  // board, and the board holds the window's focus.
  bool ShowsFocusMark() const;
  // Set by the board: takes the keyboard back onto the given circle.
  std::function<void(TBoardHighlight* Circle)> OnReturnKeyboard;
  // Gives the keyboard back to the board, on this circle (Esc in its popup).
  void ReturnKeyboard();
  // Tells the new parent first (CircleJoinMessage), so that a board's state
  // is known before the circle lies on it.
  void SetParent(TWinControl* AParent) override;
  void PinPopup();
  void PinAndFocus();
  void SetPopupActive(bool Active, bool Propagate = true);
  void ClearHot();

  // The popup window.
  void OpenPopup();
  void PopupClose(TObject* Sender, TCloseAction& Action);

  // The generated menus.
  void RegisterMenuItem();
  void SetMenuCheck(bool Value);
  void MenuItemClick(TObject* Sender);

  // The popup's tour buttons.
  void PreviousClick(TObject* Sender);
  void NextClick(TObject* Sender);
  void DoneClick(TObject* Sender);

 protected:
  void Paint() override;
  void CMMouseEnter(TMessage& Message);
  void CMMouseLeave(TMessage& Message);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // The state the paint step reads, in the class's declaration order.
  std::unique_ptr<TBitmap> FNormalBitmap;
  std::unique_ptr<TBitmap> FHotActiveBitmap;
  std::unique_ptr<TBitmap> FHotOrActiveBitmap;
  float FNormalStrength = 0.0f;
  float FHotActiveStrength = 0.0f;
  float FHotOrActiveStrength = 0.0f;
  TColor FRingColor = 0;
  // Starts at the zero value so that the constructor's SetHighlightType(htSettings)
  // is a change and sets colour and strengths.
  THighlightType FHighlightType = htOptions;
  bool FMouseInside = false;
  TPopupForm* FPopup = nullptr;
  std::string FTitle;
  std::string FPopupCaption;
  std::string FMenuItemName;
  TMainMenu* FMainMenu = nullptr;
  bool FRendered = false;
  bool FCreatePopup = true;
  bool FPinned = false;
  TRadioPanel* FRadioPanel = nullptr;
  bool FPopupActive = false;

  // Until the hot images are rendered at run time: the photograph as the
  // first paint found it beneath the circle, and the ring it drew then.
  std::unique_ptr<TBitmap> FSnapshot;
  TColor FSnapshotRing = 0;
  float FSnapshotHotActive = 0.0f;
  float FSnapshotHotOrActive = 0.0f;
  // Renders the two hot images from the snapshot, and lets it go.
  void RenderHotImages();

  // What the board told (SetBoardState).
  TWeakRef<TMainMenu> FBoardMenu;
  int FBoardDesignLeft = 0;
  int FBoardDesignTop = 0;
  TWeakRef<TBoardHighlight> FBoardKeyFocus;
  bool FBoardKeyboardUsed = false;
};
