/*
 * Holds a control's geometry and looks, and turns each change into repaints, realigns and
 * accessibility notices. Setters return early when nothing changes; otherwise they invalidate
 * through the form at the top of the parent chain and, for an aligned control, ask the parent to
 * realign unless the component is loading. Colour and font follow the parent while their Parent
 * flags are set, and a change of either is passed on to the children. Mouse messages arrive
 * through WndProc, which makes a left press and release inside the control into Click.
 */
#include "gui/controls/control.h"

#include <algorithm>

#include "gui/core/color_scheme.h"
#include "gui/kernel/application.h"
#include "gui/controls/form.h"
#include "gui/kernel/screen.h"
#include "gui/controls/wincontrol.h"

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // Sizes in points mean this screen's pixels.
  if (Application && Screen) FFont->SetPixelsPerInch(Screen->PixelsPerInch());
  // Every font change, including a copy from the parent, runs FontChanged, which decides whether
  // the font still follows the parent and passes it on to the children.
  FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (FParent) {
    // Invalidated before removal, so the area it covered in the old form repaints.
    Invalidate();
    TWinControl* old = FParent;
    FParent->RemoveControl(this);
    NotifyAccessible(old, TAccEvent::ChildrenChanged);
  }
  if (AParent) {
    AParent->InsertControl(this);
    NotifyAccessible(AParent, TAccEvent::ChildrenChanged);
    // On arrival the font and colour are taken from the new parent, and the anchor distances are
    // recorded against its client size.
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
    UpdateAnchorRules();
    Invalidate();
    // An aligned control takes its place as soon as it arrives.
    if (FAlign != alNone && !IsLoading()) AParent->Realign();
  }
}

TCustomForm* TControl::GetParentForm() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Min is applied before Max, so conflicting limits end at Max: MinWidth 100 with MaxWidth 50
  // gives 50. Negative sizes then become 0.
  if (!FConstraints.IsEmpty()) {
    if (FConstraints.MinWidth > 0) AWidth = std::max(AWidth, FConstraints.MinWidth);
    if (FConstraints.MaxWidth > 0) AWidth = std::min(AWidth, FConstraints.MaxWidth);
    if (FConstraints.MinHeight > 0) AHeight = std::max(AHeight, FConstraints.MinHeight);
    if (FConstraints.MaxHeight > 0) AHeight = std::min(AHeight, FConstraints.MaxHeight);
  }
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool resized = AWidth != FWidth || AHeight != FHeight;
  // Invalidated before and after the move, so both the old and the new area repaint.
  Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  UpdateAnchorRules();
  Invalidate();
  BoundsChanged();
  // OnResize fires for a change of size only, not for a pure move, and never while loading.
  if (resized && OnResize && !IsLoading()) OnResize(this);
  if (FParent && FAlign != alNone && !IsLoading()) FParent->Realign();
}

// Keeps the border outside the client area: width 100 with client width 96, asked for 200, becomes
// 204.
void TControl::SetClientWidth(int v) { SetWidth(v + (FWidth - ClientWidth())); }
void TControl::SetClientHeight(int v) { SetHeight(v + (FHeight - ClientHeight())); }

TPoint TControl::ClientOrigin() const {
  // A parentless control's own position is its origin; otherwise each parent's client origin adds
  // the control's offset.
  if (!FParent) return {FLeft, FTop};
  TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  // Invalidate does nothing for a hidden control, so hiding invalidates before the flag drops and
  // showing after it rises.
  if (!v) Invalidate();
  FVisible = v;
  if (v) Invalidate();
  VisibleChanged();
  NotifyAccessible(this, TAccEvent::StateChanged);
}

void TControl::VisibleChanged() {
  if (FParent && FAlign != alNone && !IsLoading()) FParent->Realign();
}

bool TControl::Showing() const {
  if (!FVisible) return false;
  if (FParent) return FParent->Showing();
  return true;
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Invalidate();
  NotifyAccessible(this, TAccEvent::StateChanged);
}

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  FAlign = v;
  if (FParent && !IsLoading()) FParent->Realign();
}

void TControl::SetAnchors(TAnchors v) {
  if (v == FAnchors) return;
  FAnchors = v;
  UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
  if (!FParent) {
    FAnchorValid = false;
    return;
  }
  // Parent 300 wide, control at left 20 and width 100: FAnchorRight is 180.
  FAnchorParentW = FParent->ClientWidth();
  FAnchorParentH = FParent->ClientHeight();
  FAnchorRight = FAnchorParentW - (FLeft + FWidth);
  FAnchorBottom = FAnchorParentH - (FTop + FHeight);
  FAnchorValid = true;
}

