/*
 * Keeps a control's children in two lists, drawn controls (FControls) and windowed ones
 * (FWinControls), and lays them out and routes messages to them. Controls(i) indexes the drawn
 * list first and then the windowed one. InsertControl and RemoveControl keep both lists and each
 * child's parent pointer in step, and the destructor frees whatever is still held. Realign places
 * anchored children first, then aligned ones, inside the client area inset by the border width. It
 * records the client size it aligned for, so SetBounds only realigns when that size really
 * changes.
 */
#include "gui/controls/wincontrol.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/controls/form.h"

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Windowed children go first, from the back. Each child is unlinked before it is deleted, so it is
// in neither list while it is destroyed. The handle is unregistered only after all children are
// gone.
TWinControl::~TWinControl() {
  // A parent frees the controls it holds, whoever owns them.
  while (!FWinControls.empty() || !FControls.empty()) {
    TControl* c = !FWinControls.empty() ? static_cast<TControl*>(FWinControls.back()) : FControls.back();
    RemoveControl(c);
    delete c;
  }
  if (FHandle) UnregisterHandle(FHandle);
}

// Drawn controls come first, then windowed ones. With 2 drawn and 3 windowed children, Index 3
// gives FWinControls[1]. Indexes past both lists, and negative ones (which become huge once cast),
// reach at() and throw std::out_of_range.
TControl* TWinControl::Controls(int Index) const {
  auto i = static_cast<std::size_t>(Index);
  if (i < FControls.size()) return FControls[i];
  return FWinControls.at(i - FControls.size());
}

void TWinControl::InsertControl(TControl* AControl) {
  AControl->FParent = this;
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    FWinControls.push_back(w);
    // A windowed child without a tab order gets one past the highest order among its siblings.
    // With siblings at 0 and 2 it gets 3; the child itself counts as -1 and adds only 0.
    if (w->FTabOrder < 0) {
      int n = 0;
      for (TWinControl* o : FWinControls) n = std::max(n, o->FTabOrder + 1);
      w->FTabOrder = n;
    }
  } else {
    FControls.push_back(AControl);
  }
}

void TWinControl::RemoveControl(TControl* AControl) {
  // Every copy of the pointer is dropped from the drawn list. In the windowed list, null entries
  // are swept first and then only the first match is erased.
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), static_cast<TWinControl*>(nullptr)),
                     FWinControls.end());
  for (auto it = FWinControls.begin(); it != FWinControls.end(); ++it) {
    if (static_cast<TControl*>(*it) == AControl) {
      FWinControls.erase(it);
      break;
    }
  }
  AControl->FParent = nullptr;
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  // The walk starts at Control itself, so a control counts as containing itself.
  for (const TControl* c = Control; c; c = c->Parent()) {
    if (c == this) return true;
  }
  return false;
}

TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool Deep) const {
  // Topmost first: windowed children lie above drawn ones.
  for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it) {
    TWinControl* c = *it;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (!c->BoundsRect().Contains(Pos)) continue;
    if (Deep) {
      // Pos is moved into the child's coordinates by subtracting its Left and Top. When nothing
      // deeper is hit, the windowed child itself is returned. Drawn controls are never searched
      // inside.
      if (TControl* inner = c->ControlAtPos({Pos.X - c->Left(), Pos.Y - c->Top()}, AllowDisabled, true)) return inner;
    }
    return c;
  }
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
    if (c->BoundsRect().Contains(Pos)) return c;
  }
  return nullptr;
}

HWND TWinControl::Handle() {
  // The handle is registered lazily, on the first request. Its message callback captures this,
  // which is why the destructor unregisters it.
  if (!FHandle) FHandle = RegisterHandle([this](TMessage& m) { WndProc(m); });
  return FHandle;
}

void TWinControl::SetTabOrder(int v) { FTabOrder = v; }

bool TWinControl::CanFocus() const {
  // This control and every one of its ancestors must be both visible and enabled.
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm();
  if (!form) return;
  // The throw only happens once a form is found; a control with no parent form returns without
  // doing anything.
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  form->FocusControl(this);
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm();
  // Being the form's active control is not enough: the form itself must also be active.
  return form && form->ActiveControl() == this && form->Active();
}

void TWinControl::SetBorderWidth(int v) {
  if (v == FBorderWidth) return;
  FBorderWidth = v;
  Realign();
  Invalidate();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // No realign happens while loading. Loaded stores the client size without aligning, so a later
  // SetBounds that keeps that size leaves the layout alone.
  if (!IsLoading() && (ClientWidth() != FAlignedWidth || ClientHeight() != FAlignedHeight)) Realign();
}

void TWinControl::ChangeScale(int M, int D) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
  TControl::ChangeScale(M, D);
}

void TWinControl::Loaded() {
  TControl::Loaded();
  FAlignedWidth = ClientWidth();
  FAlignedHeight = ClientHeight();
}

TRect TWinControl::AlignArea() const {
  TRect r = ClientRect();
  return {r.Left + FBorderWidth, r.Top + FBorderWidth, r.Right - FBorderWidth, r.Bottom - FBorderWidth};
}

