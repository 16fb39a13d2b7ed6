#pragma once
// TCustomForm / TForm: a top-level window. Left, Top, Width and Height are its
// outer bounds (frame, caption bar and menu bar included); ClientWidth and
// ClientHeight are inside. Each form paints into its own back buffer.

#include <any>
#include <map>
#include <memory>
#include <string>

#include "gui/controls/wincontrol.h"
#include "gui/graphics/bitmap.h"
#include "gui/kernel/top_level.h"
#include "gui/platform/platform.h"

class TMainMenu;
class TMenuBar;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// The window a form belongs to on the desktop: the main form (pmNone), the
// form active when it is shown (pmAuto), or its PopupParent (pmExplicit).
enum TPopupMode { pmNone, pmAuto, pmExplicit };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// Modal results.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

// A form is the message loop's top-level window (TTopLevel): the loop stacks,
// activates and paints it, and hands it the events of its window, which it
// passes on to its menu or to the control under the pointer.
class TCustomForm : public TWinControl, public TTopLevel {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  std::string_view ClassName() const override { return "TCustomForm"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

  void SetCaption(const std::string& v) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v) override;
  void SetClientHeight(int v) override;
  TPoint ClientOrigin() const override;
  void SetVisible(bool v) override;

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v);
  TWindowState WindowState() const { return FWindowState; }
  void SetWindowState(TWindowState v);
  TPosition Position = poDesigned;
  // Every form but the main one belongs to another window, which the
  // desktop keeps it above (a tiling window manager floats it); see
  // TPopupMode. Setting a parent makes the mode pmExplicit.
  TPopupMode PopupMode = pmNone;
  TCustomForm* PopupParent() const { return FPopupParent.Get(); }
  void SetPopupParent(TCustomForm* v);
  // The form this one belongs to as it is shown now, or null (the main form).
  TCustomForm* OwnerWindow() const;
  bool AutoScroll = false;
  bool KeyPreview = false;
  bool OldCreateOrder = false;
  // The resolution and text height the layout was designed at.
  int PixelsPerInch = 96;
  int TextHeight = 13;

  TMainMenu* Menu() const { return FMenu; }
  void SetMenu(TMainMenu* v);
  // Height of the menu bar in the non-client area, 0 without a menu.
  int MenuBarHeight() const;
  platform::FrameExtents FrameExtents() const;

  void Show() override;
  void Close();
  // Focusing a form activates it (and its focused control); a hidden or
  // disabled form cannot take the focus.
  void SetFocus() override;
  int ShowModal();
  int ModalResult = mrNone;
  bool Active() const { return FActive; }
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* c) { FocusControl(c); }
  void FocusControl(TWinControl* c);
  // Makes this the active form and gives it the platform's focus.
  void Activate() override;
  // Scales positions and sizes by M/D.
  void ScaleBy(int M, int D);
  // Switching automatic sizing on fits the client area to the box around the
  // visible controls and moves them all so that the box starts at 0, 0.
  void SetAutoSize(bool v) override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Methods the layout binds events to, by name (letter case ignored).
  void RegisterMethod(const std::string& Name, std::any Method);
  const std::any* FindMethod(std::string_view Name) const;

  // Painting: the areas to paint at the next quiet moment, in client coordinates.
  void InvalidateClientRect(const TRect& r);
  void InvalidateNonClient();
  void InvalidateMenuBar();
  // Only a shown window paints; a hidden one keeps its invalid area for later.
  bool NeedsPaint() const override;
  void PaintNow() override;
  // The back buffer: the menu bar above the client area.
  TBitmap* Buffer() const { return FBuffer.get(); }
  platform::NativeWindow* NativeWindow() const override { return FNative.get(); }
  bool HandleAllocatedNative() const { return FNative != nullptr; }

  // Called by the message loop for events of this form's window.
  void NativeMoved(int x, int y) override;
  void NativeResized(int w, int h) override;
  void NativeCloseRequest() override;
  void NativeActivated(bool active) override;
  // Another client destroyed the form's window: the form closes as though
  // with its close box, and gets a new window when it is shown again.
  void NativeDestroyed() override;
  void SchemeChanged() override;
  // The desktop lost the window's pixels (uncovered, mapped again): shows the
  // last frame again, or paints it anew when there is none to show.
  void NativeExposed() override;
  void NativeExposedArea(const TRect& Area) override;
  // The pointer: a click activates the form and may open its menu; the
  // event then goes to the control holding the pointer (pressed in it) or
  // else to the one under it.
  void PointerEvent(const platform::Event& e) override;
  // A key goes to the form's menu first, then as DispatchKey says.
  bool KeyEvent(const platform::Event& e) override;
  // Typed text goes to the focused control, one WM_CHAR per code point.
  void TextEvent(const platform::Event& e) override;
  TCustomForm* Form() override { return this; }
  bool TopLevelShown() const override { return Visible(); }
  bool StaysOnTop() const override { return FFormStyle == fsStayOnTop; }
  bool TakesActivation() const override { return WindowKind() != platform::WindowKind::PullDown; }
  TRect ScreenBounds() const override { return BoundsRect(); }
  TMenuBar* MenuBar() const { return FMenuBar.get(); }
  platform::WindowKind WindowKind() const;

  void WndProc(TMessage& Message) override;
  void PaintWindow(TCanvas& Canvas) override;
  // A key for the form: key preview, then the focused control, then the
  // form's own keys (Tab moves the focus; dialogs add Enter and Esc).
  void DispatchKey(int Key, TShiftState Shift);
  virtual bool DialogKey(int Key, TShiftState Shift);
  void SelectNext(bool Forward);
  // While Tab moves the focus: 1 forward, -1 backward; else 0. A control that
  // takes the focus then knows that the keyboard brought it.
  int Tabbing() const { return FTabbing; }

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual void DoCreate();
  virtual void DoClose(TCloseAction& Action);
  virtual bool CloseQuery();
  void KeyDown(int& Key, TShiftState Shift) override;
  // Creates the native window when the form is first shown.
  void HandleNeeded();
  void UpdateNativeBounds();
  // What the form does in response to activation changes (fires OnActivate/OnDeactivate).
  virtual void DoActivate(bool active);

 private:
  void ApplyShownPlacement();
  // Tells the native window, before it maps, whom it belongs to and whether
  // it is modal.
  void ApplyOwnerWindow();
  void SyncNativeVisibility();
  // The window's client pixels as a rectangle at (0, 0); whether FBuffer holds
  // them for the memory the window lends now (target); showing a part of it.
  TRect BufferRect() const;
  bool BufferIsCurrent(const TRect& all, const platform::NativeWindow::PaintMemory& target) const;
  void PresentBuffer(const TRect& r);
  // Paints the invalid area band by band in the memory the window lends for
  // each (the window keeps no pixels between paints).
  void PaintInBands(const TRect& all, int rows);
  // The rows of the bands the window is painted in; 0: painted whole.
  int BandRows(const TRect& all) const;

  std::unique_ptr<platform::NativeWindow> FNative;
  std::unique_ptr<TBitmap> FBuffer;
  bool FOwnBuffer = false;  // FBuffer's memory is ours, not the window's
  std::unique_ptr<TMenuBar> FMenuBar;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TFormStyle FFormStyle = fsNormal;
  TWindowState FWindowState = wsNormal;
  TMainMenu* FMenu = nullptr;
  TWeakRef<TCustomForm> FPopupParent;
  TWinControl* FActiveControl = nullptr;
  bool FActive = false;
  bool FShownOnce = false;
  bool FInModal = false;
  bool FSyncingNative = false;
  mutable platform::FrameExtents FFrame;
  mutable bool FFrameKnown = false;
  TRect FDirty;
  // Shown again: the whole buffer goes to the window at the next paint.
  bool FPresentWhole = false;
  int FTabbing = 0;
  std::map<std::string, std::any, std::less<>> FMethods;
};

// The control the mouse was last tracked over (enter and leave), or null.
TControl* ControlUnderMouse();

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
  std::string_view ClassName() const override { return "TForm"; }
};