void TControl::SetConstraints(const TSizeConstraints& c) {
  FConstraints = c;
  // Re-applies the current bounds so that the new limits take effect at once.
  SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  // Turning AutoSize off keeps the current size.
  if (v) AdjustSize();
}

bool TControl::CanAutoSize(int&, int&) { return false; }

void TControl::AdjustSize() {
  // A windowed control sizes itself only once it sits in a window.
  if (!FAutoSize || IsLoading() || (IsWindowed() && !FParent)) return;
  int w = FWidth, h = FHeight;
  // The base CanAutoSize returns false, so only a class that overrides it ever changes the size
  // here.
  if (CanAutoSize(w, h)) SetBounds(FLeft, FTop, w, h);
}

void TControl::SetCaption(const std::string& v) {
  if (v == FText) return;
  FText = v;
  TextChanged();
  NotifyAccessible(this, TAccEvent::NameChanged);
}

void TControl::SetColor(TColor v) {
  // Any explicit colour stops the control following its parent; ParentColorChanged restores the
  // flag after its own call.
  FParentColor = false;
  if (v == FColor) return;
  FColor = v;
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    // Each child that follows the colour takes it and passes it on to its own children in turn.
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentColorChanged();
  }
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v) ParentColorChanged();
}

TColor TControl::ShownColor() const { return SchemeBackgroundColor(FColor); }

TColor TControl::ShownFontColor() const { return SchemeTextColor(FFont->Color(), ShownColor()); }

void TControl::ParentColorChanged() {
  if (FParentColor && FParent) {
    TColor c = FParent->Color();
    SetColor(c);
    // SetColor just cleared the flag; restoring it keeps the control following the parent.
    FParentColor = true;
  }
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (FParentFont && FParent) {
    FFont->Assign(FParent->Font());
    // Set again in case FontChanged, run through the font's OnChange, cleared it during the copy.
    FParentFont = true;
  }
}

void TControl::FontChanged() {
  // A font set on the control itself stops it following the parent.
  if (!FParent || !(FFont->Name() == FParent->Font().Name() && FFont->Height() == FParent->Font().Height() &&
                    FFont->Style() == FParent->Font().Style() && FFont->Color() == FParent->Font().Color()))
    FParentFont = false;
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentFontChanged();
  }
  if (FAutoSize) AdjustSize();
  Invalidate();
}

void TControl::Loaded() {
  TComponent::Loaded();
  if (FParentFont) ParentFontChanged();
  if (FParentColor) ParentColorChanged();
  UpdateAnchorRules();
  AdjustSize();
}

std::intptr_t TControl::Perform(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
  // Result starts at 0, so a message that no handler answers returns 0.
  TMessage m{Msg, WParam, LParam, 0};
  WndProc(m);
  return m.Result;
}

static TShiftState ShiftFromWParam(std::uintptr_t w) { return static_cast<TShiftState>(w); }

void TControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      TMouseButton b = Message.Msg == WM_LBUTTONDOWN ? mbLeft : mbRight;
      // The press is remembered so that the release counts as a click only when both happened on
      // this control.
      if (b == mbLeft) FMouseDownInside = true;
      MouseDown(b, ShiftFromWParam(Message.WParam), MouseX(Message.LParam), MouseY(Message.LParam));
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      TMouseButton b = Message.Msg == WM_LBUTTONUP ? mbLeft : mbRight;
      int x = MouseX(Message.LParam), y = MouseY(Message.LParam);
      // A click needs the press recorded here, csClickEvents and a release inside: on a 75x25
      // control, a release at (80, 10) gives none.
      bool click = b == mbLeft && FMouseDownInside && (FControlStyle & csClickEvents) && x >= 0 && y >= 0 &&
                   x < FWidth && y < FHeight;
      if (b == mbLeft) FMouseDownInside = false;
      // self tells whether the control still exists after Click; MouseUp runs only on a control
      // that still exists.
      TWeakRef<TControl> self(this);
      try {
        if (click) Click();
      } catch (...) {
        // The release still happens when the click's handler fails: a
        // button must not stay down behind the error report.
        if (self) MouseUp(b, ShiftFromWParam(Message.WParam), x, y);
        throw;
      }
      if (self) MouseUp(b, ShiftFromWParam(Message.WParam), x, y);
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_MOUSEMOVE:
      MouseMove(ShiftFromWParam(Message.WParam), MouseX(Message.LParam), MouseY(Message.LParam));
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // The notification also reaches the parents, so a container hears when
      // the mouse enters or leaves one of its controls.
      if (FParent) FParent->Perform(Message.Msg, Message.WParam, Message.LParam ? Message.LParam : reinterpret_cast<std::intptr_t>(this));
      break;
    default:
      break;
  }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Click() {
  // A copy runs: the handler may replace OnClick, which would free it mid-call.
  if (TNotifyEvent handler = OnClick) handler(this);
}

