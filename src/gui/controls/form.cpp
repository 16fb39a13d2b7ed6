#include "gui/controls/form.h"

#include <algorithm>
#include <utility>

#include <cairo.h>

#include "gui/core/color_scheme.h"
#include "gui/controls/menu.h"
#include "gui/core/utf8.h"
#include "gui/graphics/canvas.h"
#include "gui/kernel/application.h"
#include "gui/kernel/screen.h"

namespace {
// The pointer as the controls see it: the control the mouse is over, for
// the enter and leave notifications of the idle pass, and the control a
// button press is held by until its release, whichever window that comes in.
struct TPointerState final : TPointerTracker {
  TWeakRef<TControl> Mouse;
  TWeakRef<TControl> Capture;
  void TrackPointer(TTopLevel* Under, TPoint Cursor) override;
};

TPointerState& Pointer() {
  static TPointerState state;
  return state;
}

void TPointerState::TrackPointer(TTopLevel* Under, TPoint Cursor) {
  TControl* target = nullptr;
  if (Under) {
    TCustomForm* f = Under->Form();
    TPoint c = f->ScreenToClient(Cursor);
    target = f;
    if (c.X >= 0 && c.Y >= 0 && c.X < f->ClientWidth() && c.Y < f->ClientHeight()) {
      if (TControl* inner = f->ControlAtPos(c, false, true)) target = inner;
    }
  }
  TControl* old = Mouse.Get();
  if (target == old) return;
  Mouse = TWeakRef<TControl>(target);
  if (old) Application->Guard(old, [old] { old->Perform(CM_MOUSELEAVE, 0, 0); });
  // The leave handler may have freed or moved things; look again before entering.
  if (target && Mouse.Get() == target) Application->Guard(target, [target] { target->Perform(CM_MOUSEENTER, 0, 0); });
}

TShiftState ShiftOf(unsigned mods) {
  TShiftState s = 0;
  if (mods & platform::kModShift) s |= ssShift;
  if (mods & platform::kModCtrl) s |= ssCtrl;
  if (mods & platform::kModAlt) s |= ssAlt;
  return s;
}
}  // namespace

TControl* ControlUnderMouse() { return Pointer().Mouse.Get(); }

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  SetVisibleNoNotify(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, Scaled(320), Scaled(240));
  if (Screen) Screen->AddForm(this);
  // The loop tells the controls where the mouse is through the forms' tracker
  // (a new application starts with nothing under the mouse).
  if (Application && Application->PointerTracker() != &Pointer()) {
    Pointer() = TPointerState{};
    Application->SetPointerTracker(&Pointer());
  }
  // A form built in code gets its default font's height at the screen's
  // resolution (its points already count in the screen's pixels, as every
  // control's do); a layout's font is scaled when the layout has loaded.
  if (Screen && Application) Font().SetHeight(Screen->ScaleFont(Font().Height()));
  FMenuBar = std::make_unique<TMenuBar>(this);
}

TCustomForm::~TCustomForm() {
  if (OnDestroy && !IsLoading()) {
    TNotifyEvent h = OnDestroy;
    if (Application) Application->Guard(this, [&] { h(this); });
  }
  if (Application) {
    // A form on its way out hears no more activation events: its OnDestroy
    // has run and its handlers may touch what that freed.
    if (Application->ActiveForm() == this) {
      FActive = false;
      Application->SetActiveWindow(nullptr);
    }
    Application->WindowDestroying(this);
  }
  if (Screen) Screen->RemoveForm(this);
  FMenuBar.reset();
  // Children go before the native window they paint into.
  DestroyComponents();
  FBuffer.reset();  // it may be the window's own memory
  FNative.reset();
}

platform::WindowKind TCustomForm::WindowKind() const {
  switch (FBorderStyle) {
    case bsToolWindow:
    case bsSizeToolWin:
      return platform::WindowKind::Tool;
    case bsDialog:
    case bsSingle:
      return platform::WindowKind::Dialog;
    case bsNone:
      return platform::WindowKind::PullDown;
    default:
      return platform::WindowKind::Normal;
  }
}

platform::FrameExtents TCustomForm::FrameExtents() const {
  if (FNative) return FNative->Frame();
  if (Application) return Application->Platform().ExpectedFrame(WindowKind());
  return {};
}

int TCustomForm::MenuBarHeight() const { return FMenuBar ? FMenuBar->Height() : 0; }

int TCustomForm::ClientWidth() const {
  auto f = FrameExtents();
  return std::max(0, Width() - f.left - f.right);
}

int TCustomForm::ClientHeight() const {
  auto f = FrameExtents();
  return std::max(0, Height() - f.top - f.bottom - MenuBarHeight());
}

void TCustomForm::SetClientWidth(int v) {
  auto f = FrameExtents();
  SetWidth(v + f.left + f.right);
}