void TWinControl::Realign() {
  // Area is a copy that AlignControls shrinks, so the inset border never changes between calls.
  if (IsLoading() || IsDestroying()) return;
  TRect area = AlignArea();
  AlignControls(area);
  FAlignedWidth = ClientWidth();
  FAlignedHeight = ClientHeight();
}

void TWinControl::AlignControls(TRect& Area) {
  int cw = ClientWidth(), ch = ClientHeight();
  // Anchored controls keep their distances to the anchored edges of this control.
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Align() != alNone || !c->FAnchorValid) continue;
    TAnchors a = c->Anchors();
    if (a == DefaultAnchors) continue;
    // Example for a control anchored only at the right, with cw=300, FAnchorRight=20 and w=50: l
    // is 230. Centred with pw=200 and the same sizes, dw is 100, so l = 200-20-50+50 = 180.
    int pw = c->FAnchorParentW, ph = c->FAnchorParentH;
    int dw = cw - pw, dh = ch - ph;
    int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
    if (a & akRight) {
      if (a & akLeft) w = cw - c->FAnchorRight - l;
      else l = cw - c->FAnchorRight - w;
    } else if (!(a & akLeft)) {
      // Centred: half the change, always measured from where the control was
      // placed, so that many small steps add up to what one big step gives.
      l = pw - c->FAnchorRight - w + dw / 2;
    }
    if (a & akBottom) {
      if (a & akTop) h = ch - c->FAnchorBottom - t;
      else t = ch - c->FAnchorBottom - h;
    } else if (!(a & akTop)) {
      t = ph - c->FAnchorBottom - h + dh / 2;
    }
    int keepR = c->FAnchorRight, keepB = c->FAnchorBottom;
    c->SetBounds(l, t, w, h);
    // The recorded distances and parent size stay those the control was placed with.
    c->FAnchorRight = keepR;
    c->FAnchorBottom = keepB;
    c->FAnchorParentW = pw;
    c->FAnchorParentH = ph;
  }
  // Aligned controls, in the usual order: top, bottom, left, right, client.
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  for (TAlign al : order) {
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      // Hidden aligned controls take no space. Each placed control shrinks Area for the next one:
      // two alTop children 20 high start at Top 0 and 20. Every alClient child gets the same
      // remaining rectangle. Because Area is passed by reference, the caller sees what is left
      // over.
      if (c->Align() != al || !c->Visible()) continue;
      switch (al) {
        case alTop:
          c->SetBounds(Area.Left, Area.Top, Area.Width(), c->Height());
          Area.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(Area.Left, Area.Bottom - c->Height(), Area.Width(), c->Height());
          Area.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(Area.Left, Area.Top, c->Width(), Area.Height());
          Area.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(Area.Right - c->Width(), Area.Top, c->Width(), Area.Height());
          Area.Right -= c->Width();
          break;
        case alClient:
          c->SetBounds(Area.Left, Area.Top, Area.Width(), Area.Height());
          break;
        default:
          break;
      }
    }
  }
}

void TWinControl::PaintWindow(TCanvas& Canvas) {
  // Controls without csOpaque get their client area filled with ShownColor. Opaque controls must
  // paint every pixel themselves.
  if (!(ControlStyle() & csOpaque)) {
    Canvas.Brush().SetColor(ShownColor());
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.FillRect(ClientRect());
  }
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int key = static_cast<int>(Message.WParam);
      KeyDown(key, static_cast<TShiftState>(Message.LParam));
      // KeyDown takes the key by reference, so a handler that sets it to 0 marks the key as
      // consumed, and Result becomes 1.
      Message.Result = key == 0 ? 1 : 0;
      return;
    }
    case WM_KEYUP: {
      int key = static_cast<int>(Message.WParam);
      KeyUp(key, static_cast<TShiftState>(Message.LParam));
      return;
    }
    case WM_CHAR: {
      char32_t ch = static_cast<char32_t>(Message.WParam);
      KeyPress(ch);
      return;
    }
    case WM_SETFOCUS:
      // The control is repainted after entering and after leaving focus.
      DoEnter();
      Invalidate();
      return;
    case WM_KILLFOCUS:
      DoExit();
      Invalidate();
      return;
    default:
      TControl::WndProc(Message);
  }
}

void TWinControl::KeyDown(int& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(int& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(char32_t&) {}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

namespace {
// Lends a canvas to a control for the length of its Paint, even when Paint throws.
struct TLentCanvas {
  TCanvas*& Slot;
  TLentCanvas(TCanvas*& slot, TCanvas& canvas) : Slot(slot) { Slot = &canvas; }
  ~TLentCanvas() { Slot = nullptr; }
};
}  // namespace

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomControl::PaintWindow(TCanvas& Canvas) {
  TWinControl::PaintWindow(Canvas);
  // The background is filled before Paint runs. The canvas is only reachable through FCanvas
  // during Paint and is reset afterwards, even if Paint throws.
  TLentCanvas lent(FCanvas, Canvas);
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::PaintControl(TCanvas& Canvas) {
  TLentCanvas lent(FCanvas, Canvas);
  Paint();
}

void TWinControl::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::Panel;
  // Focusable follows TabStop alone, not CanFocus.
  if (TabStop) Info.States |= acc::Focusable;
  if (Focused()) Info.States |= acc::Focused;
}