static TRect RectInForm(const TControl* c, TCustomForm*& form) {
  // The offsets add each control's Left and Top up to the top, not the top's own: a control at
  // (5,5) in a panel at (10,20) on a form gives (15,25).
  TRect r = Bounds(0, 0, c->Width(), c->Height());
  const TControl* p = c;
  while (p->Parent()) {
    r = r.Offset(p->Left(), p->Top());
    p = p->Parent();
  }
  form = dynamic_cast<TCustomForm*>(const_cast<TControl*>(p));
  // The form itself covers its whole client area, not its outer bounds.
  if (form == c) r = Bounds(0, 0, form->ClientWidth(), form->ClientHeight());
  return r;
}

void TControl::Invalidate() {
  if (IsDestroying()) return;
  TCustomForm* form = nullptr;
  TRect r = RectInForm(this, form);
  if (!form || form->IsDestroying()) return;
  // A hidden form keeps what changed in it, so that showing it again paints
  // only that and presents the rest of its last frame.
  for (const TControl* c = this; c != form; c = c->Parent()) {
    if (!c->Visible()) return;
  }
  form->InvalidateClientRect(r);
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  if (TCustomForm* f = GetParentForm()) f->PaintNow();
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto move = [this](auto& v) {
    // Moves the control to the end of the parent's list of its own kind, windowed or drawn;
    // SendToBack moves it to the start.
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) {
      v.erase(it);
      v.push_back(static_cast<typename std::remove_reference_t<decltype(v)>::value_type>(this));
    }
  };
  if (IsWindowed()) move(FParent->FWinControls);
  else move(FParent->FControls);
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto move = [this](auto& v) {
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) {
      v.erase(it);
      v.insert(v.begin(), static_cast<typename std::remove_reference_t<decltype(v)>::value_type>(this));
    }
  };
  if (IsWindowed()) move(FParent->FWinControls);
  else move(FParent->FControls);
  Invalidate();
}

void TControl::ChangeScale(int M, int D) {
  if (M == D) return;
  // The edges are scaled, not the size, so controls that touch keep touching: left 10 and width 20
  // by 3/2 give left 15 and width 45 - 15 = 30.
  int l = MulDiv(FLeft, M, D), t = MulDiv(FTop, M, D);
  int w = MulDiv(FLeft + FWidth, M, D) - l;
  int h = MulDiv(FTop + FHeight, M, D) - t;
  // Only a font of the control's own is scaled; one that follows the parent is left for the
  // parent's font change to reach.
  if (!FParentFont) FFont->SetHeight(MulDiv(FFont->Height(), M, D));
  SetBounds(l, t, w, h);
}

void TControl::PaintControl(TCanvas&) {}

void TControl::DescribeAccessible(TAccessibleInfo& Info, int) {
  Info.Role = TAccRole::Unknown;
  Info.Name = Accessible::StripAccelerator(Caption());
  if (Visible()) Info.States |= acc::Visible;
  if (Enabled()) Info.States |= acc::Enabled;
  // Extents are given only while the control is showing, in screen coordinates.
  if (Showing()) {
    Info.States |= acc::Showing;
    const TPoint o = ClientToScreen({0, 0});
    Info.Extents = Bounds(o.X, o.Y, Width(), Height());
  }
}

bool TControl::DoAccessibleAction(int, int) { return false; }

bool GrowToCaption(TControl* Control) {
  if (Control == nullptr) return false;
  const int need = Control->CaptionWidth();
  if (need <= Control->Width()) return false;
  Control->SetWidth(need);
  return true;
}