void TCustomForm::SetClientHeight(int v) {
  auto f = FrameExtents();
  SetHeight(v + f.top + f.bottom + MenuBarHeight());
}

TPoint TCustomForm::ClientOrigin() const {
  auto f = FrameExtents();
  return {Left() + f.left, Top() + f.top + MenuBarHeight()};
}

void TCustomForm::SetCaption(const std::string& v) {
  TWinControl::SetCaption(v);
  if (FNative) FNative->SetTitle(v);
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  bool sized = AWidth != Width() || AHeight != Height();
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (sized) InvalidateNonClient();
  UpdateNativeBounds();
}

void TCustomForm::UpdateNativeBounds() {
  if (!FNative || FSyncingNative) return;
  auto f = FrameExtents();
  int cw = std::max(1, Width() - f.left - f.right);
  int ch = std::max(1, Height() - f.top - f.bottom);
  TRect cur = FNative->ClientBounds();
  TRect want = Bounds(Left() + f.left, Top() + f.top, cw, ch);
  if (cur != want) FNative->SetClientBounds(want.Left, want.Top, cw, ch);
  if (!Constraints().IsEmpty()) {
    int mw = Constraints().MinWidth > 0 ? Constraints().MinWidth - f.left - f.right : 0;
    int mh = Constraints().MinHeight > 0 ? Constraints().MinHeight - f.top - f.bottom : 0;
    FNative->SetMinClientSize(std::max(mw, 0), std::max(mh, 0));
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) { FBorderStyle = v; }

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (v == FFormStyle) return;
  FFormStyle = v;
  if (FNative) FNative->SetStayOnTop(v == fsStayOnTop);
}

void TCustomForm::SetWindowState(TWindowState v) {
  if (v == FWindowState) return;
  FWindowState = v;
  if (Visible() && v == wsMaximized) ApplyShownPlacement();
}

void TCustomForm::SetMenu(TMainMenu* v) {
  if (v == FMenu) return;
  if (FMenu) FMenu->RemoveFreeNotification(this);
  int oldClientH = ClientHeight();
  FMenu = v;
  if (FMenu) FMenu->FreeNotification(this);
  FMenuBar->MenuChanged();
  // The client area keeps its size; the window grows by the menu bar.
  if (!IsLoading() && oldClientH != ClientHeight()) SetClientHeight(oldClientH);
  InvalidateNonClient();
  NotifyAccessible(this, TAccEvent::ChildrenChanged);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove) {
    if (AComponent == FMenu) {
      FMenu = nullptr;
      if (FMenuBar) FMenuBar->MenuChanged();
    }
    if (AComponent == FActiveControl) FActiveControl = nullptr;
  }
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // The layout's pixels were set at PixelsPerInch with a font TextHeight high:
  // on another screen the font follows the resolution, and if its text height
  // then differs everything is scaled by the ratio, so that controls keep
  // their places relative to each other and to pictures.
  if (Application) {
    int ppi = Application->Platform().PixelsPerInch();
    if (ppi > 0 && PixelsPerInch > 0 && ppi != PixelsPerInch) {
      Font().SetHeight(MulDiv(Font().Height(), ppi, PixelsPerInch));
      Font().SetPixelsPerInch(ppi);
    }
    int th = TFont::TextHeightOf(Font());
    if (TextHeight > 0 && th > 0 && th != TextHeight) {
      int cw = ClientWidth(), ch = ClientHeight();
      ScaleBy(th, TextHeight);
      SetClientWidth(MulDiv(cw, th, TextHeight));
      SetClientHeight(MulDiv(ch, th, TextHeight));
    }
  }
  if (FMenuBar) FMenuBar->MenuChanged();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::HandleNeeded() {
  if (FNative || !Application) return;
  platform::WindowParams p;
  p.kind = WindowKind();
  p.stayOnTop = FFormStyle == fsStayOnTop;
  p.resizable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
  p.title = Caption();
  p.darkTheme = IsDarkScheme(ColorScheme());
  auto f = Application->Platform().ExpectedFrame(p.kind);
  p.x = Left() + f.left;
  p.y = Top() + f.top;
  p.w = std::max(1, Width() - f.left - f.right);
  p.h = std::max(1, Height() - f.top - f.bottom);
  FNative = Application->Platform().CreateWindow(p);
  if (const TIcon& icon = Application->Icon(); !icon.Empty() && icon.Pixels())
    FNative->SetIcon(icon.Pixels(), icon.Width(), icon.Height());
  UpdateNativeBounds();
  InvalidateNonClient();
}

