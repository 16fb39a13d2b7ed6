#pragma once
// TThreeJumper: a drawn three-pin header with a two-pin shunt over it, as it
// sits on the card. A click moves the shunt to its next position and then
// fires OnClick, so the handler already reads the new JumperState. The picture
// is drawn upright into an off-screen bitmap on every paint, turned to the
// orientation pixel by pixel and copied onto the control.

#include <cstdint>
#include <memory>

#include "gui/graphics/bitmap.h"
#include "gui/controls/form.h"
#include "gui/controls/wincontrol.h"

// Where the shunt sits. Left, middle and right name the pins as they lie in
// the upright drawing.
enum TJumperState : std::uint8_t { jsOpen = 0, jsLeft = 1, jsRight = 2 };

// How the upright drawing is turned: otUp and otDown form the horizontal pair,
// otLeft and otRight the vertical one.
//   otDown  half a turn
//   otLeft  a quarter turn counter-clockwise (the top edge faces left)
//   otRight a quarter turn clockwise (the top edge faces right)
enum TOrientationType : std::uint8_t { otUp = 0, otDown = 1, otLeft = 2, otRight = 3 };

// The state a click moves the jumper to: open -> left -> right -> open, and
// right -> left when the open position is not allowed.
TJumperState NextJumperState(TJumperState Current, bool AllowOpen);

inline bool IsVerticalOrientation(TOrientationType o) { return o == otLeft || o == otRight; }

// The measures of an upright drawing w wide and h high.
struct TJumperGeometry {
  int q = 0;   // the pitch unit the pins are spaced by
  int xL = 0;  // centre of the left pin
  int xM = 0;  // centre of the middle pin
  int xR = 0;  // centre of the right pin
  int yC = 0;  // centre line of the three pins
  int r = 0;   // pin radius
  int s = 0;   // how far the shunt reaches past the middle pin's centre
};
TJumperGeometry JumperGeometry(int w, int h);

// What the upright drawing shows besides its size.
struct TJumperLook {
  TColor Background = clBtnFace;
  TColor BaseColor = clGray;
  TColor PinColor = clYellow;
  TColor JumperColor = clMaroon;
  TColor OutlineColor = clBlack;  // of the base and the shunt
  bool Outlined = true;  // the base outlined
  TJumperState State = jsOpen;
};

// The look as the current colour scheme shows it, the outlines in the
// scheme's frame colour. Light shows Look as it is. Dark keeps each colour
// where it stands out enough and moves its lightness where it does not, by
// the scheme's boundary contrast: the base from the background, the shunt
// from the base, the pins from both. High contrast draws a grey base, the
// shunt in the text colour and the pins in the window colour.
TJumperLook SchemeJumperLook(TJumperLook Look);

// Draws the upright picture over the whole of a w x h canvas: background, the
// rounded base, the shunt, then the pins on top. Leaves pen and brush changed.
void DrawUprightJumper(TCanvas& Canvas, int w, int h, const TJumperLook& Look);

// Sizes Oriented and fills it with Upright turned to Orientation, pixel by
// pixel through the rows (otUp is a straight copy).
void TurnJumperBitmap(TBitmap& Upright, TBitmap& Oriented, TOrientationType Orientation);

class TThreeJumper;

// The windowed control that holds the keyboard for a jumper drawing, which
// has no window to take it itself. The option panel (TRadioPanel) is one.
// The drawing reaches its parent only through this, so it needs to know no
// panel.
class TJumperKeyboardHolder {
 public:
  // Whether the holder takes the keyboard for this drawing; its tab stop and
  // its focus are then the drawing's.
  virtual bool HoldsKeyboardFor(const TThreeJumper* Drawing) const = 0;

 protected:
  ~TJumperKeyboardHolder() = default;
};

class TThreeJumper : public TGraphicControl {
 public:
  explicit TThreeJumper(TComponent* AOwner);
  ~TThreeJumper() override;
  std::string_view ClassName() const override { return "TThreeJumper"; }
  // A push button whose name says where the shunt sits, in the words of the
  // option buttons beside it (the checked one's caption); its action clicks.
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  bool DoAccessibleAction(int Index, int Part = 0) override;

  // Properties, in their stored order.
  TJumperState JumperState() const { return FJumperState; }
  // Ignores the current value, and jsOpen while AllowOpen is false. Fires no OnClick.
  void SetJumperState(TJumperState Value);
  TColor BaseColor() const { return FBaseColor; }
  void SetBaseColor(TColor Value);
  TColor PinColor() const { return FPinColor; }
  void SetPinColor(TColor Value);
  TColor JumperColor() const { return FJumperColor; }
  void SetJumperColor(TColor Value);
  TOrientationType Orientation() const { return FOrientation; }
  // A change into the other pair asks for width and height to be exchanged
  // at the next paint (see Paint).
  void SetOrientation(TOrientationType Value);
  // bsSingle outlines the base in black; any other style leaves it without a
  // visible outline.
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  bool AllowOpen() const { return FAllowOpen; }
  // Turning it off on an open jumper moves the shunt to jsLeft.
  void SetAllowOpen(bool Value);

  // Read-only views for tests and diagnostics.
  bool SwapPending() const { return FSwapPending; }
  bool PaintedOnce() const { return FPaintedOnce; }
  const TBitmap& UprightBitmap() const { return *FUprightBitmap; }
  const TBitmap& OrientedBitmap() const { return *FOrientedBitmap; }

  // Advances JumperState, then fires OnClick.
  void Click() override;

 protected:
  void Paint() override;

 private:
  // The colour behind the drawing: an option panel's own colour, else button face.
  TColor BackgroundColor() const;

  TJumperState FJumperState = jsOpen;
  TColor FBaseColor = clGray;
  TColor FPinColor = clYellow;
  TColor FJumperColor = clMaroon;
  TOrientationType FOrientation = otUp;
  TFormBorderStyle FBorderStyle = bsSingle;
  bool FAllowOpen = true;

  std::unique_ptr<TBitmap> FUprightBitmap;
  std::unique_ptr<TBitmap> FOrientedBitmap;
  bool FSwapPending = false;
  bool FPaintedOnce = false;
  // The pair (vertical or not) that Width and Height were last laid out for;
  // lets a change that comes back to that pair withdraw a pending exchange.
  bool FLaidOutVertical = false;
};
