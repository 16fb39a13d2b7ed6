#pragma once
// Menus: TMainMenu (a menu bar's items), TMenuItem, and TMenuBar, which draws a
// form's menu bar in its non-client area and runs the pull-downs, by mouse and
// by keyboard (Alt plus the underlined letter opens a menu, the letter chooses
// an item, arrows move, Enter chooses, Esc closes).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/graphics/font.h"
#include "gui/kernel/component.h"
#include "gui/kernel/top_level.h"
#include "gui/platform/platform.h"

class TMainMenu;
class TCustomForm;
class TBitmap;

// A keyboard shortcut of a menu item: a key code (platform::Key, letters as
// their upper-case ASCII) with modifier bits; 0 for none.
using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
// "Ctrl+S", "Shift+Ctrl+F1": the modifiers Shift, Ctrl, Alt in that order,
// then the key; "" for none.
std::string ShortCutToText(TShortCut ShortCut);
// The other way round (any case, modifiers in any order); 0 for a text that
// names no key.
TShortCut TextToShortCut(std::string_view Text);
// As desktop toolkits write it for assistive technologies: "<Control>s".
std::string ShortCutToKeyBinding(TShortCut ShortCut);

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;
  std::string_view ClassName() const override { return "TMenuItem"; }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v);
  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool IsLine() const { return FCaption == "-"; }
  // Runs the item from anywhere in its form while no menu is open; shown at
  // the right of its pull-down.
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut v);
  // Whether the item is one that shows a check (for assistive technologies:
  // a check item even while unchecked).
  bool Checkable = false;
  TNotifyEvent OnClick;

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  TMenuItem* Parent() const { return FParent; }
  int IndexOf(const TMenuItem* Item) const;
  int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  // Finds a direct sub-item by its exact caption.
  TMenuItem* Find(std::string_view ACaption) const;
  // The underlined letter (upper case), or 0.
  char Accelerator() const;

  virtual void Click();
  void SetParentComponent(TComponent* Value) override;

  // The menu whose tree holds this item (for change notification).
  TMainMenu* RootMenu() const;
  TMainMenu* FMenu = nullptr;  // set on a menu's root item only

 private:
  void Changed();
  std::string FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  TShortCut FShortCut = scNone;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* AOwner);
  ~TMainMenu() override;
  std::string_view ClassName() const override { return "TMainMenu"; }
  TMenuItem* Items() const { return FItems.get(); }
  // Told when any item of the tree changes (Gone false) and when the menu is
  // being freed (Gone true); the form's menu bar listens.
  void AddChangeListener(void* Key, std::function<void(bool Gone)> F);
  void RemoveChangeListener(void* Key);
  void Changed();

 private:
  std::unique_ptr<TMenuItem> FItems;
  std::vector<std::pair<void*, std::function<void(bool)>>> FListeners;
};

// While one of its menus is open, the bar is the message loop's pointer grab.
class TMenuBar final : public TPointerGrab {
 public:
  explicit TMenuBar(TCustomForm* Form);
  ~TMenuBar();
  // The font of menu bars and pull-downs.
  static TFont ItemFont();
  int Height() const;
  void MenuChanged();
  // Origin: where the window's corner lies in Buffer (a band of the window
  // has its own corner above and left of it).
  void Paint(TBitmap& Buffer, const TRect& Area, TPoint Origin = {0, 0});
  bool Tracking() const { return FTracking; }
  // An open menu's pointer events, wherever they happen.
  void PointerEvent(const platform::Event& e);
  // Returns true when the key belonged to the menu.
  bool KeyDown(int Key, unsigned Shift);
  void CloseMenus();
  // Repaints the pull-down when the desktop lost its pixels; false when Id is
  // not this bar's pull-down.
  bool Exposed(platform::WindowId Id);
  // Paints the open pull-down again, in the colours of a new scheme.
  void SchemeChanged() { PaintPullDown(); }
  bool OwnsPullDown(platform::WindowId Id) const { return FPull && FPull->Id() == Id; }
  // Opens the top-level menu at Index. From the keyboard its first item is
  // highlighted, as every desktop does; from the pointer none is.
  void OpenMenu(int Index, bool FromKeyboard = false);
  // The highlighted top-level item (while the menus are in use), or -1.
  int OpenIndex() const { return FOpenIndex; }
  // The highlighted item of the open pull-down, or -1.
  int HotItem() const { return FHot; }
  // Whether the open menu's pull-down is shown: Esc in a pull-down closes it
  // and leaves its top-level item highlighted, for the keyboard to go on.
  bool PullDownShown() const { return FPull != nullptr; }
  // The highlighted top-level item and the highlighted item of its
  // pull-down (null for none), for assistive technologies.
  TMenuItem* OpenItem() const;
  TMenuItem* HotMenuItem() const;
  // Screen rectangle of the open pull-down, or empty.
  TRect PullDownRect() const { return FPullRect; }
  // Rectangle of top-level item Index in the form's bar, in buffer coordinates.
  TRect ItemRect(int Index) const;
  // The shown top-level items, in the bar's order.
  std::vector<TMenuItem*> TopItems() const;
  // Closes the menus and runs the item's command, as choosing it does.
  void Choose(TMenuItem* Item);
  // The enabled item, shown with its menu, whose shortcut is Key with
  // Shift (TShiftState bits), or null.
  TMenuItem* FindShortCut(int Key, unsigned Shift) const;

  void GrabbedPointer(const platform::Event& e) override { PointerEvent(e); }
  bool GrabbedWindowEvent(const platform::Event& e) override;
  void CancelGrab() override { CloseMenus(); }

 private:
  void SetTracking(bool On);
  std::vector<TMenuItem*> OpenItems() const;
  // Closes the pull-down and keeps the bar's item highlighted.
  void ClosePullDown();
  // Highlights another top-level item without opening it (the bar from the
  // keyboard, once a pull-down is closed).
  void HighlightBarItem(int Index);
  void SetHot(int Index);
  // Tells assistive technologies where the keyboard is in the menus now:
  // the highlighted item, else the open menu, else (menus left) the
  // control that has the focus again.
  void AnnounceFocus();
  void PaintPullDown();
  int PullItemAt(TPoint screen) const;
  int BarItemAt(TPoint screen) const;
  void Invalidate();

  TCustomForm* FForm;
  TMainMenu* FListening = nullptr;
  int FPaintedHeight = 0;  // the height the window was last painted with
  bool FTracking = false;
  int FOpenIndex = -1;
  int FHot = -1;
  TRect FPullRect;
  std::vector<int> FPullTops;
  std::unique_ptr<platform::NativeWindow> FPull;
  std::unique_ptr<TBitmap> FPullBuffer;
};