void TCustomForm::ApplyShownPlacement() {
  if (!Application) return;
  TRect work = Application->Platform().WorkArea();
  if (Align() == alClient || FWindowState == wsMaximized) {
    SetBounds(work.Left, work.Top, work.Width(), work.Height());
  } else if (!FShownOnce) {
    TCustomForm* main = Application->MainForm();
    if (Position == poScreenCenter || Position == poDesktopCenter) {
      TPoint s = Application->Platform().ScreenSize();
      SetBounds((s.X - Width()) / 2, (s.Y - Height()) / 2, Width(), Height());
    } else if (Position == poMainFormCenter && main && main != this) {
      SetBounds(main->Left() + (main->Width() - Width()) / 2, main->Top() + (main->Height() - Height()) / 2, Width(),
                Height());
    }
  }
  if (FNative && FWindowState == wsMaximized) FNative->Maximize();
}

void TCustomForm::SetPopupParent(TCustomForm* v) {
  FPopupParent = TWeakRef<TCustomForm>(v);
  if (v) PopupMode = pmExplicit;
}

TCustomForm* TCustomForm::OwnerWindow() const {
  if (!Application) return nullptr;
  TCustomForm* main = Application->MainForm();
  if (main == this) return nullptr;
  TCustomForm* owner = nullptr;
  if (PopupMode == pmExplicit) owner = PopupParent();
  if (PopupMode == pmAuto) owner = Application->ActiveForm();
  if (!owner || owner == this || !owner->Visible()) owner = main;
  return owner == this ? nullptr : owner;
}

void TCustomForm::ApplyOwnerWindow() {
  if (!FNative) return;
  TCustomForm* owner = OwnerWindow();
  FNative->SetOwner(owner ? owner->NativeWindow() : nullptr);
  FNative->SetModal(FInModal);
}

void TCustomForm::SetVisible(bool v) {
  if (v == Visible()) return;
  if (v) {
    HandleNeeded();
    ApplyOwnerWindow();
    ApplyShownPlacement();
    FShownOnce = true;
    SetVisibleNoNotify(true);
    Realign();
    if (FNative) FNative->Show();
    if (Application) Application->WindowShown(this);
    NotifyAccessible(this, TAccEvent::Shown);
    // A window shown again shows its last frame with what changed meanwhile
    // painted on it; a new or resized one is painted whole.
    // NOTE: a window never painted has no frame to show again, and asks for
    // no memory to paint in yet: the window manager may still be resizing
    // it (a maximised window), and memory lent now would be at the old size.
    const TRect all = BufferRect();
    if (FNative && FBuffer && BufferIsCurrent(all, FNative->PaintTarget(all.Width(), all.Height()))) {
      FPresentWhole = true;
    } else {
      InvalidateNonClient();
    }
    if (OnShow) OnShow(this);
    // Showing a form activates it before the call returns.
    if (WindowKind() != platform::WindowKind::PullDown) Activate();
  } else {
    if (FMenuBar) FMenuBar->CloseMenus();
    SetVisibleNoNotify(false);
    if (FNative) FNative->Hide();
    if (OnHide) OnHide(this);
    // A control of the form that holds the pointer (a pressed button or scroll
    // arrow) may never hear the release once its window is gone: the press
    // ends here, outside the control, so that nothing is clicked.
    if (TControl* c = Pointer().Capture.Get(); c && c->GetParentForm() == this) {
      Pointer().Capture = TWeakRef<TControl>();
      c->Perform(WM_LBUTTONUP, 0, MakeMouseLParam(-1, -1));
    }
    if (Application) Application->WindowHidden(this);
    NotifyAccessible(this, TAccEvent::Hidden);
  }
}

void TCustomForm::Show() {
  SetVisible(true);
  // An already visible form comes to the front.
  if (FNative) FNative->Raise();
  if (Application) Application->BringToTop(this);
}

