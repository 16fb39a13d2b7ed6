#pragma once
// TControl: anything with a place on a form. Drawn (windowless) controls derive
// from TGraphicControl and paint onto their parent's surface; windowed controls
// derive from TWinControl and can hold children.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/core/accessible.h"
#include "gui/kernel/component.h"
#include "gui/graphics/font.h"

class TWinControl;
class TCustomForm;
class TCanvas;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;
constexpr TAnchors DefaultAnchors = akLeft | akTop;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state bits.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

// Control style flags.
constexpr unsigned csAcceptsControls = 0x0001;
constexpr unsigned csCaptureMouse = 0x0002;
constexpr unsigned csClickEvents = 0x0010;
constexpr unsigned csOpaque = 0x0040;
constexpr unsigned csSetCaption = 0x0080;
constexpr unsigned csReplicatable = 0x0400;

// Minimum and maximum sizes; 0 means no limit.
struct TSizeConstraints {
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  bool IsEmpty() const { return MinWidth == 0 && MinHeight == 0 && MaxWidth == 0 && MaxHeight == 0; }
};

// Packs client coordinates into a mouse message's long parameter.
inline std::intptr_t MakeMouseLParam(int x, int y) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                                    static_cast<std::uint16_t>(x));
}
inline int MouseX(std::intptr_t l) { return static_cast<std::int16_t>(l & 0xFFFF); }
inline int MouseY(std::intptr_t l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;
  std::string_view ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  void SetParentComponent(TComponent* Value) override;
  virtual bool IsWindowed() const { return false; }

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  virtual void SetClientWidth(int v);
  virtual void SetClientHeight(int v);
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  // The screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and on every parent up to a shown form.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors v);
  const TSizeConstraints& Constraints() const { return FConstraints; }
  void SetConstraints(const TSizeConstraints& c);
  bool AutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool v);

  const std::string& Caption() const { return FText; }
  virtual void SetCaption(const std::string& v);
  TColor Color() const { return FColor; }
  virtual void SetColor(TColor v);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool v);
  // What the control paints with, asked at paint time so that a change of
  // the colour scheme shows at the next paint: its Color as the scheme shows
  // it, and its font's colour as the scheme shows it against that. In the
  // light scheme they are Color and the font's colour as they are.
  TColor ShownColor() const;
  TColor ShownFontColor() const;
  TFont& Font() { return *FFont; }
  const TFont& Font() const { return *FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  bool ShowHint = false;
  bool ParentShowHint = true;
  std::string Hint;

  unsigned ControlStyle() const { return FControlStyle; }
  void SetControlStyle(unsigned s) { FControlStyle = s; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  // Messages: Perform delivers at once through the control's WndProc.
  std::intptr_t Perform(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);
  virtual void WndProc(TMessage& Message);

  virtual void Click();
  // Marks the control's area for painting at the next quiet moment.
  virtual void Invalidate();
  // Paints now (outside a paint pass this paints the whole form at once).
  void Repaint();
  void Update();
  void BringToFront();
  void SendToBack();
  TCustomForm* GetParentForm() const;

  // Scales position and size by M/D (layout scaling by text height).
  virtual void ChangeScale(int M, int D);

  // The width that shows the caption whole on its line; 0 for a control
  // that draws no such caption.
  virtual int CaptionWidth() { return 0; }

  // Size this control wants for AutoSize; returns false to keep the proposal.
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  void AdjustSize();

  // Called by the painter for drawn controls; windowed controls paint through
  // TWinControl. The canvas is valid only inside Paint.
  virtual void PaintControl(TCanvas& Canvas);
  // Whether the next paint of this drawn control reads what its parent has
  // just painted beneath it from its canvas (a snapshot of the background):
  // a window painted in bands then paints it whole over what lies beneath,
  // since a band's canvas holds only a part of that.
  virtual bool PaintReadsBeneath() const { return false; }

  // What an assistive technology learns of the control (accessible.h): its
  // role, name, states and the like, from its live state. Part is 0 for the
  // control itself, or one of the parts AccessibleParts lists.
  virtual void DescribeAccessible(TAccessibleInfo& Info, int Part = 0);
  // Parts of the control that are no objects of their own but are told apart
  // (a text box's scroll bar); they come before its child controls.
  virtual std::vector<int> AccessibleParts() { return {}; }
  // Runs the control's accessible action now; false when there is none.
  virtual bool DoAccessibleAction(int Index, int Part = 0);
  // The role the control plays when its class's own will not do (a header
  // line is a heading); Unknown keeps the class's.
  TAccRole AccessibleRole = TAccRole::Unknown;

 protected:
  void Loaded() override;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void FontChanged();
  virtual void TextChanged() { Invalidate(); }
  virtual void BoundsChanged() {}
  virtual void VisibleChanged();
  void ParentFontChanged();
  // Changes the flag without the side effects (forms start hidden).
  void SetVisibleNoNotify(bool v) { FVisible = v; }
  void ParentColorChanged();
  // Records the control's place relative to its parent for anchoring.
  void UpdateAnchorRules();

  friend class TWinControl;
  friend class TPainter;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // Distances kept by right and bottom anchors, recorded against the parent's client size.
  int FAnchorRight = 0, FAnchorBottom = 0;
  int FAnchorParentW = 0, FAnchorParentH = 0;
  bool FAnchorValid = false;

 private:
  TWinControl* FParent = nullptr;
  bool FVisible = true;
  bool FEnabled = true;
  TAlign FAlign = alNone;
  TAnchors FAnchors = DefaultAnchors;
  TSizeConstraints FConstraints;
  bool FAutoSize = false;
  std::string FText;
  TColor FColor = clWindow;
  bool FParentColor = false;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  unsigned FControlStyle = csCaptureMouse | csClickEvents | csSetCaption;
  bool FMouseDownInside = false;
};

// Widens the control to CaptionWidth where its caption does not fit, keeping
// its left edge; true when it grew. A caption that fits leaves the control as
// it is, so that texts made for the control's size never move anything.
bool GrowToCaption(TControl* Control);