void TCustomForm::SetFocus() {
  if (!Visible() || !Enabled()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  Activate();
}

void TCustomForm::Activate() {
  if (!Application || !Visible()) return;
  if (FNative) {
    FNative->Raise();
    // Also when this form is active already: the platform's focus may have
    // gone elsewhere (a click on another window while this one is modal).
    Application->RequestFocus(*FNative);
  }
  Application->BringToTop(this);
  Application->SetActiveWindow(this);
}

void TCustomForm::NativeActivated(bool active) {
  if (FActive == active) return;
  FActive = active;
  TWeakRef<TCustomForm> self(this);
  // The window's own activation message first; a form may take it over without
  // losing its OnActivate and OnDeactivate, which follow as the library's
  // notification.
  Perform(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  if (!self) return;
  Perform(active ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
  if (self && active && FActiveControl) FActiveControl->Invalidate();
}

void TCustomForm::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE:
      return;
    case CM_ACTIVATE:
    case CM_DEACTIVATE:
      DoActivate(Message.Msg == CM_ACTIVATE);
      return;
    case WM_CLOSE:
      Close();
      return;
    default:
      TWinControl::WndProc(Message);
  }
}

void TCustomForm::DoActivate(bool active) {
  NotifyAccessible(this, active ? TAccEvent::Activated : TAccEvent::Deactivated);
  if (active && FActiveControl) NotifyAccessible(FActiveControl, TAccEvent::Focus);
  if (active) {
    if (OnActivate) OnActivate(this);
  } else {
    if (OnDeactivate) OnDeactivate(this);
  }
}

void TCustomForm::FocusControl(TWinControl* c) {
  if (c == FActiveControl) {
    if (Visible() && !FActive) Activate();
    return;
  }
  TWinControl* old = FActiveControl;
  FActiveControl = c;
  if (c && c != this) c->FreeNotification(this);
  if (old) old->Perform(WM_KILLFOCUS, 0, 0);
  if (c && FActiveControl == c) c->Perform(WM_SETFOCUS, 0, 0);
  if (Visible() && !FActive) Activate();
  else if (FActive && c && FActiveControl == c) NotifyAccessible(c, TAccEvent::Focus);
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  if (FInModal) {
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = (Application && Application->MainForm() == this) ? caFree : caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application && Application->MainForm() == this) {
    // Closing the main form ends the message loop.
    Application->Terminate();
    Hide();
    return;
  }
  if (action == caMinimize) return;
  Hide();
}

int TCustomForm::ShowModal() {
  if (Visible() && FInModal) throw EInvalidOperation("Cannot make a visible window modal");
  ModalResult = mrNone;
  FInModal = true;
  TCustomForm* previous = Application ? Application->ActiveForm() : nullptr;
  TWeakRef<TCustomForm> prevRef(previous);
  Show();
  Application->ModalLoop([this] { return ModalResult != mrNone || !Visible(); });
  FInModal = false;
  int result = ModalResult == mrNone ? mrCancel : ModalResult;
  Hide();
  if (TCustomForm* p = prevRef.Get(); p && p->Visible()) p->Activate();
  return result;
}

void TCustomForm::NativeCloseRequest() { Close(); }

void TCustomForm::NativeDestroyed() {
  if (!FNative) return;
  // Whatever we asked of the dead window now would only earn errors, and the
  // next Show needs a window of its own.
  FBuffer.reset();  // it may be the dead window's memory
  FNative.reset();
  if (FMenuBar) FMenuBar->CloseMenus();
  if (!Visible()) return;
  TWeakRef<TCustomForm> self(this);
  Close();
  // A closing handler may free the form; a modal form's loop hides it.
  if (!self || !Visible() || FInModal || (Application && Application->Terminated())) return;
  // The form refused to close: it stays on the screen, in a new window.
  HandleNeeded();
  ApplyOwnerWindow();
  if (FWindowState == wsMaximized) FNative->Maximize();
  FNative->Show();
  if (Active()) Activate();
  InvalidateNonClient();
}

void TCustomForm::NativeExposed() { NativeExposedArea(TRect{}); }

void TCustomForm::NativeExposedArea(const TRect& Area) {
  if (!FNative || !Visible()) return;
  // A window painted in bands has no frame of its own to show again: the
  // part exposed is painted again.
  const TRect all = BufferRect();
  if (BandRows(all) > 0) {
    const TRect r = Area.IsEmpty() ? all : Area.Intersect(all);
    if (!r.IsEmpty()) FDirty = FDirty.IsEmpty() ? r : FDirty.Union(r);
    return;
  }
  // The last frame can be shown again while it is still the window's. What
  // waits to be painted (FDirty) follows at once; the rest of it is current.
  if (!BufferIsCurrent(all, FNative->PaintTarget(all.Width(), all.Height()))) {
    InvalidateNonClient();
    return;
  }
  PresentBuffer(all);
}

TRect TCustomForm::BufferRect() const {
  auto f = FrameExtents();
  return Bounds(0, 0, std::max(1, Width() - f.left - f.right), std::max(1, Height() - f.top - f.bottom));
}

bool TCustomForm::BufferIsCurrent(const TRect& all, const platform::NativeWindow::PaintMemory& target) const {
  if (!FBuffer || FBuffer->Width() != all.Width() || FBuffer->Height() != all.Height()) return false;
  // Lent memory moves when the window is resized; our own does not.
  if (target.pixels) return !FOwnBuffer && FBuffer->Memory() == reinterpret_cast<const std::uint8_t*>(target.pixels);
  return FOwnBuffer;
}

void TCustomForm::PresentBuffer(const TRect& r) {
  cairo_surface_flush(FBuffer->Surface());
  FNative->Present(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(FBuffer->Surface())),
                   cairo_image_surface_get_stride(FBuffer->Surface()), FBuffer->Width(), FBuffer->Height(), r);
}

void TCustomForm::NativeMoved(int x, int y) {
  auto f = FrameExtents();
  FSyncingNative = true;
  SetBounds(x - f.left, y - f.top, Width(), Height());
  FSyncingNative = false;
}

void TCustomForm::NativeResized(int w, int h) {
  auto f = FrameExtents();
  FSyncingNative = true;
  SetBounds(Left(), Top(), w + f.left + f.right, h + f.top + f.bottom);
  FSyncingNative = false;
  InvalidateNonClient();
}

void TCustomForm::SetAutoSize(bool v) {
  bool was = AutoSize();
  TWinControl::SetAutoSize(v);
  if (!v || was) return;
  bool any = false;
  TRect box;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    box = any ? box.Union(c->BoundsRect()) : c->BoundsRect();
    any = true;
  }
  if (!any) return;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left() - box.Left, c->Top() - box.Top, c->Width(), c->Height());
  }
  SetClientWidth(box.Width());
  SetClientHeight(box.Height());
}

void TCustomForm::ScaleBy(int M, int D) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(M, D);
}

void TCustomForm::RegisterMethod(const std::string& Name, std::any Method) {
  std::string key;
  for (char c : Name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  FMethods[key] = std::move(Method);
}

const std::any* TCustomForm::FindMethod(std::string_view Name) const {
  std::string key;
  for (char c : Name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = FMethods.find(key);
  return it == FMethods.end() ? nullptr : &it->second;
}

void TCustomForm::SchemeChanged() {
  if (FNative) FNative->SetDarkTheme(IsDarkScheme(ColorScheme()));
  InvalidateNonClient();
  if (FMenuBar) FMenuBar->SchemeChanged();
}

void TCustomForm::InvalidateClientRect(const TRect& r) {
  int mh = MenuBarHeight();
  TRect b = r.Offset(0, mh).Intersect(Bounds(0, mh, ClientWidth(), ClientHeight()));
  if (b.IsEmpty()) return;
  FDirty = FDirty.IsEmpty() ? b : FDirty.Union(b);
}

void TCustomForm::InvalidateNonClient() {
  auto f = FrameExtents();
  TRect all = Bounds(0, 0, std::max(0, Width() - f.left - f.right), std::max(0, Height() - f.top - f.bottom));
  if (all.IsEmpty()) return;
  FDirty = all;
}

void TCustomForm::InvalidateMenuBar() {
  const TRect bar = Bounds(0, 0, BufferRect().Width(), MenuBarHeight());
  if (bar.IsEmpty()) return;
  FDirty = FDirty.IsEmpty() ? bar : FDirty.Union(bar);
}

namespace {
bool Paintable(TControl* c, TWinControl* parent) {
  TWeakRef<TControl> ref(c);
  return ref && c->Parent() == parent && c->Visible();
}

void PaintDrawn(cairo_surface_t* surface, TControl* c, TPoint origin, const TRect& clip) {
  TCanvas canvas(surface, origin, clip);
  canvas.SetFont(c->Font());
  canvas.Font().SetColor(c->ShownFontColor());
  c->PaintControl(canvas);
}

// Paints drawn[i], a drawn child of w, whole into a picture of its own bounds
// over what lies beneath it (w's own paint and the drawn children before
// it), for a control whose paint reads that from its canvas. A child beneath
// that reads it too is painted whole first, so that its own reading is
// right.
std::unique_ptr<TBitmap> PaintDrawnWhole(TWinControl* w, const std::vector<TControl*>& drawn, std::size_t i) {
  TControl* c = drawn[i];
  const TRect area = Bounds(c->Left(), c->Top(), c->Width(), c->Height()).Intersect(
      Bounds(0, 0, w->ClientWidth(), w->ClientHeight()));
  if (area.IsEmpty()) return nullptr;
  auto picture = std::make_unique<TBitmap>(area.Width(), area.Height());
  const TRect all = Bounds(0, 0, area.Width(), area.Height());
  {
    TCanvas canvas(picture->Surface(), {-area.Left, -area.Top}, all);
    canvas.SetFont(w->Font());
    canvas.Font().SetColor(w->ShownFontColor());
    w->PaintWindow(canvas);
  }
  for (std::size_t j = 0; j < i; ++j) {
    TControl* d = drawn[j];
    if (!Paintable(d, w)) continue;
    const TRect r = Bounds(d->Left(), d->Top(), d->Width(), d->Height()).Intersect(area);
    if (r.IsEmpty()) continue;
    if (d->PaintReadsBeneath()) PaintDrawnWhole(w, drawn, j);
    PaintDrawn(picture->Surface(), d, {d->Left() - area.Left, d->Top() - area.Top}, r.Offset(-area.Left, -area.Top));
  }
  if (Paintable(c, w)) PaintDrawn(picture->Surface(), c, {c->Left() - area.Left, c->Top() - area.Top}, all);
  return picture;
}

// Paints a windowed control and everything inside it, clipped to clip
// (buffer coordinates). ox, oy: the control's client origin in the buffer.
// banded: the buffer is a band of the window, which holds nothing but what
// this paint puts there.
void PaintTree(TBitmap& buffer, TWinControl* w, int ox, int oy, const TRect& clip, bool banded = false) {
  TRect own = Bounds(ox, oy, w->ClientWidth(), w->ClientHeight()).Intersect(clip);
  if (own.IsEmpty()) return;
  {
    TCanvas canvas(buffer.Surface(), {ox, oy}, own);
    canvas.SetFont(w->Font());
    canvas.Font().SetColor(w->ShownFontColor());
    w->PaintWindow(canvas);
  }
  // Drawn children first, bottom to top; the list may change while they paint.
  std::vector<TControl*> drawn = w->DrawnControls();
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    TControl* c = drawn[i];
    if (!Paintable(c, w)) continue;
    const TRect whole = Bounds(ox + c->Left(), oy + c->Top(), c->Width(), c->Height());
    TRect r = whole.Intersect(own);
    if (r.IsEmpty()) continue;
    if (banded && r != whole.Intersect(Bounds(ox, oy, w->ClientWidth(), w->ClientHeight())) &&
        c->PaintReadsBeneath()) {
      // The band holds only a part of what lies beneath the control: it is
      // painted whole aside, and the band's part of that is copied.
      if (auto picture = PaintDrawnWhole(w, drawn, i)) {
        const int px = ox + std::max(c->Left(), 0), py = oy + std::max(c->Top(), 0);
        cairo_t* cr = cairo_create(buffer.Surface());
        cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, picture->Surface(), px, py);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_mark_dirty(buffer.Surface());
      }
      continue;
    }
    PaintDrawn(buffer.Surface(), c, {ox + c->Left(), oy + c->Top()}, r);
  }
  std::vector<TWinControl*> windowed = w->WinControls();
  for (TWinControl* c : windowed) {
    TWeakRef<TWinControl> ref(c);
    if (!ref || c->Parent() != w || !c->Visible()) continue;
    PaintTree(buffer, c, ox + c->Left(), oy + c->Top(), own, banded);
  }
}
}  // namespace

void TCustomForm::PaintInBands(const TRect& all, int rows) {
  // What is on the screen is the window's, not ours: no buffer is kept.
  FBuffer.reset();
  const TRect dirty = std::exchange(FPresentWhole, false) ? all : FDirty.Intersect(all);
  FDirty = TRect{};
  if (dirty.IsEmpty()) return;
  const int mh = MenuBarHeight();
  for (int top = dirty.Top; top < dirty.Bottom; top += rows) {
    const TRect band{dirty.Left, top, dirty.Right, std::min(top + rows, dirty.Bottom)};
    const platform::NativeWindow::PaintMemory memory = FNative->PaintBand(band);
    if (!memory.pixels) {
      // No memory to be had now: the rest is painted at the next chance.
      FDirty = TRect{dirty.Left, top, dirty.Right, dirty.Bottom};
      return;
    }
    // The band's own pixels, the window's coordinates moved by its corner.
    auto bitmap = TBitmap::OverMemory(reinterpret_cast<std::uint8_t*>(memory.pixels), band.Width(), band.Height(),
                                      memory.stride);
    const TRect clip = band.Offset(-band.Left, -band.Top);
    if (mh > 0 && band.Top < mh) FMenuBar->Paint(*bitmap, Bounds(0, 0, all.Width(), mh), {-band.Left, -band.Top});
    PaintTree(*bitmap, this, -band.Left, mh - band.Top, clip, true);
    bitmap.reset();
    FNative->PresentBand(band);
  }
}

bool TCustomForm::NeedsPaint() const {
  if (!FNative || !Visible() || (!FPresentWhole && FDirty.IsEmpty())) return false;
  // A window painted in bands shows nothing of a band painted before it is
  // on the screen: it waits to be exposed. One that keeps its frame paints
  // now, and presents the frame once it is exposed.
  return !(FNative->AwaitsExposure() && BandRows(BufferRect()) > 0);
}

int TCustomForm::BandRows(const TRect& all) const {
  // A picture scaled from its own pixels comes out a little different with
  // the rectangle painted (the scaling's rounding follows it): where the
  // screen's scale is not 1 a window keeps its whole frame, painted as one,
  // so that what it shows does not hang on how it was cut up.
  if (!Screen || Screen->ScaleNumerator() != TScreen::ScaleDenominator()) return 0;
  return FNative ? FNative->BandRows(all.Width()) : 0;
}

void TCustomForm::PaintNow() {
  if (!NeedsPaint()) return;
  const TRect all = BufferRect();
  if (const int rows = BandRows(all); rows > 0) {
    PaintInBands(all, rows);
    return;
  }
  const int bw = all.Width(), bh = all.Height();
  // Paint where the window's pixels already live, when the desktop lends that
  // memory; else into a buffer of our own. A new buffer is painted whole.
  platform::NativeWindow::PaintMemory target = FNative->PaintTarget(bw, bh);
  if (!BufferIsCurrent(all, target)) {
    // Memory that moved with the last frame in it needs no paint for the
    // move, only what waits to be painted.
    const bool kept = target.pixels && target.holdsLastFrame && FBuffer && !FOwnBuffer &&
                      FBuffer->Width() == bw && FBuffer->Height() == bh;
    if (target.pixels) {
      FBuffer.reset();
      FBuffer = TBitmap::OverMemory(reinterpret_cast<std::uint8_t*>(target.pixels), bw, bh, target.stride);
      FOwnBuffer = false;
    } else if (FBuffer && FOwnBuffer) {
      FBuffer->SetSize(bw, bh);
    } else {
      FBuffer.reset();
      FBuffer = std::make_unique<TBitmap>(bw, bh);
      FOwnBuffer = true;
    }
    if (!kept) FDirty = all;
  }
  TRect dirty = FDirty.Intersect(all);
  FDirty = TRect{};
  const bool whole = std::exchange(FPresentWhole, false);
  if (!dirty.IsEmpty()) {
    int mh = MenuBarHeight();
    if (mh > 0 && dirty.Top < mh) FMenuBar->Paint(*FBuffer, Bounds(0, 0, bw, mh));
    PaintTree(*FBuffer, this, 0, mh, dirty);
  }
  if (whole) {
    PresentBuffer(all);
  } else if (!dirty.IsEmpty()) {
    PresentBuffer(dirty);
  }
}

void TCustomForm::PaintWindow(TCanvas& Canvas) {
  TWinControl::PaintWindow(Canvas);
  if (OnPaint) OnPaint(this);
}

void TCustomForm::KeyDown(int& Key, TShiftState Shift) { TWinControl::KeyDown(Key, Shift); }

void TCustomForm::DispatchKey(int Key, TShiftState Shift) {
  if (KeyPreview) {
    int k = Key;
    TWinControl::KeyDown(k, Shift);
    if (k == 0) return;
  }
  TWinControl* target = FActiveControl ? FActiveControl : this;
  TWeakRef<TCustomForm> self(this);
  std::intptr_t handled = target->Perform(WM_KEYDOWN, static_cast<std::uintptr_t>(Key), static_cast<std::intptr_t>(Shift));
  if (handled || !self) return;
  DialogKey(Key, Shift);
}

namespace {
TWinControl* FindButton(TWinControl* w, bool wantDefault) {
  for (TWinControl* c : w->WinControls()) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (wantDefault ? c->IsDefaultButton() : c->IsCancelButton()) return c;
    if (TWinControl* inner = FindButton(c, wantDefault)) return inner;
  }
  return nullptr;
}
}  // namespace

bool TCustomForm::DialogKey(int Key, TShiftState Shift) {
  if (Key == platform::kF1 && !(Shift & (ssCtrl | ssAlt | ssShift)) && Application && Application->OnHelpKey) {
    TNotifyEvent help = Application->OnHelpKey;  // the handler may replace itself
    help(this);
    return true;
  }
  if (Key == platform::kTab && !(Shift & (ssCtrl | ssAlt))) {
    FTabbing = (Shift & ssShift) ? -1 : 1;
    TWeakRef<TCustomForm> self(this);
    SelectNext(!(Shift & ssShift));
    if (self) FTabbing = 0;
    return true;
  }
  if (Shift & (ssCtrl | ssAlt)) return false;
  if (Key == platform::kReturn || Key == platform::kEscape) {
    // Enter presses the focused button or else the default one; Esc the cancel one.
    TWinControl* b = nullptr;
    if (Key == platform::kReturn) {
      if (FActiveControl && FActiveControl->IsPushButton()) b = FActiveControl;
      if (!b) b = FindButton(this, true);
    } else {
      b = FindButton(this, false);
    }
    if (b) {
      b->Click();
      return true;
    }
  }
  return false;
}

namespace {
void CollectTabStops(TWinControl* w, std::vector<TWinControl*>& out) {
  std::vector<TWinControl*> kids = w->WinControls();
  std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* c : kids) {
    if (!c->Visible() || !c->Enabled()) continue;
    if (c->TabStop) out.push_back(c);
    CollectTabStops(c, out);
  }
}
}  // namespace

void TCustomForm::SelectNext(bool Forward) {
  std::vector<TWinControl*> stops;
  CollectTabStops(this, stops);
  if (stops.empty()) return;
  auto it = std::find(stops.begin(), stops.end(), FActiveControl);
  std::size_t i;
  if (it == stops.end()) i = Forward ? 0 : stops.size() - 1;
  else {
    std::size_t cur = static_cast<std::size_t>(it - stops.begin());
    i = Forward ? (cur + 1) % stops.size() : (cur + stops.size() - 1) % stops.size();
  }
  FocusControl(stops[i]);
}

void TCustomForm::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TWinControl::DescribeAccessible(Info, Part);
  if (Part == AccPartMenuBar) {
    Info.Role = TAccRole::MenuBar;
    Info.Name.clear();
    const TPoint o = ClientOrigin();
    if (Showing()) Info.Extents = Bounds(o.X, o.Y - MenuBarHeight(), ClientWidth(), MenuBarHeight());
    return;
  }
  Info.Role = FBorderStyle == bsDialog                                 ? TAccRole::Dialog
              : Application && Application->MainForm() == this ? TAccRole::Frame
                                                                 : TAccRole::Window;
  Info.States &= ~acc::Focusable;
  if (Showing()) Info.Extents = BoundsRect();
  if (FActive) Info.States |= acc::Active;
  if (FInModal) Info.States |= acc::Modal;
  if (FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin) Info.States |= acc::Resizable;
}

void TCustomForm::PointerEvent(const platform::Event& e) {
  TPoint p{e.x, e.y};
  TPoint c = ScreenToClient(p);
  TPointerState& pointer = Pointer();
  if (e.type == platform::EventType::ButtonDown && !pointer.Capture) {
    if (!Active() && WindowKind() != platform::WindowKind::PullDown) Activate();
    if (c.Y < 0 && c.Y >= -MenuBarHeight() && FMenuBar) {
      FMenuBar->PointerEvent(e);
      return;
    }
  }
  TControl* target = pointer.Capture.Get();
  if (!target) {
    target = this;
    if (c.X >= 0 && c.Y >= 0 && c.X < ClientWidth() && c.Y < ClientHeight()) {
      if (TControl* inner = ControlAtPos(c, false, true)) target = inner;
    } else if (e.type != platform::EventType::PointerMove) {
      return;
    }
  }
  TPoint lc = target->ScreenToClient(p);
  std::intptr_t lp = MakeMouseLParam(lc.X, lc.Y);
  TShiftState shift = ShiftOf(Application ? Application->KeyModifiers() : 0);
  switch (e.type) {
    case platform::EventType::PointerMove:
      target->Perform(WM_MOUSEMOVE, shift, lp);
      break;
    case platform::EventType::ButtonDown:
      if (e.button == 1) {
        pointer.Capture = TWeakRef<TControl>(target);
        if (auto* w = dynamic_cast<TWinControl*>(target); w && w->TabStop && w->CanFocus() && w != this) w->SetFocus();
        target->Perform(WM_LBUTTONDOWN, shift | ssLeft, lp);
      } else if (e.button == 3) {
        target->Perform(WM_RBUTTONDOWN, shift | ssRight, lp);
      }
      break;
    case platform::EventType::ButtonUp:
      if (e.button == 1) {
        pointer.Capture = TWeakRef<TControl>();
        target->Perform(WM_LBUTTONUP, shift, lp);
      } else if (e.button == 3) {
        target->Perform(WM_RBUTTONUP, shift, lp);
      }
      break;
    case platform::EventType::Wheel: {
      TControl* t = target;
      while (t && !t->IsWindowed()) t = t->Parent();
      // The platform's delta is already in 120ths of a notch.
      if (t) t->Perform(WM_MOUSEWHEEL, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(e.delta)) << 16, lp);
      break;
    }
    default:
      break;
  }
}

bool TCustomForm::KeyEvent(const platform::Event& e) {
  TShiftState shift = ShiftOf(e.mods);
  if (e.type == platform::EventType::KeyDown) {
    if (FMenuBar && FMenuBar->KeyDown(e.key, shift)) return true;
    DispatchKey(e.key, shift);
  } else if (e.type == platform::EventType::KeyUp) {
    if (FMenuBar && FMenuBar->Tracking()) return false;
    TWinControl* target = FActiveControl ? FActiveControl : this;
    target->Perform(WM_KEYUP, static_cast<std::uintptr_t>(e.key), static_cast<std::intptr_t>(shift));
  }
  return false;
}

void TCustomForm::TextEvent(const platform::Event& e) {
  if (FMenuBar && FMenuBar->Tracking()) return;
  TWinControl* target = FActiveControl ? FActiveControl : this;
  // One WM_CHAR per code point; bytes that are no UTF-8 arrive as U+FFFD.
  const std::string& s = e.text;
  for (std::size_t i = 0; i < s.size();) target->Perform(WM_CHAR, DecodeUtf8(s, i), 0);
}
